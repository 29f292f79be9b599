#include "archive/IndexReader.h"

#include "ArrayAllocationCounter.h"
#include "ExactView.h"
#include "IndexOutcomePrinter.h"
#include "tests/support/ArchiveBuilder.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

struct SeenEntry
{
    int32_t index;
    ArchiveEntry entry;
};

class RecordingSink : public IIndexSink
{
public:
    void OnEntry(int32_t index, const ArchiveEntry& entry) override
    {
        seen.push_back(SeenEntry{index, entry});
    }
    std::vector<SeenEntry> seen;
};

// One run of the reader over an image held in an exactly sized block.
struct ReadResult
{
    explicit ReadResult(const Bytes& image) : view(image) {}
    ExactView view;
    IndexOutcome outcome = IndexOutcome::Malformed;
    ArchiveIndex index;
    RecordingSink sink;
    int arrayAllocations = 0;
};

std::unique_ptr<ReadResult> Read(const Bytes& image)
{
    auto result = std::make_unique<ReadResult>(image);
    // Something to overwrite: the reader must leave the index empty unless it reads it.
    result->index.count = 99;
    result->index.entries = CEntryBlock(1);
    CountArrayAllocations allocations;
    result->outcome = ReadArchiveIndex(result->view.Data(), result->view.Length(),
                                       result->index, &result->sink);
    result->arrayAllocations = allocations.Calls();
    return result;
}

Bytes FromString(const std::string& bytes)
{
    return Bytes(bytes.begin(), bytes.end());
}

// An entry as the reader should give it: numbers, name bytes, and where the name sits in
// the file (names are never copied out of the view).
struct ExpectedEntry
{
    uint32_t offset;
    uint32_t size;
    std::string name;
    size_t nameOffset;
};

struct ReadCase
{
    const char* what;
    Bytes image;
    std::vector<ExpectedEntry> entries;
};

// The 33-byte example archive, spelled out byte by byte.
const Bytes kWorkedExample = {
    0x42, 0x49, 0x47, 0x46,              // "BIGF"
    0x00, 0x00, 0x00, 0x00,              // header word at 4
    0x00, 0x00, 0x00, 0x01,              // entry count 1
    0x00, 0x00, 0x00, 0x00,              // header word at 12
    0x00, 0x00, 0x00, 0x1E,              // offset 30
    0x00, 0x00, 0x00, 0x03,              // size 3
    0x61, 0x2E, 0x74, 0x78, 0x74, 0x00,  // "a.txt"
    0x61, 0x62, 0x63,                    // "abc"
};

std::vector<ReadCase> ReadCases()
{
    std::vector<ReadCase> cases;
    cases.push_back({"worked example", kWorkedExample, {{30, 3, "a.txt", 24}}});
    cases.push_back({"worked example from the builder",
                     ArchiveBuilder().Add("a.txt", "abc").Bytes(),
                     {{30, 3, "a.txt", 24}}});
    cases.push_back({"empty archive of 16 bytes", ArchiveBuilder().Bytes(), {}});
    for (uint32_t word : {0x00000001u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu}) {
        cases.push_back({"header words change nothing",
                         ArchiveBuilder().Add("a.txt", "abc").HeaderWord4(word).HeaderWord12(word).Bytes(),
                         {{30, 3, "a.txt", 24}}});
    }
    cases.push_back({"empty name is a 9-byte record",
                     ArchiveBuilder().Add("", "x").Add("b", "y").Bytes(),
                     {{35, 1, "", 24}, {36, 1, "b", 33}}});
    cases.push_back({"duplicate names give two entries",
                     ArchiveBuilder().Add("same", "1").Add("same", "22").Bytes(),
                     {{42, 1, "same", 24}, {43, 2, "same", 37}}});
    cases.push_back({"name bytes of 128 and above pass unchanged",
                     ArchiveBuilder().Add("\x80\xE9t\xFF\xA0.bin", "z").Bytes(),
                     {{34, 1, "\x80\xE9t\xFF\xA0.bin", 24}}});
    const std::string longName(70000, 'n');
    cases.push_back({"no limit on the name length", ArchiveBuilder().Add(longName, "d").Bytes(),
                     {{static_cast<uint32_t>(25 + longName.size()), 1, longName, 24}}});
    cases.push_back({"offsets and sizes beyond the end are accepted",
                     ArchiveBuilder().Add("far", "x").Add("huge", "y")
                         .Offset(0, 0xFFFFFFFF).Size(0, 7).Offset(1, 10).Size(1, 0xFFFFFFFF).Bytes(),
                     {{0xFFFFFFFF, 7, "far", 24}, {10, 0xFFFFFFFF, "huge", 36}}});
    cases.push_back({"bytes between index and data, and after the data, are ignored",
                     ArchiveBuilder().Add("a.txt", "abc").Gap(std::string("L225\0\0\0\0", 8)).Trailing(std::string("tail\0junk", 9)).Bytes(),
                     {{38, 3, "a.txt", 24}}});
    cases.push_back({"records after the counted ones are never read",
                     ArchiveBuilder().Add("one", "1").Add("two", "2").Count(1).Bytes(),
                     {{40, 1, "one", 24}}});
    cases.push_back({"count that fills the rest of the file exactly",
                     ArchiveBuilder().Add("").Add("").Add("").Bytes(),
                     {{43, 0, "", 24}, {43, 0, "", 33}, {43, 0, "", 42}}});
    cases.push_back({"name whose 0 is the last byte of the file",
                     ArchiveBuilder().Add("last", "").Bytes(),
                     {{29, 0, "last", 24}}});
    return cases;
}

TEST(IndexReader, ReadsEveryWellFormedIndexInPlace)
{
    for (const ReadCase& test : ReadCases()) {
        SCOPED_TRACE(test.what);
        const auto result = Read(test.image);
        ASSERT_EQ(result->outcome, IndexOutcome::Read);
        const unsigned char* view = result->view.Data();
        ASSERT_EQ(result->index.count, static_cast<int32_t>(test.entries.size()));
        ASSERT_EQ(result->sink.seen.size(), test.entries.size());
        for (size_t i = 0; i < test.entries.size(); ++i) {
            SCOPED_TRACE("entry " + std::to_string(i));
            const ExpectedEntry& expected = test.entries[i];
            const ArchiveEntry& entry = result->index.entries[i];
            EXPECT_EQ(entry.offset, expected.offset);
            EXPECT_EQ(entry.size, expected.size);
            EXPECT_EQ(std::string(entry.name), expected.name);
            EXPECT_EQ(reinterpret_cast<const unsigned char*>(entry.name), view + expected.nameOffset);

            const SeenEntry& seen = result->sink.seen[i];
            EXPECT_EQ(seen.index, static_cast<int32_t>(i));
            EXPECT_EQ(seen.entry.offset, expected.offset);
            EXPECT_EQ(seen.entry.size, expected.size);
            EXPECT_EQ(seen.entry.name, entry.name);
        }
        EXPECT_EQ(result->arrayAllocations, 1) << "the table is one heap block";
    }
}

TEST(IndexReader, RefusesEverythingThatDoesNotStartWithBIGF)
{
    std::vector<std::pair<const char*, Bytes>> cases = {
        {"empty file", {}},
        {"B", FromString("B")},
        {"BI", FromString("BI")},
        {"BIG", FromString("BIG")},
        {"zero bytes", Bytes(16, 0)},
    };
    for (const char* signature : {"bigf", "BIGf", "bIGF", "BIG4", "BIGG", "FGIB", " BIG", "\xC2IGF"}) {
        cases.push_back({signature, ArchiveBuilder().Signature(signature).Add("a.txt", "abc").Bytes()});
    }
    for (const auto& [what, image] : cases) {
        SCOPED_TRACE(what);
        const auto result = Read(image);
        EXPECT_EQ(result->outcome, IndexOutcome::WrongSignature);
        EXPECT_EQ(result->arrayAllocations, 0);
        EXPECT_TRUE(result->sink.seen.empty());
        EXPECT_EQ(result->index.count, 0);
        EXPECT_FALSE(result->index.entries);
    }
}

TEST(IndexReader, WrongSignatureOfAnEmptyViewReadsNothing)
{
    ArchiveIndex index;
    EXPECT_EQ(ReadArchiveIndex(nullptr, 0, index, nullptr), IndexOutcome::WrongSignature);
}

struct MalformedCase
{
    std::string what;
    Bytes image;
    size_t entriesBeforeFailure;  // handed to the sink before the fault was found
};

std::vector<MalformedCase> MalformedCases()
{
    std::vector<MalformedCase> cases;
    const Bytes header = ArchiveBuilder().Bytes();
    for (size_t length = 4; length < ArchiveBuilder::kHeaderSize; ++length) {
        cases.push_back({"header of " + std::to_string(length) + " bytes",
                         Bytes(header.begin(), header.begin() + length), 0});
    }

    // Three 9-byte records fill the file exactly; one more does not fit.
    cases.push_back({"count too big by one for the bytes left",
                     ArchiveBuilder().Add("").Add("").Add("").Count(4).Bytes(), 0});
    cases.push_back({"count of one on a bare header", ArchiveBuilder().Count(1).Bytes(), 0});
    for (uint32_t count : {0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFEu, 0xFFFFFFFFu}) {
        cases.push_back({"count " + std::to_string(count),
                         ArchiveBuilder().Add("a.txt", "abc").Count(count).Bytes(), 0});
    }

    const ArchiveBuilder two = ArchiveBuilder().Add("first.txt", "").Add("second.txt", "");
    const size_t second = two.RecordOffset(1);
    // Every cut leaves room for two 9-byte records, so the count passes the size check and
    // the fault is found by the walk.
    for (size_t cut : {size_t{0}, size_t{2}, size_t{4}, size_t{7}, size_t{8}, size_t{9}}) {
        ArchiveBuilder truncated = two;
        truncated.TruncateTo(second + cut);
        cases.push_back({"second record cut " + std::to_string(cut) + " bytes in",
                         truncated.Bytes(), 1});
    }
    cases.push_back({"last name without its 0 at the end of the file",
                     ArchiveBuilder(two).TruncateTo(two.IndexEnd() - 1).Bytes(), 1});
    // The count passes the size check, but the record it claims runs into data without a 0.
    cases.push_back({"counted record runs into data without a 0 byte",
                     ArchiveBuilder().Add("a.txt", "abcdefghijklmnopqrstuvwxyz").Count(2).Bytes(), 1});
    return cases;
}

TEST(IndexReader, RefusesEveryIndexThatDoesNotFitTheFile)
{
    for (const MalformedCase& test : MalformedCases()) {
        SCOPED_TRACE(test.what);
        const auto result = Read(test.image);
        EXPECT_EQ(result->outcome, IndexOutcome::Malformed);
        EXPECT_EQ(result->index.count, 0);
        EXPECT_FALSE(result->index.entries);
        EXPECT_EQ(result->sink.seen.size(), test.entriesBeforeFailure);
    }
}

// Cut at every length: below 4 bytes it is not an archive, until the last record's 0 the
// index does not fit, and from there on the reader has all it reads (data is not its business).
TEST(IndexReader, EveryCutOfAnArchiveIsReadOrRefusedByWhereItFalls)
{
    ArchiveBuilder archive;
    archive.Add("alpha.txt", "AAAA").Add("", "").Add("\xE4\xF6.dat", "BB").Add("z", "C");
    const Bytes full = archive.Bytes();
    for (size_t length = 0; length <= full.size(); ++length) {
        SCOPED_TRACE("cut to " + std::to_string(length) + " bytes");
        const auto result = Read(Bytes(full.begin(), full.begin() + length));
        if (length < 4) {
            EXPECT_EQ(result->outcome, IndexOutcome::WrongSignature);
        } else if (length < archive.IndexEnd()) {
            EXPECT_EQ(result->outcome, IndexOutcome::Malformed);
            EXPECT_FALSE(result->index.entries);
        } else {
            ASSERT_EQ(result->outcome, IndexOutcome::Read);
            EXPECT_EQ(result->index.count, 4);
            EXPECT_EQ(result->index.entries[3].offset, archive.DataOffset(3));
        }
    }
}

// A hostile count must be refused before the table is allocated, or a 100-byte file could ask
// for gigabytes.
TEST(IndexReader, CountThatCannotFitIsRefusedBeforeAnyAllocation)
{
    for (const MalformedCase& test : MalformedCases()) {
        if (test.entriesBeforeFailure != 0)
            continue;  // those fail in the walk, after the table was allocated
        SCOPED_TRACE(test.what);
        EXPECT_EQ(Read(test.image)->arrayAllocations, 0);
    }
}

// Each entry reaches the sink before the next record is read: the sink rewrites the next
// record's offset field, and the reader must see the rewritten value.
TEST(IndexReader, SinkGetsEachEntryBeforeTheNextRecordIsRead)
{
    ArchiveBuilder archive;
    archive.Add("a", "").Add("b", "").Add("c", "");
    ExactView view(archive.Bytes());

    class RewritingSink : public IIndexSink
    {
    public:
        RewritingSink(unsigned char* view, const ArchiveBuilder& archive) : m_view(view), m_archive(archive) {}
        void OnEntry(int32_t index, const ArchiveEntry& entry) override
        {
            order.push_back(index);
            offsets.push_back(entry.offset);
            const size_t next = static_cast<size_t>(index) + 1;
            if (next < m_archive.EntryCount()) {
                unsigned char* field = m_view + m_archive.RecordOffset(next);
                field[0] = 0xAB;
                field[3] = static_cast<unsigned char>(next);
            }
        }
        std::vector<int32_t> order;
        std::vector<uint32_t> offsets;

    private:
        unsigned char* m_view;
        const ArchiveBuilder& m_archive;
    } sink(view.Data(), archive);

    ArchiveIndex index;
    ASSERT_EQ(ReadArchiveIndex(view.Data(), view.Length(), index, &sink), IndexOutcome::Read);
    EXPECT_EQ(sink.order, (std::vector<int32_t>{0, 1, 2}));
    ASSERT_EQ(sink.offsets.size(), 3u);
    EXPECT_EQ(sink.offsets[1], 0xAB000001u);
    EXPECT_EQ(sink.offsets[2], 0xAB000002u);
    EXPECT_EQ(index.entries[2].offset, 0xAB000002u);
}

TEST(IndexReader, WorksWithoutASink)
{
    ExactView view(kWorkedExample);
    ArchiveIndex index;
    ASSERT_EQ(ReadArchiveIndex(view.Data(), view.Length(), index, nullptr), IndexOutcome::Read);
    ASSERT_EQ(index.count, 1);
    EXPECT_EQ(index.entries[0].offset, 30u);
}

}  // namespace
