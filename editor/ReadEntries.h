#pragma once

#include "editor/EntryTable.h"

#include <string>
#include <vector>

// Reads the archive at `path` for the editor: its index copied into entries (so no file stays
// open), each entry's unpacked size where it is a RefPack stream, its signature and whether
// its names are sorted. False with the engine's reason otherwise.
bool ReadEditorEntries(const std::string& path, std::vector<EditorEntry>& entries,
                       ArchiveFormat& format, bool& sorted, std::string& reason);
