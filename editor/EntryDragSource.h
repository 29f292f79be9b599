#pragma once

#include <windows.h>
#include <ole2.h>

#include <string>
#include <vector>

// Entries dragged out of the list as Explorer drags files: the data object offers the files
// (already written to the scratch folder) as CF_HDROP, and the drop target copies them. Wine
// takes such a drag to its own windows only: its X11 driver does not offer OLE drags to the X
// desktop or to programs of the host.

// An HDROP block naming `paths`: a DROPFILES and the paths, each ended by a 0 byte, and one
// more 0 byte. Owned by the caller (GlobalFree), or by the medium it is handed over in.
HGLOBAL MakeFileDrop(const std::vector<std::string>& paths);

// A data object offering `paths` as CF_HDROP, with one reference for the caller.
IDataObject* MakeFileDataObject(const std::vector<std::string>& paths);

// Drags `paths` from here with the mouse's left or right button down; returns the effect the
// target chose (DROPEFFECT_COPY, or DROPEFFECT_NONE when the drag was refused or cancelled).
DWORD DragFilesOut(const std::vector<std::string>& paths);
