// A stop asked for at every point an operation asks, in turn: whatever the point, the operation
// ends Cancelled and leaves only what its atomic rules promise.
#include "EngineFixture.h"

#include "engine/CreateArchive.h"
#include "engine/EditArchive.h"
#include "engine/ExtractEntries.h"
#include "engine/LintRules.h"
#include "engine/VerifyArchive.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <functional>
#include <set>

using ::testing::IsEmpty;

namespace {

// Runs `run` with a stop said at its first question, then at its second, and so on, until a
// run ends before the question the stop waits for; `check` sees every run that was stopped.
// Each stop point is thereby tried whatever the operation's own rhythm of questions.
void StopAtEveryQuestion(const std::function<OperationStatus(RecordingCallback&, int)>& run,
                         const std::function<void(RecordingCallback&, int)>& check)
{
    for (int question = 1;; ++question) {
        ASSERT_LT(question, 500) << "the operation never ran to its end";
        RecordingCallback callback(question);
        const OperationStatus status = run(callback, question);
        if (!callback.stopped) {
            EXPECT_EQ(status, OperationStatus::Done)
                << "the run that asked all its " << callback.questions << " questions";
            return;
        }
        SCOPED_TRACE("stop at question " + std::to_string(question));
        EXPECT_EQ(status, OperationStatus::Cancelled);
        EXPECT_THAT(callback.Messages(MessageKind::Error), IsEmpty());
        CheckStages(callback.reports, true);
        check(callback, question);
        if (::testing::Test::HasFatalFailure())
            return;
    }
}

std::string Slashed(std::string name)
{
    std::replace(name.begin(), name.end(), '\\', '/');
    return name;
}

class EngineCancellation : public EngineTest
{
};

TEST_F(EngineCancellation, ExtractionLeavesTheWholeFilesOfTheEntriesDoneAndNothingElse)
{
    ArchiveBuilder builder;
    builder.Add("a.txt", GeneratedBytes(700, 1))
        .Add("dir\\b.bin", GeneratedBytes(5000, 2))
        .Add("empty.txt", "")
        .Add("dir\\sub\\c.bin", GeneratedBytes(1200, 3))
        .Add("e.bin", GeneratedBytes(90, 4));
    const std::string path = WriteArchive(builder);
    COpenedArchive archive;
    OpenArchive(path, archive);
    ASSERT_TRUE(archive.mapping.IsOpen());
    const std::vector<int32_t> all = {0, 1, 2, 3, 4};

    bool partWay = false;
    StopAtEveryQuestion(
        [&](RecordingCallback& callback, int question) {
            ExtractOptions options;
            options.folder = Path("out" + std::to_string(question));
            return ExtractEntries(path, archive, all, options, callback).status;
        },
        [&](RecordingCallback& callback, int question) {
            // The entries reported are the first of the selection, each done; the stop comes
            // after the last of them, and no entry is reported after it.
            std::map<std::string, std::string> expected;
            const std::vector<Report> entries = callback.Of(Report::Entry);
            for (size_t i = 0; i < entries.size(); ++i) {
                EXPECT_EQ(entries[i].index, all[i]);
                EXPECT_EQ(entries[i].result, EntryResult::Done) << entries[i].text;
                expected[Slashed(builder.EntryName(i))] = builder.EntryData(i);
            }
            const auto firstStop = std::find_if(callback.reports.begin(), callback.reports.end(),
                                                [](const Report& r) { return r.stop; });
            EXPECT_TRUE(std::none_of(firstStop, callback.reports.end(),
                                     [](const Report& r) { return r.kind == Report::Entry; }));
            EXPECT_EQ(FilesBelow("out" + std::to_string(question)), expected);
            partWay = partWay || (!entries.empty() && entries.size() < all.size());
        });
    EXPECT_TRUE(partWay) << "no stop fell between two entries";
}

// An operation that writes an archive beside its target, and where that target lies.
struct AtomicWriteCase
{
    const char* name;
    enum Operation { Create, CreateOverExisting, Add, DeleteEntries } operation;
    bool compress;
};

class EngineAtomicWriteCancellation : public EngineTest,
                                public ::testing::WithParamInterface<AtomicWriteCase>
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // Packed, stored as it is (its stream would be no smaller), and in a folder of its own.
        WriteFile("src/one.txt", RepetitiveText(60));
        WriteFile("src/two.bin", GeneratedBytes(3000, 7));
        WriteFile("src/sub/three.txt", RepetitiveText(250));
        ArchiveBuilder builder;
        for (int i = 0; i < 5; ++i)
            builder.Add(std::string(1, char('a' + i)) + ".dat", GeneratedBytes(400 + 100 * i, i));
        WriteArchive(builder, "arc/test.big");
    }

    OperationStatus Run(IOperationCallback& callback, bool& archiveStillOpen)
    {
        const AtomicWriteCase& c = GetParam();
        archiveStillOpen = true;
        if (c.operation == AtomicWriteCase::Create || c.operation == AtomicWriteCase::CreateOverExisting) {
            CreateRequest request;
            request.target = Path(c.operation == AtomicWriteCase::Create ? "arc/new.big" : "arc/test.big");
            request.sources = {Path("src")};
            request.compress = c.compress;
            return CreateArchive(request, callback);
        }
        const std::string path = Path("arc/test.big");
        COpenedArchive archive;
        OpenArchive(path, archive);
        if (!archive.mapping.IsOpen())
            return OperationStatus::Failed;
        EditResult result;
        if (c.operation == AtomicWriteCase::Add) {
            AddRequest request;
            request.sources = {Path("src")};
            request.prefix = "added";
            request.compress = c.compress;
            result = AddToArchive(path, archive, request, callback);
        } else {
            ArchiveEdit edit;
            edit.deletions = {1, 3};
            result = ApplyArchiveEdit(path, archive, edit, nullptr, callback);
        }
        archiveStillOpen = archive.mapping.IsOpen();
        return result.status;
    }
};

TEST_P(EngineAtomicWriteCancellation, LeavesTheFolderOfTheTargetAsItWas)
{
    const std::map<std::string, std::string> before = FilesBelow("arc");
    std::set<OperationStage> stoppedIn;
    StopAtEveryQuestion(
        [&](RecordingCallback& callback, int) {
            bool open = true;
            const OperationStatus status = Run(callback, open);
            // The archive being edited stays open after a stop, and is closed once replaced.
            if (callback.stopped) {
                EXPECT_TRUE(open);
            } else if (status == OperationStatus::Done &&
                       GetParam().operation >= AtomicWriteCase::Add) {
                EXPECT_FALSE(open);
            }
            return status;
        },
        [&](RecordingCallback& callback, int) {
            // Byte for byte: the target (there or not) and no temporary file beside it.
            EXPECT_EQ(FilesBelow("arc"), before);
            if (callback.stoppedInStage)
                stoppedIn.insert(callback.stopStage);
        });
    EXPECT_NE(FilesBelow("arc"), before) << "the run that went to its end wrote nothing";

    std::set<OperationStage> expected = {OperationStage::Writing};
    if (GetParam().compress)
        expected.insert(OperationStage::Packing);
    EXPECT_EQ(stoppedIn, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Operations, EngineAtomicWriteCancellation,
    ::testing::Values(AtomicWriteCase{"Create", AtomicWriteCase::Create, false},
                      AtomicWriteCase{"CreatePacked", AtomicWriteCase::Create, true},
                      AtomicWriteCase{"CreateOverExisting", AtomicWriteCase::CreateOverExisting, false},
                      AtomicWriteCase{"CreatePackedOverExisting", AtomicWriteCase::CreateOverExisting, true},
                      AtomicWriteCase{"Add", AtomicWriteCase::Add, false},
                      AtomicWriteCase{"AddPacked", AtomicWriteCase::Add, true},
                      AtomicWriteCase{"DeleteEntries", AtomicWriteCase::DeleteEntries, false}),
    [](const ::testing::TestParamInfo<AtomicWriteCase>& info) { return std::string(info.param.name); });

TEST_F(EngineCancellation, VerifyStopsBeforeDecodingEveryEntry)
{
    // The last entry's stream is cut short: only decoding it finds that.
    const std::string broken = Packed(RepetitiveText(300)).substr(0, 40);
    ArchiveBuilder builder;
    builder.Add("a.txt", Packed(RepetitiveText(100)))
        .Add("b.txt", Packed(RepetitiveText(200)))
        .Add("plain.bin", GeneratedBytes(500, 9))
        .Add("broken.txt", broken);
    const std::string path = WriteArchive(builder);
    COpenedArchive archive;
    OpenArchive(path, archive);
    ASSERT_TRUE(archive.mapping.IsOpen());
    const int32_t last = 3;
    const auto decodedLast = [&](const VerifyResult& result) {
        return std::any_of(result.problems.begin(), result.problems.end(),
                           [&](const VerifyProblem& p) { return p.entry == last; });
    };
    {
        RecordingCallback quiet;
        ASSERT_TRUE(decodedLast(VerifyArchive(archive, quiet))) << "the broken stream went unseen";
    }

    StopAtEveryQuestion(
        [&](RecordingCallback& callback, int) {
            const VerifyResult result = VerifyArchive(archive, callback);
            if (callback.stopped) {
                EXPECT_FALSE(decodedLast(result));
            }
            return result.status;
        },
        [&](RecordingCallback& callback, int) {
            const std::vector<Report> progress = callback.Of(Report::Progress);
            if (!progress.empty()) {
                EXPECT_LT(progress.back().entries, builder.EntryCount());
            }
        });
}

TEST_F(EngineCancellation, LintStopsBeforeDecodingEveryEntryAndDecodesNothingWithoutItsRule)
{
    const std::string broken = Packed(RepetitiveText(300)).substr(0, 40);
    ArchiveBuilder builder;
    builder.Add("a.txt", Packed(RepetitiveText(100))).Add("plain.bin", GeneratedBytes(500, 9))
        .Add("broken.txt", broken);
    const std::string path = WriteArchive(builder);
    COpenedArchive archive;
    OpenArchive(path, archive);
    ASSERT_TRUE(archive.mapping.IsOpen());
    const auto foundBroken = [](const LintResult& result) {
        return std::any_of(result.findings.begin(), result.findings.end(),
                           [](const LintFinding& f) { return f.rule == LintRuleId::BrokenStream; });
    };
    {
        RecordingCallback quiet;
        ASSERT_TRUE(foundBroken(LintArchive(path, archive, LintOptions(), quiet)));
        LintOptions off;
        off.disabled = {LintRuleId::BrokenStream};
        RecordingCallback untouched;
        const LintResult result = LintArchive(path, archive, off, untouched);
        EXPECT_FALSE(foundBroken(result));
        EXPECT_EQ(result.status, OperationStatus::Done);
        EXPECT_EQ(untouched.questions, 0) << "decoded although its rule was off";
        EXPECT_THAT(untouched.reports, IsEmpty());
    }

    StopAtEveryQuestion(
        [&](RecordingCallback& callback, int) {
            const LintResult result = LintArchive(path, archive, LintOptions(), callback);
            if (callback.stopped) {
                EXPECT_FALSE(foundBroken(result));
            }
            return result.status;
        },
        [](RecordingCallback&, int) {});
}

}  // namespace
