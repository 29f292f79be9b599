// What each operation tells its callback, call by call: the stages in order, the totals each
// begins with, and figures that climb to exactly those totals, skipped entries included.
#include "EngineFixture.h"

#include "ArchiveReadBack.h"

#include "engine/CreateArchive.h"
#include "engine/EditArchive.h"
#include "engine/ExtractEntries.h"
#include "engine/VerifyArchive.h"

#include <gmock/gmock.h>

#include <cstdio>
#include <numeric>

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

// The first report that is not a question: questions may come before any stage begins.
Report FirstReport(const RecordingCallback& callback)
{
    for (const Report& report : callback.reports)
        if (report.kind != Report::Question)
            return report;
    ADD_FAILURE() << "nothing was reported";
    return Report(Report::Question);
}

uint64_t SumOfSizes(const COpenedArchive& archive)
{
    uint64_t sum = 0;
    for (int32_t i = 0; i < archive.index.count; ++i)
        sum += archive.index.entries[i].size;
    return sum;
}

// An archive of every kind of entry extraction meets; entry 3's output file is there already.
struct ExtractionEntry
{
    const char* name;
    std::string data;
    bool outside;         // its record points past the end of the file
    const char* skipped;  // what the reason of a skip says, or null when it is written
};

const std::vector<ExtractionEntry>& ExtractionEntries()
{
    static const std::vector<ExtractionEntry> entries = {
        {"a.txt", GeneratedBytes(700, 1), false, nullptr},
        {"../x", GeneratedBytes(300, 2), false, "two-dot component"},
        {"outside.bin", GeneratedBytes(50, 3), true, "lies outside the file"},
        {"exists.txt", GeneratedBytes(120, 4), false, " exists"},
        {"dir\\packed.txt", Packed(RepetitiveText(80)), false, nullptr},
        {"z.bin", GeneratedBytes(64, 5), false, nullptr},
    };
    return entries;
}

struct ExtractionCase
{
    const char* name;
    std::vector<int32_t> selection;
    bool decompress;
};

class EngineExtractionProgress : public EngineTest, public ::testing::WithParamInterface<ExtractionCase>
{
};

TEST_P(EngineExtractionProgress, CountsEverySelectedEntryOnceInTheOrderGiven)
{
    const std::vector<ExtractionEntry>& all = ExtractionEntries();
    ArchiveBuilder builder;
    for (size_t i = 0; i < all.size(); ++i) {
        builder.Add(all[i].name, all[i].data);
        if (all[i].outside)
            builder.Offset(i, 0xFFFFFF00u);
    }
    const std::string path = WriteArchive(builder);
    WriteFile("out/exists.txt", "old");
    COpenedArchive archive;
    OpenArchive(path, archive);
    ASSERT_TRUE(archive.mapping.IsOpen());

    const ExtractionCase& c = GetParam();
    ExtractOptions options;
    options.folder = Path("out");
    options.decompress = c.decompress;
    RecordingCallback callback;
    const ExtractResult result = ExtractEntries(path, archive, c.selection, options, callback);
    EXPECT_EQ(result.status, OperationStatus::Done);

    // Totals: the stored bytes of the selected entries that lie inside the file.
    uint64_t totalBytes = 0;
    int skipped = 0;
    for (const int32_t i : c.selection) {
        totalBytes += all[i].outside ? 0 : all[i].data.size();
        skipped += all[i].skipped ? 1 : 0;
    }
    const Report first = FirstReport(callback);
    EXPECT_EQ(first.kind, Report::StageBegin);
    EXPECT_EQ(first.bytes, totalBytes);
    EXPECT_EQ(first.entries, c.selection.size());
    const std::vector<StageReports> stages = CheckStages(callback.reports, false);
    ASSERT_EQ(stages.size(), 1u);
    EXPECT_EQ(stages[0].stage, OperationStage::Extracting);
    EXPECT_EQ(result.failures, skipped);

    // Each entry is reported, skipped or not, and then its whole share is counted as done.
    uint64_t doneBytes = 0;
    size_t next = 0;
    for (size_t r = 0; r < callback.reports.size(); ++r) {
        const Report& report = callback.reports[r];
        if (report.kind != Report::Entry)
            continue;
        ASSERT_LT(next, c.selection.size()) << "more entries reported than selected";
        const int32_t i = c.selection[next];
        const ExtractionEntry& expected = all[i];
        SCOPED_TRACE(std::string("entry ") + expected.name);
        EXPECT_EQ(report.index, i);
        EXPECT_EQ(report.name, expected.name);
        if (expected.skipped) {
            EXPECT_EQ(report.result, EntryResult::Skipped);
            EXPECT_THAT(report.text, StartsWith("skipped: "));
            EXPECT_THAT(report.text, HasSubstr(expected.skipped));
        } else {
            EXPECT_EQ(report.result, EntryResult::Done) << report.text;
        }
        EXPECT_EQ(report.outputExists, std::string(expected.name) == "exists.txt");
        doneBytes += expected.outside ? 0 : expected.data.size();
        ++next;
        const auto progress = std::find_if(callback.reports.begin() + r, callback.reports.end(),
                                           [](const Report& p) { return p.kind == Report::Progress; });
        ASSERT_NE(progress, callback.reports.end()) << "no progress after the entry";
        EXPECT_EQ(progress->bytes, doneBytes);
        EXPECT_EQ(progress->entries, next);
    }
    EXPECT_EQ(next, c.selection.size());

    // The skipped entries left nothing, and the file that was there is as it was.
    EXPECT_FALSE(Exists("x"));
    EXPECT_FALSE(Exists("out/outside.bin"));
    EXPECT_EQ(ReadFile("out/exists.txt"), "old");
}

INSTANTIATE_TEST_SUITE_P(
    Selections, EngineExtractionProgress,
    ::testing::Values(ExtractionCase{"Everything", {0, 1, 2, 3, 4, 5}, false},
                      ExtractionCase{"EverythingDecompressed", {0, 1, 2, 3, 4, 5}, true},
                      ExtractionCase{"SomeInAnotherOrder", {5, 2, 0, 4}, false}),
    [](const ::testing::TestParamInfo<ExtractionCase>& info) { return std::string(info.param.name); });

class EngineProgressReport : public EngineTest
{
protected:
    // Three files, two of which RefPack makes smaller.
    void WriteSources()
    {
        WriteFile("src/one.txt", RepetitiveText(60));
        WriteFile("src/two.bin", GeneratedBytes(3000, 7));
        WriteFile("src/sub/three.txt", RepetitiveText(250));
    }
    static constexpr uint64_t kSourceCount = 3;
    uint64_t SourceBytes() const
    {
        return RepetitiveText(60).size() + 3000 + RepetitiveText(250).size();
    }
};

TEST_F(EngineProgressReport, CreateWritesTheFilesAsOneStage)
{
    WriteSources();
    CreateRequest request;
    request.target = Path("new.big");
    request.sources = {Path("src")};
    RecordingCallback callback;
    ASSERT_EQ(CreateArchive(request, callback), OperationStatus::Done);

    EXPECT_EQ(FirstReport(callback).kind, Report::StageBegin);
    const std::vector<StageReports> stages = CheckStages(callback.reports, false);
    ASSERT_EQ(stages.size(), 1u);
    EXPECT_EQ(stages[0].stage, OperationStage::Writing);
    EXPECT_EQ(stages[0].totalBytes, SourceBytes());
    EXPECT_EQ(stages[0].totalEntries, kSourceCount);
}

TEST_F(EngineProgressReport, PackedCreatePacksTheFilesThenWritesTheirStoredBytes)
{
    WriteSources();
    CreateRequest request;
    request.target = Path("new.big");
    request.sources = {Path("src")};
    request.compress = true;
    RecordingCallback callback;
    ASSERT_EQ(CreateArchive(request, callback), OperationStatus::Done);

    EXPECT_EQ(FirstReport(callback).kind, Report::StageBegin);
    EXPECT_THAT(callback.Stages(), ElementsAre(OperationStage::Packing, OperationStage::Writing));
    const std::vector<StageReports> stages = CheckStages(callback.reports, false);
    ASSERT_EQ(stages.size(), 2u);
    EXPECT_EQ(stages[0].totalBytes, SourceBytes());
    EXPECT_EQ(stages[0].totalEntries, kSourceCount);

    COpenedArchive created;
    OpenArchive(Path("new.big"), created);
    ASSERT_TRUE(created.mapping.IsOpen());
    EXPECT_EQ(stages[1].totalBytes, SumOfSizes(created));
    EXPECT_LT(stages[1].totalBytes, SourceBytes()) << "nothing was stored packed";
    EXPECT_EQ(stages[1].totalEntries, kSourceCount);
}

// A large file's bytes are reported while it is encoded, not all at once when it is done; a
// large one that does not shrink is stored as it is (its stream is given up once it has kept
// up with the input for a while); a stop is heard inside a file.
TEST_F(EngineProgressReport, PackingReportsTheBytesOfEachFileAsItIsEncoded)
{
    const std::string text = RepetitiveText(40000);
    const std::string noise = GeneratedBytes(12u << 20, 9);
    WriteFile("src/big.ini", text);
    WriteFile("src/music.wav", noise);
    CreateRequest request;
    request.target = Path("new.big");
    request.sources = {Path("src")};
    request.compress = true;
    RecordingCallback callback;
    ASSERT_EQ(CreateArchive(request, callback), OperationStatus::Done);

    // Within the Packing stage, figures part of the way through a file.
    size_t within = 0;
    bool packing = false;
    for (const Report& report : callback.reports) {
        if (report.kind == Report::StageBegin || report.kind == Report::StageEnd)
            packing = report.kind == Report::StageBegin && report.stage == OperationStage::Packing;
        else if (packing && report.kind == Report::Progress && report.entries == 0 && report.bytes > 0)
            ++within;
    }
    EXPECT_GT(within, 0u);
    CheckStages(callback.reports, false);

    ArchiveImage image;
    std::string why;
    ASSERT_TRUE(ReadArchiveImage(ReadFile("new.big"), image, why)) << why;
    ASSERT_EQ(image.entries.size(), 2u);
    EXPECT_EQ(image.entries[0].name, "big.ini");
    EXPECT_LT(image.entries[0].stored.size(), text.size() / 4);
    EXPECT_EQ(image.entries[1].name, "music.wav");
    EXPECT_TRUE(image.entries[1].stored == noise) << "stored as it is";

    // A stop asked while the one large file is encoded.
    std::remove(Path("src/music.wav").c_str());
    CreateRequest again = request;
    again.target = Path("stopped.big");
    for (int question = 2; question <= 4; ++question) {
        RecordingCallback stopping(question);
        EXPECT_EQ(CreateArchive(again, stopping), OperationStatus::Cancelled) << question;
    }
    EXPECT_FALSE(Exists("stopped.big"));
}

TEST_F(EngineProgressReport, RewriteWritesUntouchedNeighboursAsOnePiece)
{
    ArchiveBuilder builder;
    for (int i = 0; i < 5; ++i)
        builder.Add(std::string(1, char('a' + i)) + ".dat", GeneratedBytes(100 + 37 * i, i));
    const std::string path = WriteArchive(builder);
    COpenedArchive archive;
    OpenArchive(path, archive);
    ASSERT_TRUE(archive.mapping.IsOpen());
    ArchiveEdit edit;
    // A longer name that still sorts first, so the entry keeps its place and its neighbour.
    edit.renames = {{0, "aa-renamed-and-longer.dat"}};
    edit.deletions = {2};
    edit.rewrite = true;
    RecordingCallback callback;
    ASSERT_EQ(ApplyArchiveEdit(path, archive, edit, nullptr, callback).status, OperationStatus::Done);

    EXPECT_EQ(FirstReport(callback).kind, Report::StageBegin);
    const std::vector<StageReports> stages = CheckStages(callback.reports, false);
    ASSERT_EQ(stages.size(), 1u);
    EXPECT_EQ(stages[0].stage, OperationStage::Writing);
    uint64_t kept = 0;
    for (const size_t i : std::initializer_list<size_t>{0, 1, 3, 4})
        kept += builder.EntryData(i).size();
    EXPECT_EQ(stages[0].totalBytes, kept);
    // Entries 0 and 1, then 3 and 4, lie back to back in the old file: two ranges.
    EXPECT_EQ(stages[0].totalEntries, 2u);
}

// The same replacement of b.dat both ways: written anew, the Writing stage copies the untouched
// neighbours as ranges around the new data; in place, it writes the new data into b.dat's old
// place and one range of the index around its record.
TEST_F(EngineProgressReport, AddingOverAnEntryWritesWhatEachWayNeeds)
{
    ArchiveBuilder builder;
    for (int i = 0; i < 4; ++i)
        builder.Add(std::string(1, char('a' + i)) + ".dat", GeneratedBytes(100 + 37 * i, i));
    WriteFile("src/b.dat", "a new b");
    for (const bool rewrite : {true, false}) {
        SCOPED_TRACE(rewrite ? "written anew" : "in place");
        const std::string path = WriteArchive(builder);
        COpenedArchive archive;
        OpenArchive(path, archive);
        ASSERT_TRUE(archive.mapping.IsOpen());
        AddRequest request;
        request.sources = {Path("src/b.dat")};
        request.rewrite = rewrite;
        RecordingCallback callback;
        const EditResult result = AddToArchive(path, archive, request, callback);
        ASSERT_EQ(result.status, OperationStatus::Done);
        EXPECT_EQ(result.replaced, 1);
        EXPECT_EQ(result.inPlace, !rewrite);

        const std::vector<StageReports> stages = CheckStages(callback.reports, false);
        ASSERT_EQ(stages.size(), 1u);
        EXPECT_EQ(stages[0].stage, OperationStage::Writing);
        if (rewrite) {
            EXPECT_EQ(stages[0].totalBytes, builder.EntryData(0).size() + 7 + builder.EntryData(2).size() +
                                                builder.EntryData(3).size());
            // a.dat, the new b.dat, then c.dat and d.dat as one range.
            EXPECT_EQ(stages[0].totalEntries, 3u);
            EXPECT_EQ(result.unusedBytes, 0u);
        } else {
            EXPECT_EQ(stages[0].totalEntries, 1u);
            EXPECT_GT(stages[0].totalBytes, 7u);
            EXPECT_LT(stages[0].totalBytes, 7u + 16 + 4 * 14);
            EXPECT_EQ(result.unusedBytes, builder.EntryData(1).size() - 7);
        }
    }
}

TEST_F(EngineProgressReport, VerifyCountsEveryEntryAndTheBytesInsideTheFile)
{
    ArchiveBuilder builder;
    builder.Add("a.txt", Packed(RepetitiveText(100)))
        .Add("outside.bin", GeneratedBytes(80, 1))
        .Add("plain.bin", GeneratedBytes(500, 2));
    builder.Offset(1, 0xFFFFFF00u);
    const std::string path = WriteArchive(builder);
    COpenedArchive archive;
    OpenArchive(path, archive);
    ASSERT_TRUE(archive.mapping.IsOpen());
    RecordingCallback callback;
    const VerifyResult result = VerifyArchive(archive, callback);
    EXPECT_EQ(result.status, OperationStatus::Done);

    EXPECT_EQ(FirstReport(callback).kind, Report::StageBegin);
    const std::vector<StageReports> stages = CheckStages(callback.reports, false);
    ASSERT_EQ(stages.size(), 1u);
    EXPECT_EQ(stages[0].stage, OperationStage::Verifying);
    EXPECT_EQ(stages[0].totalBytes, builder.EntryData(0).size() + builder.EntryData(2).size());
    EXPECT_EQ(stages[0].totalEntries, 3u);
}

}  // namespace
