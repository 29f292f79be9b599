#pragma once

#include "archive/IndexReader.h"

#include <cstdint>

// How an archive whose index was read is laid out around its data: where the index ends,
// where the first data starts, what lies between, and the orders the entries keep.
struct ArchiveShape
{
    uint64_t indexEnd = 16;   // first byte after the last index record
    uint64_t firstData = 16;  // smallest data offset at or after indexEnd, or the file length
    bool dataInIndexOrder = true;  // each entry's data starts at or after the previous one's end
    bool namesSorted = true;       // names strictly ascending by their bytes, as create sorts
};

// Whether DescribeArchiveShape compares the names (every one with the next): false for
// namesSorted when it does not.
enum class NameOrder
{
    Checked,
    Unchecked,
};

// Entries whose data lies outside the file, or starts inside the header and index, do not
// count for firstData. Reads only the names, which the reader found inside the view.
ArchiveShape DescribeArchiveShape(const unsigned char* view, uint64_t length,
                                  const ArchiveIndex& index, NameOrder names = NameOrder::Checked);

// The order create stores names in: by their bytes, unsigned.
bool NameBefore(const char* a, const char* b);

// The header words at 4 and 12, and whether each says what other tools write there: the file
// size little-endian at 4, the first data offset minus one big-endian at 12. `view` holds at
// least the 16-byte header (any archive whose index was read does).
struct HeaderWords
{
    uint32_t fileSize = 0;           // the word at 4, little-endian
    uint32_t firstDataMinusOne = 0;  // the word at 12, big-endian
    bool fileSizeMatches = false;    // equals the file length
    bool firstDataMatches = false;   // plus one equals shape.firstData
};
HeaderWords ReadHeaderWords(const unsigned char* view, uint64_t length, const ArchiveShape& shape);
