// Walks the index the way ReadArchiveIndex does, but stops at the first field that does not
// fit and says which record it is, where it starts and how many bytes it needed.

#include "archive/IndexDiagnosis.h"

#include "archive/ArchiveLayout.h"
#include "archive/ByteOrder.h"

#include <cstring>

namespace {

std::string Number(uint64_t value)
{
    return std::to_string(value);
}

}  // namespace

IndexBreak DiagnoseIndex(const unsigned char* view, uint64_t length)
{
    IndexBreak result;
    if (length < kHeaderSize) {
        result.offset = 0;
        result.problem = "header needs 16 bytes, file has " + Number(length);
        return result;
    }

    const uint32_t count = ReadBigEndian32(view + kCountOffset);
    const uint64_t bytesAfterHeader = length - kHeaderSize;
    if (count >= 0x80000000u) {
        result.offset = kCountOffset;
        result.problem = "entry count " + Number(count) + " is 2^31 or more";
        return result;
    }
    if (static_cast<uint64_t>(count) * kMinRecordSize > bytesAfterHeader) {
        result.offset = kCountOffset;
        result.problem = "entry count " + Number(count) + " needs at least " +
                         Number(static_cast<uint64_t>(count) * kMinRecordSize) +
                         " bytes of index after the header, file has " + Number(bytesAfterHeader);
        return result;
    }

    uint64_t cursor = kHeaderSize;
    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t left = length - cursor;
        if (left < kMinRecordSize) {
            result.record = i;
            result.offset = cursor;
            result.problem = "record needs at least 9 bytes, " + Number(left) +
                             " left before the end of the file (" + Number(length) + " bytes)";
            return result;
        }
        const unsigned char* name = view + cursor + kRecordNameOffset;
        const uint64_t nameRoom = left - kRecordNameOffset;
        const void* terminator = std::memchr(name, 0, static_cast<size_t>(nameRoom));
        if (!terminator) {
            result.record = i;
            result.offset = cursor;
            result.problem = "name from byte " + Number(cursor + kRecordNameOffset) +
                             " has no terminating 0 byte before the end of the file (" +
                             Number(length) + " bytes)";
            return result;
        }
        cursor = static_cast<uint64_t>(static_cast<const unsigned char*>(terminator) - view) + 1;
    }
    return result;
}
