#include "archive/ArchiveShape.h"

#include "archive/ArchiveLayout.h"
#include "archive/ByteOrder.h"

#include <cstring>

bool NameBefore(const char* a, const char* b)
{
    return std::strcmp(a, b) < 0;  // strcmp compares as unsigned char
}

ArchiveShape DescribeArchiveShape(const unsigned char* view, uint64_t length,
                                  const ArchiveIndex& index, NameOrder names)
{
    ArchiveShape shape;
    shape.namesSorted = names == NameOrder::Checked;
    if (index.count > 0) {
        const char* lastName = index.entries[index.count - 1].name;
        shape.indexEnd = static_cast<uint64_t>(reinterpret_cast<const unsigned char*>(lastName) - view) +
                         std::strlen(lastName) + 1;
    }
    shape.firstData = length;
    uint64_t previousEnd = 0;
    for (int32_t i = 0; i < index.count; ++i) {
        const ArchiveEntry& entry = index.entries[i];
        const uint64_t end = uint64_t(entry.offset) + entry.size;
        if (end <= length && entry.offset >= shape.indexEnd && entry.offset < shape.firstData)
            shape.firstData = entry.offset;
        if (entry.offset < previousEnd)
            shape.dataInIndexOrder = false;
        previousEnd = end;
        if (shape.namesSorted && i > 0 && !NameBefore(index.entries[i - 1].name, entry.name))
            shape.namesSorted = false;
    }
    if (shape.firstData < shape.indexEnd)  // no data, and an index that reaches the end
        shape.firstData = shape.indexEnd;
    return shape;
}

HeaderWords ReadHeaderWords(const unsigned char* view, uint64_t length, const ArchiveShape& shape)
{
    HeaderWords words;
    words.fileSize = ReadLittleEndian32(view + kFileSizeWordOffset);
    words.firstDataMinusOne = ReadBigEndian32(view + kFirstDataWordOffset);
    words.fileSizeMatches = words.fileSize == length;
    words.firstDataMatches = words.firstDataMinusOne + uint64_t(1) == shape.firstData;
    return words;
}
