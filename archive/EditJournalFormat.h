#pragma once

#include "archive/InPlacePlan.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// The journal an edit in place keeps beside the archive until it commits: the archive's old
// length and the old bytes of every range it overwrites, each with its checksum, so that an
// interrupted edit can be rolled back and a journal torn by the interruption is recognised.
// All numbers little-endian:
//
//   offset  size  field
//   0       8     magic "TQJRNL01"
//   8       8     the archive's length before the edit
//   16      8     the archive's length after it
//   24      8     the number of records
//   32      8     XXH64 (seed 0) of bytes 0 to 32
//   40      ...   records, back to back, up to the end of the file:
//
//   0       8     offset in the archive
//   8       8     size
//   16      8     XXH64 of the bytes
//   24      size  the archive's bytes there before the edit

constexpr size_t kJournalHeaderSize = 40;
constexpr size_t kJournalRecordHeaderSize = 24;
extern const char kJournalMagic[8];

struct JournalHeader
{
    uint64_t oldLength = 0;
    uint64_t newLength = 0;
    uint64_t records = 0;
};

// The journal's first bytes, and a record's own (whose bytes follow it).
void EncodeJournalHeader(const JournalHeader& header, unsigned char out[kJournalHeaderSize]);
void EncodeJournalRecord(const ByteRange& range, const unsigned char* bytes,
                         unsigned char out[kJournalRecordHeaderSize]);

enum class JournalReading
{
    Complete,  // every record whole and checked
    Torn,      // one of ours, cut short or damaged: written by an edit that never began changing
    NotOurs,   // a file that starts otherwise
};

struct JournalRecord
{
    ByteRange range;
    size_t bytes = 0;  // where its bytes start in the journal
};

// Whether the `length` bytes in `view` (the first of them will do) begin as a journal of ours
// does: its magic, or as much of it as there is, or zeros (a journal whose first bytes a power
// cut lost). Anything else is another program's file.
bool StartsAsJournal(const unsigned char* view, size_t length);

// Reads and checks the journal in `view` (`length` bytes). Complete fills the header and the
// records, each inside the journal and inside the archive's old length.
JournalReading ReadJournal(const unsigned char* view, size_t length, JournalHeader& header,
                           std::vector<JournalRecord>& records);
