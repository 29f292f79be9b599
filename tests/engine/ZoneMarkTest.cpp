// The mark Windows gives a downloaded file (its Zone.Identifier stream) goes with every file
// extracted from a marked archive, and an archive without one makes no file beyond the
// entries'.
//
// Wine keeps no named streams: it stores "test.big:Zone.Identifier" as a file of that very
// name beside the archive, and opens it again by that name. The program reads and writes the
// mark through the same names on Windows and under Wine, so the copy is checked here through
// those names (on Windows they are real streams); that no stray file appears is checked where
// the archive has no mark, which is what Wine's folders always hold.

#include "EngineFixture.h"

#include "engine/ExtractEntries.h"

#include <gmock/gmock.h>

namespace {

class ZoneMarkTest : public EngineTest
{
protected:
    ArchiveBuilder Sample() const
    {
        ArchiveBuilder archive;
        archive.Add("readme.txt", "hello").Add("data\\game.ini", "[game]\nlevel=1\n").Add("empty.bin", "");
        return archive;
    }
    // Extracts every entry of the archive at `path` below `folder`; each must be written.
    void ExtractAll(const std::string& path, const std::string& folder)
    {
        COpenedArchive archive;
        OpenArchive(path, archive);
        std::vector<int32_t> all;
        for (int32_t i = 0; i < archive.index.count; ++i)
            all.push_back(i);
        ExtractOptions options;
        options.folder = Path(folder);
        RecordingCallback callback;
        const ExtractResult result = ExtractEntries(path, archive, all, options, callback);
        EXPECT_EQ(result.status, OperationStatus::Done) << result.problem;
        EXPECT_EQ(result.failures, 0);
    }
};

TEST_F(ZoneMarkTest, AnArchiveWithoutAMarkGivesTheEntriesFilesAndNothingElse)
{
    const std::string path = WriteArchive(Sample());
    ExtractAll(path, "out");
    const std::map<std::string, std::string> expected = {
        {"readme.txt", "hello"}, {"data/game.ini", "[game]\nlevel=1\n"}, {"empty.bin", ""}};
    EXPECT_EQ(FilesBelow("out"), expected);
    EXPECT_THAT(NamesIn(), ::testing::ElementsAre("out", "test.big"));
}

#ifdef _WIN32
TEST_F(ZoneMarkTest, EveryFileFromAMarkedArchiveCarriesTheSameMark)
{
    const std::string mark = "[ZoneTransfer]\r\nZoneId=3\r\nReferrerUrl=http://example.test/\r\n"
                             "HostUrl=http://example.test/mods/test.big\r\n";
    WriteArchive(Sample());
    WriteFile("test.big:Zone.Identifier", mark);
    ExtractAll(Path("test.big"), "out");
    for (const char* file : {"out/readme.txt", "out/data/game.ini", "out/empty.bin"}) {
        EXPECT_EQ(ReadFile(std::string(file) + ":Zone.Identifier"), mark) << file;
    }
    EXPECT_EQ(ReadFile("out/readme.txt"), "hello") << "the file's own bytes are left as they are";
}
#endif

}  // namespace
