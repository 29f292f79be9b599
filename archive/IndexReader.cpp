// Index reader for "BIGF" HOG archives and their "BIG4" kin (the layout is in
// ArchiveLayout.h; "BIG4" only where accepted).
//
// The reader works in place on the mapped view: names are left in the view and the table
// points at them. Every field is bounded against the view before it is read, and the count
// is checked against the bytes left after the header before the table is allocated, so a
// hostile count never asks for more memory than the file could describe. What records point
// at (data inside the file, overlaps, duplicate or odd names) is not the reader's business.

#include "archive/IndexReader.h"

#include "archive/ArchiveLayout.h"
#include "archive/ByteOrder.h"

#include <cstddef>
#include <cstring>
#include <limits>
#include <utility>

namespace {

constexpr char kBigfSignature[] = "BIGF";
constexpr char kBig4Signature[] = "BIG4";

}  // namespace

const char* FormatSignature(ArchiveFormat format)
{
    return format == ArchiveFormat::Big4 ? kBig4Signature : kBigfSignature;
}

IndexOutcome ReadArchiveIndex(const unsigned char* view, uint64_t length, ArchiveIndex& index,
                              IIndexSink* sink, AcceptedSignatures accepted, ArchiveFormat* format,
                              EntryBlockMemory memory)
{
    index = ArchiveIndex();

    if (length < kSignatureOffset + kSignatureSize)
        return IndexOutcome::WrongSignature;
    const unsigned char* signature = view + kSignatureOffset;
    ArchiveFormat found;
    if (std::memcmp(signature, kBigfSignature, kSignatureSize) == 0)
        found = ArchiveFormat::Bigf;
    else if (accepted == AcceptedSignatures::BigfAndBig4 &&
             std::memcmp(signature, kBig4Signature, kSignatureSize) == 0)
        found = ArchiveFormat::Big4;
    else
        return IndexOutcome::WrongSignature;
    if (format)
        *format = found;

    // A view always fits the address space; a length that does not cannot describe one.
    if constexpr (sizeof(size_t) < sizeof(uint64_t)) {
        if (length > std::numeric_limits<size_t>::max())
            return IndexOutcome::Malformed;
    }
    if (length < kHeaderSize)
        return IndexOutcome::Malformed;

    // The header words at 4 and 12 carry nothing the reader needs.
    const int32_t count = static_cast<int32_t>(ReadBigEndian32(view + kCountOffset));
    const uint64_t bytesAfterHeader = length - kHeaderSize;
    if (count < 0 || static_cast<uint64_t>(count) * kMinRecordSize > bytesAfterHeader)
        return IndexOutcome::Malformed;

    CEntryBlock entries(static_cast<size_t>(count), memory);

    const unsigned char* const end = view + static_cast<size_t>(length);
    const unsigned char* cursor = view + kHeaderSize;
    for (int32_t i = 0; i < count; ++i) {
        if (static_cast<size_t>(end - cursor) < kMinRecordSize)
            return IndexOutcome::Malformed;
        const unsigned char* const name = cursor + kRecordNameOffset;
        const void* const terminator = std::memchr(name, 0, static_cast<size_t>(end - name));
        if (!terminator)
            return IndexOutcome::Malformed;

        ArchiveEntry& entry = entries[i];
        entry.offset = ReadBigEndian32(cursor + kRecordDataOffsetOffset);
        entry.size = ReadBigEndian32(cursor + kRecordDataSizeOffset);
        entry.name = reinterpret_cast<const char*>(name);
        if (sink)
            sink->OnEntry(i, entry);

        cursor = static_cast<const unsigned char*>(terminator) + 1;
    }

    index.count = count;
    index.entries = std::move(entries);
    return IndexOutcome::Read;
}
