// The typical run, start to end, through the real choosers: browse for the archive, open it,
// select all, browse for the output folder, extract, compare every byte, close.
#include "E2eFixture.h"

using namespace tarnquil_ui;

namespace {

// Drives one whole extraction and compares the files written with the strings the archive was
// built from; a single list of entries supplies both. The larger entries are filled from a 32-bit
// generator that wraps on overflow and gives its top byte each time, so the same seed repeats the
// same data and shifted or misplaced blocks would show.
std::string PseudoRandomBytes(size_t size, uint32_t seed)
{
    std::string bytes(size, '\0');
    for (char& byte : bytes) {
        seed = seed * 1664525u + 1013904223u;
        byte = static_cast<char>(seed >> 24);
    }
    return bytes;
}

class TypicalRunTest : public TarnquilTest {};

}  // namespace

TEST_F(TypicalRunTest, BrowseOpenSelectAllBrowseExtractWritesEveryEntryByteForByte)
{
    // The last entry states its length because it starts with zero bytes; 14 counts its 13
    // characters and the literal's closing zero.
    const std::vector<std::pair<std::string, std::string>> entries = {
        {"readme.txt", "Read me first.\r\nSecond line\n"},
        {"textures\\grass.tga", PseudoRandomBytes(70000, 1)},
        {"empty.dat", ""},
        {"sounds\\step.wav", PseudoRandomBytes(4099, 2)},
        {"level1.map", std::string("\0\0\x1A\xFF binary\r\n", 14)},
    };
    ArchiveBuilder archive;
    for (const auto& entry : entries)
        archive.Add(entry.first, entry.second);
    const std::string archivePath = WriteArchive(archive, "game data.hog");
    const std::string out = MakeFolder("extracted files");
    // The entries' subfolders are made beforehand, so the result does not depend on the program
    // creating them.
    MakeFolder("extracted files\\textures");
    MakeFolder("extracted files\\sounds");

    Launch();
    App().BrowseArchive(archivePath);
    ASSERT_EQ(App().ArchivePath(), archivePath);
    ExpectArchiveButtons(false);

    App().Press(kOpenArchive);
    ASSERT_EQ(App().Status(), "Files: 5");
    ASSERT_EQ(App().List().Rows(), RowsOf(archive));
    ExpectArchiveButtons(true);

    App().SelectAll();
    EXPECT_EQ(App().List().SelectedRows(), (std::vector<int>{0, 1, 2, 3, 4}));

    App().BrowseOutputDir(out);
    ASSERT_EQ(App().OutputDir(), out);

    App().Extract();
    EXPECT_EQ(App().Status(), "Extraction Done!");
    for (const auto& entry : entries)
        EXPECT_EQ(ReadWholeFile(out + "\\" + entry.first), entry.second) << entry.first;

    App().PressCloseBox();
    App().WaitForExit();
    EXPECT_TRUE(CanWriteAndDelete(archivePath));
}
