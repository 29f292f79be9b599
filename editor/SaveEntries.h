#pragma once

#include "editor/EntryTable.h"
#include "engine/OperationCallback.h"

#include <string>

struct SaveRequest
{
    std::string source;  // the archive on disk whose bytes the kept entries are; empty: none
    std::string target;  // the archive to write: the source itself, or another file
    ArchiveFormat format = ArchiveFormat::Bigf;
};

// Writes the live entries of `table` as the archive `request.target`. Over the archive they
// were read from, in its own signature, the changes go as an edit of it (ApplyArchiveEdit: in
// place where it can, under its journal); otherwise, and where the table holds what an edit
// cannot say (a name the archive holds twice), the archive is written anew through the engine's
// atomic writer. Either way, on any failure or stop the target is as it was. Names stay in the archive's
// order (new ones at the end), or sorted by their bytes when the archive was sorted, as the
// command line's edits keep them. Entries to be stored compressed are packed as the command
// line packs them (where the stream comes out smaller); an entry whose packing changes is
// unpacked into a scratch file first. Reports through `callback`.
OperationStatus SaveEntries(const CEntryTable& table, const SaveRequest& request,
                            IOperationCallback& callback);
