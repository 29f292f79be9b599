#pragma once

#include "archive/ArchiveLayout.h"
#include "archive/ByteOrder.h"
#include "archive/IndexReader.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The layout of an archive that is about to be written: header, index and the block that
// other tools put between index and data, in one buffer; then each entry's data back to back
// in the order given.
struct PlannedEntry
{
    std::string_view name;  // stored as is; must hold no 0 byte; the caller keeps its bytes
    uint64_t size = 0;
};

struct ArchivePlan
{
    std::vector<unsigned char> headerAndIndex;  // bytes 0 .. first data offset
    std::vector<uint32_t> offsets;              // data offset of each entry
    uint64_t totalSize = 0;                     // length of the whole archive
};

// Largest archive whose every offset, size and length fits the format's 32-bit words.
constexpr uint64_t kMaxArchiveSize = 0xFFFFFFFFull;

// The block that create writes between index and data for each format.
std::string DefaultIndexDataBlock(ArchiveFormat format);

// First byte after the index records of `entries` (PlannedEntry, or any with a string_view
// `name`).
template <class Entries>
uint64_t IndexEnd(const Entries& entries)
{
    uint64_t indexEnd = kHeaderSize;
    for (const auto& entry : entries)
        indexEnd += kMinRecordSize + entry.name.size();
    return indexEnd;
}

// The header words other tools fill (ArchiveLayout.h): the archive's length, and its first
// data offset (written minus one).
struct ArchiveWords
{
    uint32_t fileSize = 0;
    uint32_t firstData = 0;
};

// The 16-byte header of an archive of `count` entries, as create writes it.
inline void FillHeader(unsigned char (&header)[kHeaderSize], ArchiveFormat format, uint32_t count,
                       const ArchiveWords& words)
{
    const char* signature = FormatSignature(format);
    for (int i = 0; i < 4; ++i)
        header[i] = static_cast<unsigned char>(signature[i]);
    PutLittleEndian32(header + kFileSizeWordOffset, words.fileSize);
    PutBigEndian32(header + kCountOffset, count);
    PutBigEndian32(header + kFirstDataWordOffset, words.firstData - 1);
}

// Gives the header, the records of `entries` (PlannedEntry, or any with a string_view `name`
// and a `size`) with their data at `offsets`, and `block` after them, to
// `put(position, bytes, size)` piece by piece, in file order from byte 0. A record's name is
// given as the entry's own bytes, so `put` may tell a name that is already in place by where
// its bytes lie.
template <class Entries, class Put>
void EmitHeaderAndIndex(const Entries& entries, const std::vector<uint32_t>& offsets,
                        ArchiveFormat format, const std::string& block, const ArchiveWords& words,
                        Put&& put);

// The same into `out`, which holds IndexEnd(entries) + block.size() bytes.
void WriteHeaderAndIndex(const std::vector<PlannedEntry>& entries,
                         const std::vector<uint32_t>& offsets, ArchiveFormat format,
                         const std::string& block, const ArchiveWords& words,
                         unsigned char* out);

// Fills `plan` and returns true, or returns false when the archive would reach 4 GiB
// (`plan.totalSize` then still holds the length it would have had). `block` goes between
// the index and the first entry's data.
bool PlanArchive(const std::vector<PlannedEntry>& entries, ArchiveFormat format,
                 const std::string& block, ArchivePlan& plan);

template <class Entries, class Put>
void EmitHeaderAndIndex(const Entries& entries, const std::vector<uint32_t>& offsets,
                        ArchiveFormat format, const std::string& block, const ArchiveWords& words,
                        Put&& put)
{
    unsigned char header[kHeaderSize];
    FillHeader(header, format, static_cast<uint32_t>(entries.size()), words);
    put(uint64_t(0), header, sizeof header);
    uint64_t cursor = kHeaderSize;
    static const unsigned char kEnd = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        unsigned char numbers[kRecordNameOffset];
        PutBigEndian32(numbers + kRecordDataOffsetOffset, offsets[i]);
        PutBigEndian32(numbers + kRecordDataSizeOffset, static_cast<uint32_t>(entries[i].size));
        put(cursor, numbers, sizeof numbers);
        const std::string_view name = entries[i].name;
        put(cursor + kRecordNameOffset, reinterpret_cast<const unsigned char*>(name.data()), name.size());
        put(cursor + kRecordNameOffset + name.size(), &kEnd, size_t(1));
        cursor += kMinRecordSize + name.size();
    }
    put(cursor, reinterpret_cast<const unsigned char*>(block.data()), block.size());
}
