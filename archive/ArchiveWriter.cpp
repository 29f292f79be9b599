// Lays out a "BIGF" archive for writing.
//
// The header words that the reader ignores are filled the way archives written by other
// tools fill them, so those tools accept ours: the word at 4 holds the archive's length
// little-endian, the word at 12 the first data offset minus one, big-endian like the rest.

#include "archive/ArchiveWriter.h"

namespace {

constexpr uint64_t kHeaderSize = 16;
constexpr uint64_t kRecordFixedSize = 9;  // offset, size, terminating 0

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

bool PlanArchive(const std::vector<PlannedEntry>& entries, ArchivePlan& plan)
{
    plan = ArchivePlan();
    uint64_t indexEnd = kHeaderSize;
    for (const PlannedEntry& entry : entries)
        indexEnd += kRecordFixedSize + entry.name.size();
    uint64_t total = indexEnd;
    for (const PlannedEntry& entry : entries)
        total += entry.size;
    plan.totalSize = total;
    if (total > kMaxArchiveSize || entries.size() >= 0x80000000u)
        return false;

    plan.headerAndIndex.assign(static_cast<size_t>(indexEnd), 0);
    unsigned char* out = plan.headerAndIndex.data();
    out[0] = 'B';
    out[1] = 'I';
    out[2] = 'G';
    out[3] = 'F';
    PutLittleEndian32(out + 4, static_cast<uint32_t>(total));
    PutBigEndian32(out + 8, static_cast<uint32_t>(entries.size()));
    PutBigEndian32(out + 12, static_cast<uint32_t>(indexEnd - 1));

    plan.offsets.reserve(entries.size());
    uint64_t cursor = kHeaderSize;
    uint64_t data = indexEnd;
    for (const PlannedEntry& entry : entries) {
        plan.offsets.push_back(static_cast<uint32_t>(data));
        PutBigEndian32(out + cursor, static_cast<uint32_t>(data));
        PutBigEndian32(out + cursor + 4, static_cast<uint32_t>(entry.size));
        entry.name.copy(reinterpret_cast<char*>(out + cursor + 8), entry.name.size());
        cursor += kRecordFixedSize + entry.name.size();  // the 0 is already there
        data += entry.size;
    }
    return true;
}
