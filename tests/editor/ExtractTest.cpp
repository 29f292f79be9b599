// Extract writes the selection, the tree's folder or everything below a chosen folder, with
// its folders, as the engine's extract writes them; compressed entries are unpacked unless
// the setting is off.

#include "EditorFixture.h"
#include "archive/RefPackEncoder.h"
#include "editor/Resource.h"

#include <gmock/gmock.h>

using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

class ExtractTest : public EditorTest {
protected:
    std::string PackedText() const
    {
        std::string text;
        for (int i = 0; i < 200; ++i)
            text += "packed line " + std::to_string(i % 5) + "\n";
        return text;
    }
    ArchiveBuilder ArchiveWithPackedEntry() const
    {
        const std::string text = PackedText();
        const std::vector<uint8_t> stream = EncodeRefPack(reinterpret_cast<const uint8_t*>(text.data()), text.size());
        ArchiveBuilder archive = SampleArchive();
        archive.Add("data\\ini\\packed.txt", std::string(stream.begin(), stream.end()));
        return archive;
    }
    // Runs an extract command into `folder` through the folder browser; returns the summary.
    std::string ExtractTo(UINT command, const std::string& folder)
    {
        MakeFolders(folder);
        App().CommandWithoutWaiting(command);
        desktop::ChooseFolderInBrowser(App().Process().Handle(), desktop::WaitForFolderBrowser(App().ProcessId()),
                                       folder);
        const std::string summary = AnswerBox().text;
        App().WaitIdle();
        return summary;
    }
};

TEST_F(ExtractTest, AllEntriesGoBelowTheFolderWithTheirFoldersAndUnpacked)
{
    desktop::EditorProgram& app = LaunchOn(WriteArchive(ArchiveWithPackedEntry()));
    // The list is shown first; which entries are compressed follows a moment later.
    desktop::WaitUntil([&] { return app.List().Text(3, 3) == "Yes"; }, desktop::kDefaultTimeoutMs,
                       "the Compressed column of the packed entry");
    EXPECT_EQ(app.List().Text(3, 1), std::to_string(PackedText().size()).insert(1, ","));
    const std::string out = PathIn("out");
    EXPECT_THAT(ExtractTo(ID_EXTRACT_ALL, out), HasSubstr("Extracted 5 of 5 entries"));
    EXPECT_THAT(FilesIn(out), ElementsAre("data", "readme.txt"));
    EXPECT_THAT(FilesIn(out + "\\data\\art"), ElementsAre("a.tga", "b.tga"));
    EXPECT_EQ(ReadWholeFile(out + "\\data\\ini\\packed.txt"), PackedText());
    EXPECT_EQ(ReadWholeFile(out + "\\data\\art\\a.tga"), std::string(1000, 'A'));
}

TEST_F(ExtractTest, TheSelectionOrTheTreesFolderAloneAndPackedWhenTheSettingIsOff)
{
    const ArchiveBuilder archive = ArchiveWithPackedEntry();
    desktop::EditorProgram& app = LaunchOn(WriteArchive(archive));
    app.SelectNames({"readme.txt"});
    const std::string chosen = PathIn("chosen");
    EXPECT_THAT(ExtractTo(ID_EXTRACT_SELECTED, chosen), HasSubstr("Extracted 1 of 1 entries"));
    EXPECT_THAT(FilesIn(chosen), ElementsAre("readme.txt"));

    app.Command(ID_EXTRACT_UNPACK);
    app.SelectFolder("data\\ini");
    const std::string folder = PathIn("folder");
    EXPECT_THAT(ExtractTo(ID_EXTRACT_FOLDER, folder), HasSubstr("Extracted 2 of 2 entries"));
    EXPECT_THAT(FilesIn(folder + "\\data\\ini"), ElementsAre("game.ini", "packed.txt"));
    EXPECT_EQ(ReadWholeFile(folder + "\\data\\ini\\packed.txt"), archive.EntryData(4));
    app.Command(ID_EXTRACT_UNPACK);  // the setting is kept between runs: back to its default
}

}  // namespace
