#pragma once

#include "archive/ArchiveEntry.h"

#include <cstdint>
#include <memory>

enum class IndexOutcome
{
    Read,            // index.count and index.entries hold the whole index
    WrongSignature,  // not a "BIGF" archive at all
    Malformed,       // starts with "BIGF" but its header or index does not fit in the file
};

// Receives each entry as soon as it is read, before the next record is read.
class IIndexSink
{
public:
    virtual void OnEntry(int32_t index, const ArchiveEntry& entry) = 0;

protected:
    ~IIndexSink() = default;
};

// The entry table: one heap block, entries in index order.
struct ArchiveIndex
{
    int32_t count = 0;
    std::unique_ptr<ArchiveEntry[]> entries;
};

IndexOutcome ReadArchiveIndex(const unsigned char* view, uint64_t length, ArchiveIndex& index,
                              IIndexSink* sink);
