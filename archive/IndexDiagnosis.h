#pragma once

#include <cstdint>
#include <string>

// Where and why an index that ReadArchiveIndex called Malformed breaks. Used after the
// reader's verdict, for messages only; the reader itself stays as it is.
struct IndexBreak
{
    int64_t record = -1;      // index record that does not fit; -1 for the header or the count
    uint64_t offset = 0;      // file offset where the part that does not fit starts
    std::string problem;      // what does not fit, in words, with the numbers involved
};

// Describes the first thing that does not fit in an archive ("BIGF" or "BIG4") of `length` bytes whose view
// starts at `view`. Reads only inside the view. For an index that does fit, `problem` is empty.
IndexBreak DiagnoseIndex(const unsigned char* view, uint64_t length);
