// create: what goes into the archive, in which order, under which names, and what is refused
// with nothing left behind.
#include "CliFixture.h"

#include "ArchiveReadBack.h"

#include "archive/ByteOrder.h"
#include "archive/IndexReader.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

using ::testing::HasSubstr;

namespace {

class CreateTest : public CliTest
{
protected:
    // Only the given names are in work/: no archive and no temporary file stayed behind.
    void ExpectWorkHoldsOnly(const std::vector<std::string>& names) { EXPECT_EQ(NamesIn(""), names); }
};

uint32_t LittleEndian32(const std::string& bytes, size_t at)
{
    auto b = [&](size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + i])); };
    return b(0) | (b(1) << 8) | (b(2) << 16) | (b(3) << 24);
}

uint32_t BigEndian32(const std::string& bytes, size_t at)
{
    return ReadBigEndian32(reinterpret_cast<const unsigned char*>(bytes.data()) + at);
}

TEST_F(CreateTest, FoldersAndFilesPackSortedByBytesWithBackslashNames)
{
    WriteFile("src/b.txt", "bee");
    WriteFile("src/A.txt", "upper a");
    WriteFile("src/sub/deep/x.bin", std::string("\0\x01\xFF", 3));
    WriteFile("src/sub/empty.dat", "");
#ifndef _WIN32
    // On Windows the bytes of such a name depend on the ANSI code page.
    WriteFile("src/\xE9t\xE9.txt", "high bytes sort last");
#endif
    WriteFile("other/single.dat", "one file by itself");

    const CliResult result = Run({"create", "out.hog", "src", "other/single.dat"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");

    const std::string image = ReadFile("out.hog");
    ArchiveIndex index;
    ASSERT_EQ(ReadArchiveIndex(reinterpret_cast<const unsigned char*>(image.data()), image.size(),
                               index, nullptr),
              IndexOutcome::Read);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"A.txt", "upper a"},
        {"b.txt", "bee"},
        {"single.dat", "one file by itself"},
        {"sub\\deep\\x.bin", std::string("\0\x01\xFF", 3)},
        {"sub\\empty.dat", ""},
#ifndef _WIN32
        {"\xE9t\xE9.txt", "high bytes sort last"},
#endif
    };
    ASSERT_EQ(index.count, static_cast<int32_t>(expected.size()));
    EXPECT_EQ(result.out, "out.hog: " + std::to_string(expected.size()) + " entries, " + std::to_string(image.size()) +
                              " bytes, BIGF\n");
    for (int32_t i = 0; i < index.count; ++i) {
        EXPECT_EQ(index.entries[i].name, expected[i].first);
        EXPECT_EQ(image.substr(index.entries[i].offset, index.entries[i].size), expected[i].second);
    }
    // Data follows the index and the 8-byte block, back to back, in index order.
    const uint32_t firstData = index.entries[0].offset;
    const size_t indexEnd = static_cast<size_t>(index.entries[index.count - 1].name - image.data()) +
                            std::strlen(index.entries[index.count - 1].name) + 1;
    EXPECT_EQ(firstData, indexEnd + 8);
    EXPECT_EQ(image.substr(indexEnd, 8), std::string("L225\0\0\0\0", 8));
    // The header words that other tools fill: the length little-endian, the first data
    // offset minus one big-endian.
    EXPECT_EQ(LittleEndian32(image, 4), image.size());
    EXPECT_EQ(BigEndian32(image, 12), firstData - 1);
    ExpectWorkHoldsOnly({"other", "out.hog", "src"});
    EXPECT_EQ(Run({"verify", "out.hog"}).status, 0);
}

// A mod folder as people keep one: what is not meant for the game is left out of folders by
// default, and said so; --exclude leaves out more, a given file as well.
TEST_F(CreateTest, ExclusionsLeaveOutWhatIsNotMeantForTheGame)
{
    WriteFile("mod/.git/HEAD", "ref");
    WriteFile("mod/.git/objects/ab", "blob");
    WriteFile("mod/THUMBS.DB", "thumbs");
    WriteFile("mod/Data/desktop.ini", "[.ShellClassInfo]\r\n");
    WriteFile("mod/Data/INI/GameData.ini", "Weapon\r\nEnd\r\n");
    WriteFile("mod/Data/INI/GameData.ini~", "old");
    WriteFile("mod/Art/a.tga", "tga");
    WriteFile("mod/Art/notes.txt", "notes");
    WriteFile("readme.txt", "readme");
    const struct
    {
        std::vector<std::string> options;
        std::vector<std::string> names;
        std::string note;  // on stderr
    } cases[] = {
        {{}, {"Art\\a.tga", "Art\\notes.txt", "Data\\INI\\GameData.ini"}, "left out 4 files and folders by default"},
                // The folder Data\INI is left out whole, its backup with it.
        {{"--exclude", "*.TXT", "--exclude", "data\\ini"}, {"Art\\a.tga"}, "left out 3 files and folders by default"},
        {{"--no-default-excludes", "--exclude", "*.txt"},
         {".git\\HEAD", ".git\\objects\\ab", "Art\\a.tga", "Data\\INI\\GameData.ini", "Data\\INI\\GameData.ini~",
          "Data\\desktop.ini", "THUMBS.DB"},
         ""},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"create", "new.big", "mod"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const CliResult result = Run(args);
        EXPECT_EQ(result.status, 0) << result.err;
        ArchiveImage image;
        std::string why;
        ASSERT_TRUE(ReadArchiveImage(ReadFile("new.big"), image, why)) << why;
        std::vector<std::string> names;
        for (const ArchiveImageEntry& entry : image.entries)
            names.push_back(entry.name);
        EXPECT_EQ(names, c.names) << c.options.size();
        if (c.note.empty())
            EXPECT_EQ(result.err, "");
        else
            EXPECT_THAT(result.err, HasSubstr(c.note + " (.git, Thumbs.db, desktop.ini, *~); "
                                              "--no-default-excludes keeps them"));
    }
    // A file given by name is kept unless --exclude names it.
    EXPECT_EQ(Run({"create", "one.big", "mod/THUMBS.DB", "readme.txt", "--exclude", "README.*"}).status, 0);
    ArchiveImage one;
    std::string why;
    ASSERT_TRUE(ReadArchiveImage(ReadFile("one.big"), one, why)) << why;
    ASSERT_EQ(one.entries.size(), 1u);
    EXPECT_EQ(one.entries[0].name, "THUMBS.DB");
}

TEST_F(CreateTest, BigfArchiveIsByteForByteTheOneAnotherToolWrote)
{
    const std::string dir = RealFixturesDir();
    if (dir.empty())
        GTEST_SKIP() << "archives written by other tools are not here: " << TARNQUIL_REAL_FIXTURES_DIR;
    WriteFile("src/a.txt", "This is sample A");
    WriteFile("src/c.txt", "This is sample C");
    ASSERT_EQ(Run({"create", "ours.hog", "src"}).status, 0);
    std::ifstream file(RealFixture("bigf-two-entries.big"), std::ios::binary);
    const std::string theirs((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(ReadFile("ours.hog"), theirs);
    // The same with the other signature and its block.
    ASSERT_EQ(Run({"create", "--format", "big4", "ours4.big", "src"}).status, 0);
    std::string big4 = theirs;
    big4.replace(0, 4, "BIG4");
    big4.replace(44, 4, "L253");
    EXPECT_EQ(ReadFile("ours4.big"), big4);
    EXPECT_THAT(Run({"info", "ours4.big"}).out, HasSubstr("format: BIG4\n"));
}

TEST_F(CreateTest, UnknownFormatIsBadUsage)
{
    WriteFile("src/a.txt", "a");
    const CliResult result = Run({"create", "--format", "big5", "out.hog", "src"});
    EXPECT_EQ(result.status, 2);
    EXPECT_THAT(result.err, HasSubstr("--format takes bigf or big4, not \"big5\""));
    ExpectWorkHoldsOnly({"src"});
}

TEST_F(CreateTest, EmptyFolderMakesAnArchiveWithNoEntries)
{
    MakeFolder("empty");
    ASSERT_EQ(Run({"create", "out.hog", "empty"}).status, 0);
    const std::string image = ReadFile("out.hog");
    EXPECT_EQ(image.size(), 24u);
    EXPECT_EQ(image.substr(0, 4), "BIGF");
    EXPECT_EQ(BigEndian32(image, 8), 0u);
    EXPECT_EQ(BigEndian32(image, 12), 23u);
}

#ifndef _WIN32
// Linux only: under Wine such a file cannot be made, and trying opens a device of the host.
TEST_F(CreateTest, NamesThatExtractWouldSkipAreRefusedAndNothingIsWritten)
{
    const char* refused[] = {"aux.c", "nul", "COM1.log"};
    for (const char* name : refused) {
        WriteFile(std::string("src/ok.txt"), "ok");
        WriteFile(std::string("src/deeper/") + name, "device-named");
        const CliResult result = Run({"create", "out.hog", "src"});
        EXPECT_EQ(result.status, 2) << name;
        EXPECT_THAT(result.err, HasSubstr("name \"deeper\\" + std::string(name) + "\" refused: device name"));
        EXPECT_THAT(result.err, HasSubstr("tarnquil-cli: create: out.hog: not written"));
        ExpectWorkHoldsOnly({"src"});
        RemoveFolder("src");
    }
}

TEST_F(CreateTest, BackslashInALinuxFileNameIsRefusedSinceItWouldSplitTheName)
{
    WriteFile("src/a\\b.txt", "one file on Linux, two names in an archive");
    const CliResult result = Run({"create", "out.hog", "src"});
    EXPECT_EQ(result.status, 2);
    EXPECT_THAT(result.err, HasSubstr("'\\' in a file name"));
    ExpectWorkHoldsOnly({"src"});
}
#endif

TEST_F(CreateTest, SameNameFromTwoSourcesIsRefused)
{
    WriteFile("one/x.txt", "from one");
    WriteFile("two/x.txt", "from two");
    const CliResult result = Run({"create", "out.hog", "one", "two"});
    EXPECT_EQ(result.status, 2);
    EXPECT_THAT(result.err, HasSubstr("name \"x.txt\" twice"));
    ExpectWorkHoldsOnly({"one", "two"});
}

TEST_F(CreateTest, TheArchiveIsNeverPackedIntoItself)
{
    WriteFile("src/a.txt", "a");
    ASSERT_EQ(Run({"create", "src/self.hog", "src"}).status, 0);
    WriteFile("src/b.txt", "b");
    // Second run: the archive from the first one now lies inside the folder being packed.
    const CliResult again = Run({"create", "src/self.hog", "src"});
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(Run({"list", "src/self.hog"}).out, "         1         52          - a.txt\n         1         53          - b.txt\n");
    EXPECT_EQ(NamesIn("src"), (std::vector<std::string>{"a.txt", "b.txt", "self.hog"}));
    const CliResult named = Run({"create", "src/self.hog", "src/self.hog"});
    EXPECT_EQ(named.status, 2);
    EXPECT_THAT(named.err, HasSubstr("is the archive being written"));
}

TEST_F(CreateTest, AnExistingArchiveIsReplacedWhole)
{
    WriteFile("out.hog", "BIG4" + std::string(100000, 'x'));
    WriteFile("src/a.txt", "a");
    ASSERT_EQ(Run({"create", "out.hog", "src"}).status, 0);
    EXPECT_EQ(ReadFile("out.hog").size(), 16u + 9 + 5 + 8 + 1);
    ExpectWorkHoldsOnly({"out.hog", "src"});
}

// A file that is no archive (notes, a text file typed as the target by mistake) is left alone
// unless --overwrite says to replace it, as extract leaves existing files.
TEST_F(CreateTest, AnExistingFileThatIsNoArchiveIsReplacedOnlyWithOverwrite)
{
    WriteFile("src/a.txt", "a");
    for (const std::string& old : {std::string("my notes\r\n"), std::string(), std::string("BIG")}) {
        WriteFile("notes.big", old);
        CliResult result = Run({"create", "notes.big", "src"});
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.err, "tarnquil-cli: create: notes.big: exists and is no archive; not written "
                              "(--overwrite replaces it)\n");
        EXPECT_EQ(ReadFile("notes.big"), old);
        ExpectWorkHoldsOnly({"notes.big", "src"});
        result = Run({"create", "--overwrite", "notes.big", "src"});
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(ReadFile("notes.big").substr(0, 4), "BIGF");
    }
}

TEST_F(CreateTest, AnArchiveThatWouldReachFourGibIsRefusedAndNothingIsLeft)
{
    // Sparse: the refusal comes before any byte of it is read.
    WriteFile("src/small.txt", "small");
    WriteFile("src/big.bin", "");
    std::filesystem::resize_file(Work("src/big.bin"), 0xFFFFFFFFull - 40);
    WriteFile("out.hog", "BIGF, the old archive, stays");

    const CliResult result = Run({"create", "out.hog", "src"});
    EXPECT_EQ(result.status, 2);
    EXPECT_THAT(result.err, HasSubstr("archives stop short of 4 GiB"));
    EXPECT_EQ(ReadFile("out.hog"), "BIGF, the old archive, stays");
    ExpectWorkHoldsOnly({"out.hog", "src"});
}

TEST_F(CreateTest, MissingSourceIsStatusTwo)
{
    const CliResult result = Run({"create", "out.hog", "nothing-here"});
    EXPECT_EQ(result.status, 2);
    EXPECT_THAT(result.err, HasSubstr("nothing-here: no such file or folder"));
    ExpectWorkHoldsOnly({});
}

}  // namespace
