// Every archive of the hostile corpus opened in the real editor: no crash, a refused archive
// is reported with the engine's reason, one that opens lists every record, and Extract All
// writes nothing outside the chosen folder and leaves the archive alone.

#include "EditorFixture.h"
#include "HostileCorpus.h"
#include "editor/Resource.h"
#include "engine/EntryNameRules.h"
#include "engine/OpenedArchive.h"

#include <gmock/gmock.h>

using ::testing::HasSubstr;

namespace {

class HostileEditorTest : public EditorTest, public ::testing::WithParamInterface<hostile::CorpusEntry> {};

TEST_P(HostileEditorTest, OpensWithoutACrashAndRefusesWithTheEnginesReason)
{
    const hostile::CorpusCase c = GetParam().make();
    // A device name the rule let through would reach a real port of the host under Wine.
    for (const std::string& device : c.deviceNames)
        ASSERT_FALSE(EntryNameRefusal(device.c_str()).empty()) << device;
    const std::string archive = PathIn("hostile.big");
    WriteWholeFile(archive, c.image);

    COpenedArchive expected;
    std::string reason;
    const bool opens = OpenArchiveForReading(archive, expected, reason);
    const int records = opens ? expected.index.count : 0;
    expected.mapping.Close();

    desktop::EditorProgram& app = LaunchOn(archive);
    if (!opens) {
        EXPECT_EQ(AnswerBox().text, "Cannot open " + archive + ":\n\n" + reason);
        EXPECT_EQ(app.Title(), "Tarnquil Editor");
    } else {
        EXPECT_EQ(app.List().Count(), records);
        if (records > 0) {
            const std::string out = PathIn("out");
            MakeFolders(out);
            app.CommandWithoutWaiting(ID_EXTRACT_ALL);
            desktop::ChooseFolderInBrowser(app.Process().Handle(), desktop::WaitForFolderBrowser(app.ProcessId()), out);
            EXPECT_THAT(AnswerBox(30000).text, HasSubstr("of " + std::to_string(records) + " entries"));
            app.WaitIdle();
        }
    }
    for (const std::string& path : c.mustNotExist)
        EXPECT_FALSE(FileExists(path)) << path;
    EXPECT_THAT(FilesIn(Dir()), ::testing::IsSubsetOf({"hostile.big", "out"}));
    EXPECT_EQ(ReadWholeFile(archive), c.image);
    CloseExpectingCleanExit();
    EXPECT_TRUE(CanOpenExclusivelyForWriting(archive)) << "the archive is still held";
}

INSTANTIATE_TEST_SUITE_P(Corpus, HostileEditorTest, ::testing::ValuesIn(hostile::HostileCorpus()),
                         [](const ::testing::TestParamInfo<hostile::CorpusEntry>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
