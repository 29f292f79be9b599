// Lays out a "BIGF" or "BIG4" archive for writing.
//
// The header words that the reader ignores are filled the way archives written by other
// tools fill them, so those tools accept ours: the word at 4 holds the archive's length
// little-endian, the word at 12 the first data offset minus one, big-endian like the rest.
// Those archives also carry a short block between the index and the data that starts "L225"
// in "BIGF" files and "L253" in "BIG4" files, and what follows those four bytes differs from
// tool to tool (four 0 bytes, one 0 byte, five other bytes). Ours is the four letters and
// four 0 bytes, exactly the block of the "BIGF" archive we compare with, for both formats.

#include "archive/ArchiveWriter.h"

#include <algorithm>


std::string DefaultIndexDataBlock(ArchiveFormat format)
{
    return std::string(format == ArchiveFormat::Big4 ? "L253" : "L225") + std::string(4, '\0');
}

void WriteHeaderAndIndex(const std::vector<PlannedEntry>& entries,
                         const std::vector<uint32_t>& offsets, ArchiveFormat format,
                         const std::string& block, const ArchiveWords& words,
                         unsigned char* out)
{
    EmitHeaderAndIndex(entries, offsets, format, block, words,
                       [out](uint64_t at, const unsigned char* bytes, size_t size) {
                           std::copy(bytes, bytes + size, out + at);
                       });
}

bool PlanArchive(const std::vector<PlannedEntry>& entries, ArchiveFormat format,
                 const std::string& block, ArchivePlan& plan)
{
    plan = ArchivePlan();
    const uint64_t dataStart = IndexEnd(entries) + block.size();
    uint64_t total = dataStart;
    for (const PlannedEntry& entry : entries)
        total += entry.size;
    plan.totalSize = total;
    if (total > kMaxArchiveSize || entries.size() >= 0x80000000u)
        return false;

    plan.offsets.reserve(entries.size());
    uint64_t data = dataStart;
    for (const PlannedEntry& entry : entries) {
        plan.offsets.push_back(static_cast<uint32_t>(data));
        data += entry.size;
    }
    plan.headerAndIndex.assign(static_cast<size_t>(dataStart), 0);
    WriteHeaderAndIndex(entries, plan.offsets, format, block,
                        {static_cast<uint32_t>(total), static_cast<uint32_t>(dataStart)},
                        plan.headerAndIndex.data());
    return true;
}
