/*
 * Each function opens the archive from its path into a local COpenedArchive and copies out what
 * the caller keeps. An entry's index position links their results: `origin` means the same entry
 * in both as long as the file has not changed in between.
 */
#include "editor/ReadEntries.h"

#include "archive/ArchiveShape.h"
#include "engine/OpenedArchive.h"
#include "engine/PackedEntry.h"

bool ReadEditorEntries(const std::string& path, std::vector<EditorEntry>& entries,
                       ArchiveFormat& format, bool& sorted, std::string& reason)
{
    COpenedArchive archive;
    if (!OpenArchiveForReading(path, archive, reason))
        return false;
    format = archive.format;
    sorted = DescribeArchiveShape(archive.mapping.Data(), archive.mapping.Length(), archive.index)
                 .namesSorted;
    entries.clear();
    entries.resize(static_cast<size_t>(archive.index.count));
    for (int32_t i = 0; i < archive.index.count; ++i) {
        const ArchiveEntry& record = archive.index.entries[i];
        EditorEntry& entry = entries[static_cast<size_t>(i)];
        entry.name = record.name;
        entry.origin = i;
        entry.offset = record.offset;
        // Both start as the stored size, even for a packed entry, whose unpacked size is read from
        // its own header later.
        entry.storedSize = entry.size = record.size;
    }
    return true;
}

bool FindPackedEntries(const std::string& path, std::vector<PackedEntry>& packed,
                       const std::function<bool()>& stop, std::string& reason)
{
    packed.clear();
    COpenedArchive archive;
    if (!OpenArchiveForReading(path, archive, reason))
        return false;
    for (int32_t i = 0; i < archive.index.count; ++i) {
        // Asked at entries 0, 4096, 8192 and so on; a stop still returns true, so true does not
        // promise a full list.
        if (i % 4096 == 0 && stop())
            return true;
        RefPackHeader header;
        if (ReadPackedHeader(archive, i, header))
            packed.push_back({i, header.unpackedSize});
    }
    return true;
}
