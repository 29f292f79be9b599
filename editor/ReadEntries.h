#pragma once

#include "editor/EntryTable.h"

#include <functional>
#include <string>
#include <vector>

// Reads the archive at `path` for the editor: its index copied into entries (so no file stays
// open), its signature and whether its names are sorted. False with the engine's reason
// otherwise. Which entries are RefPack streams is left to FindPackedEntries: it reads a few
// bytes of every entry, most of the time an open takes, so the list is shown before it.
bool ReadEditorEntries(const std::string& path, std::vector<EditorEntry>& entries,
                       ArchiveFormat& format, bool& sorted, std::string& reason);

// The entries of the archive at `path` that start with a RefPack header, with their unpacked
// sizes, in index order. Stops early, with what it found, when `stop` says so.
struct PackedEntry
{
    int32_t origin;
    uint32_t unpackedSize;
};
bool FindPackedEntries(const std::string& path, std::vector<PackedEntry>& packed,
                       const std::function<bool()>& stop, std::string& reason);
