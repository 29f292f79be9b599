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

#include "archive/ArchiveLayout.h"

namespace {

void PutBigEndian32(unsigned char* p, uint32_t value)
{
    p[0] = static_cast<unsigned char>(value >> 24);
    p[1] = static_cast<unsigned char>(value >> 16);
    p[2] = static_cast<unsigned char>(value >> 8);
    p[3] = static_cast<unsigned char>(value);
}

void PutLittleEndian32(unsigned char* p, uint32_t value)
{
    p[0] = static_cast<unsigned char>(value);
    p[1] = static_cast<unsigned char>(value >> 8);
    p[2] = static_cast<unsigned char>(value >> 16);
    p[3] = static_cast<unsigned char>(value >> 24);
}

}  // namespace

std::string DefaultIndexDataBlock(ArchiveFormat format)
{
    return std::string(format == ArchiveFormat::Big4 ? "L253" : "L225") + std::string(4, '\0');
}

bool PlanArchive(const std::vector<PlannedEntry>& entries, ArchiveFormat format,
                 const std::string& block, ArchivePlan& plan)
{
    plan = ArchivePlan();
    uint64_t indexEnd = kHeaderSize;
    for (const PlannedEntry& entry : entries)
        indexEnd += kMinRecordSize + entry.name.size();
    const uint64_t dataStart = indexEnd + block.size();
    uint64_t total = dataStart;
    for (const PlannedEntry& entry : entries)
        total += entry.size;
    plan.totalSize = total;
    if (total > kMaxArchiveSize || entries.size() >= 0x80000000u)
        return false;

    plan.headerAndIndex.assign(static_cast<size_t>(dataStart), 0);
    unsigned char* out = plan.headerAndIndex.data();
    const char* signature = FormatSignature(format);
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<unsigned char>(signature[i]);
    PutLittleEndian32(out + kFileSizeWordOffset, static_cast<uint32_t>(total));
    PutBigEndian32(out + kCountOffset, static_cast<uint32_t>(entries.size()));
    PutBigEndian32(out + kFirstDataWordOffset, static_cast<uint32_t>(dataStart - 1));
    block.copy(reinterpret_cast<char*>(out + indexEnd), block.size());

    plan.offsets.reserve(entries.size());
    uint64_t cursor = kHeaderSize;
    uint64_t data = dataStart;
    for (const PlannedEntry& entry : entries) {
        plan.offsets.push_back(static_cast<uint32_t>(data));
        PutBigEndian32(out + cursor + kRecordDataOffsetOffset, static_cast<uint32_t>(data));
        PutBigEndian32(out + cursor + kRecordDataSizeOffset, static_cast<uint32_t>(entry.size));
        entry.name.copy(reinterpret_cast<char*>(out + cursor + kRecordNameOffset), entry.name.size());
        cursor += kMinRecordSize + entry.name.size();  // the 0 is already there
        data += entry.size;
    }
    return true;
}
