#pragma once

#include <cstddef>

// Where the fields of a "BIGF" or "BIG4" archive lie, for the code that reads, checks and
// writes them (no alignment, no padding; the count and the records' numbers big-endian):
//
//   offset  size  field
//   0       4     signature "BIGF" (42 49 47 46) or "BIG4" (42 49 47 34)
//   4       4     header word: the file size, little-endian, as other tools write it
//   8       4     entry count
//   12      4     header word: the first data offset minus one, as other tools write it
//   16      ...   index: entry count records, back to back
//   ...     ...   entry data, wherever the records point
//
// Index record (9 + n bytes for a name of n bytes):
//
//   0       4     data offset, from byte 0 of the file
//   4       4     data size
//   8       n+1   name bytes (any value but 0) and a terminating 0

constexpr size_t kSignatureOffset = 0;
constexpr size_t kSignatureSize = 4;
constexpr size_t kFileSizeWordOffset = 4;
constexpr size_t kCountOffset = 8;
constexpr size_t kFirstDataWordOffset = 12;
constexpr size_t kHeaderSize = 16;

constexpr size_t kRecordDataOffsetOffset = 0;
constexpr size_t kRecordDataSizeOffset = 4;
constexpr size_t kRecordNameOffset = 8;
// Offset, size and the terminating 0 of an empty name.
constexpr size_t kMinRecordSize = kRecordNameOffset + 1;
