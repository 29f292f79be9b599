#include "archive/EditJournalFormat.h"

#include "archive/ContentHash.h"

#include <cstring>

const char kJournalMagic[8] = {'T', 'Q', 'J', 'R', 'N', 'L', '0', '1'};

namespace {

void Put64(unsigned char* p, uint64_t value)
{
    for (int i = 0; i < 8; ++i)
        p[i] = static_cast<unsigned char>(value >> (8 * i));
}

uint64_t Get64(const unsigned char* p)
{
    uint64_t value = 0;
    for (int i = 7; i >= 0; --i)
        value = (value << 8) | p[i];
    return value;
}

}  // namespace

void EncodeJournalHeader(const JournalHeader& header, unsigned char out[kJournalHeaderSize])
{
    std::memcpy(out, kJournalMagic, sizeof kJournalMagic);
    Put64(out + 8, header.oldLength);
    Put64(out + 16, header.newLength);
    Put64(out + 24, header.records);
    Put64(out + 32, ContentHash64(out, 32));
}

void EncodeJournalRecord(const ByteRange& range, const unsigned char* bytes,
                         unsigned char out[kJournalRecordHeaderSize])
{
    Put64(out, range.offset);
    Put64(out + 8, range.size);
    Put64(out + 16, ContentHash64(bytes, static_cast<size_t>(range.size)));
}

bool StartsAsJournal(const unsigned char* view, size_t length)
{
    const size_t magicBytes = length < sizeof kJournalMagic ? length : sizeof kJournalMagic;
    // Zeros where the magic goes: a power cut kept the journal's length but not its first bytes.
    static const unsigned char kZeros[sizeof kJournalMagic] = {};
    return std::memcmp(view, kJournalMagic, magicBytes) == 0 ||
           std::memcmp(view, kZeros, magicBytes) == 0;
}

JournalReading ReadJournal(const unsigned char* view, size_t length, JournalHeader& header,
                           std::vector<JournalRecord>& records)
{
    records.clear();
    if (!StartsAsJournal(view, length))
        return JournalReading::NotOurs;
    if (length < kJournalHeaderSize || std::memcmp(view, kJournalMagic, sizeof kJournalMagic) != 0 ||
        Get64(view + 32) != ContentHash64(view, 32))
        return JournalReading::Torn;
    header.oldLength = Get64(view + 8);
    header.newLength = Get64(view + 16);
    header.records = Get64(view + 24);
    size_t at = kJournalHeaderSize;
    for (uint64_t i = 0; i < header.records; ++i) {
        if (length - at < kJournalRecordHeaderSize)
            return JournalReading::Torn;
        JournalRecord record;
        record.range.offset = Get64(view + at);
        record.range.size = Get64(view + at + 8);
        const uint64_t hash = Get64(view + at + 16);
        record.bytes = at + kJournalRecordHeaderSize;
        if (record.range.size > length - record.bytes ||
            record.range.offset > header.oldLength ||
            record.range.size > header.oldLength - record.range.offset ||
            ContentHash64(view + record.bytes, static_cast<size_t>(record.range.size)) != hash)
            return JournalReading::Torn;
        at = record.bytes + static_cast<size_t>(record.range.size);
        records.push_back(record);
    }
    return at == length ? JournalReading::Complete : JournalReading::Torn;
}
