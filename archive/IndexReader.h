#pragma once

#include "archive/ArchiveEntry.h"
#include "archive/EntryBlock.h"

#include <cstdint>

enum class IndexOutcome
{
    Read,            // index.count and index.entries hold the whole index
    WrongSignature,  // starts with none of the accepted signatures
    Malformed,       // starts with an accepted signature but its header or index does not fit
};

// The members of the archive family: one layout, told apart by the signature only.
enum class ArchiveFormat
{
    Bigf,  // "BIGF"
    Big4,  // "BIG4"
};

// Which signatures a reader takes. The window program reads "BIGF" only; the command line
// reads the whole family.
enum class AcceptedSignatures
{
    BigfOnly,
    BigfAndBig4,
};

// The four signature bytes of a format.
const char* FormatSignature(ArchiveFormat format);

// Receives each entry as soon as it is read, before the next record is read.
class IIndexSink
{
public:
    virtual void OnEntry(int32_t index, const ArchiveEntry& entry) = 0;

protected:
    ~IIndexSink() = default;
};

// The index as read: the entry table and its count.
struct ArchiveIndex
{
    int32_t count = 0;
    CEntryBlock entries;
};

// Reads the index of the archive whose view starts at `view` and is `length` bytes long.
// `index` is emptied first and filled only on Read; entry names point into the view. `sink`
// may be null. On Malformed the sink may already have had the entries before the broken
// record: the caller undoes what it did with them. The table allocation may throw
// std::bad_alloc (std::bad_array_new_length included); nothing is held when it does.
// `format`, when given, receives the signature found (on Read and Malformed). `memory` says
// where the table goes.
IndexOutcome ReadArchiveIndex(const unsigned char* view, uint64_t length, ArchiveIndex& index,
                              IIndexSink* sink,
                              AcceptedSignatures accepted = AcceptedSignatures::BigfOnly,
                              ArchiveFormat* format = nullptr,
                              EntryBlockMemory memory = EntryBlockMemory::Heap);
