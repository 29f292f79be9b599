// Every archive of the hostile corpus through the real program: the status it shows, Select
// All + Extract where it opens, and afterwards no crash, nothing written outside the output
// folder, the archive unchanged and not held.
#include "HostileCorpus.h"
#include "HostileFixture.h"

#include "operations/OutputPath.h"

#include <algorithm>

using namespace tarnquil_ui;

namespace hostile {
namespace {

std::string Replace(std::string text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

std::string Shorten(const std::string& text)
{
    return text.size() <= 300 ? text : text.substr(0, 300) + "... (" + std::to_string(text.size()) + " bytes)";
}

class HostileArchiveTest : public SandboxTest, public ::testing::WithParamInterface<CorpusEntry> {};

TEST_P(HostileArchiveTest, ShowsItsStatusStaysInsideAndLeavesTheArchiveAlone)
{
    const CorpusCase c = GetParam().make();
    // The refusal rule is checked here first: a name it let through would reach a real port.
    for (const std::string& device : c.deviceNames)
        ASSERT_TRUE(IsUnsafeEntryName(device.c_str())) << "the rule lets the device name " << device
                                                        << " through; not giving it to the program";

    WriteWholeFile(ArchivePath(), c.image);
    for (const std::string& path : c.mustNotExist)
        ASSERT_FALSE(FileExists(path)) << path << " exists before the test";
    const std::optional<FILETIME> timeBefore = LastWriteTime(ArchivePath());
    ASSERT_TRUE(timeBefore);
    const TreeSnapshot before = SnapshotTree(Dir());

    Launch();
    App().SetOutputDir(OutDir());
    App().SetArchivePath(ArchivePath());
    if (c.openMessage) {
        App().PressWithoutWaiting(kOpenArchive);
        const std::optional<SeenMessageBox> box = AnswerMessageBox(App().ProcessId(), 10000);
        ASSERT_TRUE(box) << "no message box during Open Archive";
        EXPECT_EQ(box->text, *c.openMessage);
        App().Sync();
    } else {
        App().Press(kOpenArchive);
    }
    ExpectResponsive("after Open Archive");
    ASSERT_EQ(App().Status(), c.openStatus);
    const bool opened = c.openStatus.rfind("Files: ", 0) == 0;
    EXPECT_EQ(App().IsItemEnabled(kExtract), opened);
    EXPECT_EQ(App().IsItemEnabled(kCloseArchive), opened);

    if (!opened) {
        EXPECT_EQ(App().List().Count(), 0);
        // A failed open holds nothing, even while the program runs.
        EXPECT_TRUE(CanOpenExclusivelyForWriting(ArchivePath())) << "archive held after a failed open";
    } else {
        const auto expectedRows = RowsOfImage(c.image);
        ASSERT_EQ(App().List().Count(), static_cast<int>(expectedRows.size()));
        // Rows are read back for names a list row can hold in full.
        for (size_t i = 0; i < expectedRows.size() && i < 50; ++i) {
            if (expectedRows[i].first.size() > 200)
                continue;
            EXPECT_EQ(App().List().Text(static_cast<int>(i), 0), expectedRows[i].first) << "row " << i;
            EXPECT_EQ(App().List().Text(static_cast<int>(i), 1), expectedRows[i].second) << "row " << i;
        }
        // Open, the archive may be read by others but not written.
        EXPECT_FALSE(CanOpenExclusivelyForWriting(ArchivePath()));

        App().SelectAll();
        App().Extract();
        ExpectResponsive("after Extract");
        EXPECT_EQ(Shorten(App().Status()), Shorten(Replace(c.extractStatus, "{out}", OutDir())));
        EXPECT_TRUE(App().IsItemEnabled(kCloseArchive)) << "the archive did not stay open";
        EXPECT_EQ(FindMessageBox(App().ProcessId()), nullptr) << "a message box is up after Extract";

        App().Press(kCloseArchive);
        ExpectResponsive("after Close Archive");
        EXPECT_EQ(App().Status(), "");
        EXPECT_TRUE(CanOpenExclusivelyForWriting(ArchivePath())) << "archive held after Close Archive";
    }

    // Exactly the expected files in the output folder, nothing anywhere else.
    std::vector<std::string> expectedNames;
    for (const auto& [name, bytes] : c.files)
        expectedNames.push_back(name);
    std::sort(expectedNames.begin(), expectedNames.end());
    EXPECT_EQ(FilesIn(OutDir()), expectedNames);
    for (const auto& [name, bytes] : c.files) {
        const std::optional<std::string> written = ReadWholeFile(OutDir() + "\\" + name);
        ASSERT_TRUE(written) << name;
        EXPECT_TRUE(*written == bytes) << name << ": " << written->size() << " bytes, expected " << bytes.size();
    }
    const TreeSnapshot after = SnapshotTree(Dir());
    EXPECT_EQ(TreeDifferences(before, after, kOutPrefix), "");
    for (const std::string& path : c.mustNotExist)
        EXPECT_FALSE(FileExists(path)) << path << " was written";

    const DWORD exitCode = ExitProgram();
    EXPECT_FALSE(IsCrashStatus(exitCode)) << std::hex << exitCode;
    EXPECT_TRUE(ReadWholeFile(ArchivePath()) == c.image) << "the archive's bytes changed";
    const std::optional<FILETIME> timeAfter = LastWriteTime(ArchivePath());
    ASSERT_TRUE(timeAfter);
    EXPECT_EQ(CompareFileTime(&*timeBefore, &*timeAfter), 0) << "the archive's last-write time changed";
    EXPECT_TRUE(CanWriteAndDelete(ArchivePath())) << "archive held after the program ended";
}

INSTANTIATE_TEST_SUITE_P(Corpus, HostileArchiveTest, ::testing::ValuesIn(HostileCorpus()),
                         [](const ::testing::TestParamInfo<CorpusEntry>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace hostile
