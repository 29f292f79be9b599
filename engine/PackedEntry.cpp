#include "engine/PackedEntry.h"

#include "operations/OutputPath.h"

#include <new>

bool ReadPackedHeader(const COpenedArchive& archive, int32_t i, RefPackHeader& header)
{
    const ArchiveEntry& entry = archive.index.entries[i];
    if (!EntryDataFits(entry.offset, entry.size, archive.mapping.Length()))
        return false;
    return ReadRefPackHeader(archive.mapping.Data() + entry.offset, entry.size, header);
}

bool UnpackEntry(const COpenedArchive& archive, int32_t i, std::vector<uint8_t>& output,
                 std::string& error)
{
    const ArchiveEntry& entry = archive.index.entries[i];
    return UnpackEntryBytes(archive.mapping.Data() + entry.offset, entry.size, output, error);
}

bool UnpackEntryBytes(const uint8_t* data, size_t size, std::vector<uint8_t>& output,
                      std::string& error)
{
    RefPackDecodeResult result;
    try {
        result = DecodeRefPack(data, size, output);
    } catch (const std::bad_alloc&) {
        output.clear();
        error = "not enough memory to decompress it";
        return false;
    }
    if (!result.ok)
        error = "compressed stream broken at byte " + std::to_string(result.position) +
                " of the entry: " + result.problem;
    return result.ok;
}
