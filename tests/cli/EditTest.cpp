// add, delete and rename: what the edited archive holds and in which order, what it keeps of
// the old one (signature, block, untouched bytes), and the refusals that leave it unchanged.
#include "CliFixture.h"

#include "ArchiveReadBack.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>

using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

struct ReadBack
{
    std::string signature;
    Entries entries;        // name and data bytes, in index order
    std::string block;      // bytes between the index and the first entry's data
    bool wordsAsCreate = false;  // file size at 4 (little-endian), first data - 1 at 12
};

class EditTest : public CliTest
{
protected:
    // The archive as the tests' own reader reads it.
    ReadBack Read(const std::string& relative = "test.hog") const
    {
        const std::string image = ReadFile(relative);
        ArchiveImage parsed;
        std::string why;
        ReadBack back;
        EXPECT_TRUE(ReadArchiveImage(image, parsed, why)) << relative << ": " << why;
        back.signature = parsed.signature;
        for (const ArchiveImageEntry& entry : parsed.entries)
            back.entries.emplace_back(entry.name, entry.stored);
        const size_t firstData = parsed.entries.empty() ? image.size() : parsed.entries[0].offset;
        if (firstData >= parsed.indexEnd)
            back.block = image.substr(parsed.indexEnd, firstData - parsed.indexEnd);
        back.wordsAsCreate = parsed.lengthWord == image.size() && parsed.firstDataWord + 1 == firstData;
        return back;
    }

    // Runs a command that must fail and checks that the archive kept every byte and that
    // nothing else was left in work/.
    void ExpectRefusedAndUnchanged(const std::vector<std::string>& args, const std::string& reason)
    {
        const std::string before = ReadFile("test.hog");
        const std::vector<std::string> names = NamesIn("");
        const CliResult result = Run(args);
        EXPECT_EQ(result.status, 2) << args[0] << " " << reason;
        EXPECT_THAT(result.err, HasSubstr(reason)) << args[0];
        EXPECT_EQ(ReadFile("test.hog"), before) << reason;
        EXPECT_EQ(NamesIn(""), names) << reason;
    }
};

// A sorted "BIGF" archive with the block other tools write, and an unsorted "BIG4" one with
// '/' in its names and a block of its own.
ArchiveBuilder SortedBigf()
{
    ArchiveBuilder archive;
    archive.Add("a.txt", "alpha").Add("c\\d.txt", "old d").Add("e.txt", "echo");
    archive.Gap(std::string("L225\0\0\0\0", 8));
    return archive;
}

ArchiveBuilder UnsortedBig4()
{
    ArchiveBuilder archive;
    archive.Signature("BIG4").Add("z.txt", "zulu").Add("c/d.txt", "old d").Add("a.txt", "alpha");
    archive.Gap(std::string("L253\x15\x05\0\0\0", 9));
    return archive;
}

TEST_F(EditTest, AddReplacesInPlaceAndPutsNewNamesWhereTheArchiveOrderSays)
{
    const struct
    {
        const char* label;
        ArchiveBuilder archive;
        Entries expected;
    } cases[] = {
        {"sorted BIGF", SortedBigf(),
         {{"a.txt", "alpha"}, {"b.txt", "new b"}, {"c\\d.txt", "new d"}, {"e.txt", "echo"},
          {"sub\\f.txt", "new f"}}},
        // Its names use '/': the new one takes it too.
        {"unsorted BIG4", UnsortedBig4(),
         {{"z.txt", "zulu"}, {"c/d.txt", "new d"}, {"a.txt", "alpha"}, {"b.txt", "new b"},
          {"sub/f.txt", "new f"}}},
    };
    // In place, the block follows the grown index and unused space may follow it; written
    // anew, the data follows the block.
    for (const auto& c : cases) {
        for (const bool rewrite : {false, true}) {
            const std::string label = std::string(c.label) + (rewrite ? ", --rewrite" : ", in place");
            WriteArchive(c.archive);
            WriteFile("in/b.txt", "new b");
            WriteFile("in/sub/f.txt", "new f");
            WriteFile("d.txt", "new d");
            const ReadBack before = Read();
            std::vector<std::string> how;
            if (rewrite)
                how.push_back("--rewrite");

            // '\' against '/' is one name: the stored one stays.
            std::vector<std::string> replace = {"add", "test.hog", "d.txt", "--as", "c\\d.txt"};
            replace.insert(replace.end(), how.begin(), how.end());
            const CliResult replaced = Run(replace);
            EXPECT_EQ(replaced.status, 0) << label << replaced.err;
            EXPECT_EQ(replaced.out, "test.hog: 1 replaced, 3 entries\n") << label;
            std::vector<std::string> add = {"add", "test.hog", "in"};
            add.insert(add.end(), how.begin(), how.end());
            const CliResult added = Run(add);
            EXPECT_EQ(added.status, 0) << label << added.err;
            EXPECT_EQ(added.out, "test.hog: 2 added, 5 entries\n") << label;

            const ReadBack after = Read();
            EXPECT_EQ(after.entries, c.expected) << label;
            EXPECT_EQ(after.signature, before.signature) << label;
            if (rewrite)
                EXPECT_EQ(after.block, before.block) << label;
            else
                EXPECT_THAT(after.block, StartsWith(before.block)) << label;
            EXPECT_TRUE(after.wordsAsCreate) << label;
            EXPECT_EQ(NamesIn(""), (std::vector<std::string>{"d.txt", "in", "test.hog"})) << label;
            EXPECT_EQ(Run({"verify", "test.hog"}).status, 0) << label;
            RemoveFolder("in");
        }
    }
}

TEST_F(EditTest, AddWithPrefixStoresEveryNameBelowIt)
{
    WriteArchive(SortedBigf());
    WriteFile("one.txt", "1");
    WriteFile("tree/two.txt", "2");
    ASSERT_EQ(Run({"add", "test.hog", "one.txt", "tree", "--prefix", "zz/"}).status, 0);
    const Entries entries = Read().entries;
    ASSERT_EQ(entries.size(), 5u);
    EXPECT_EQ(entries[3], (std::pair<std::string, std::string>{"zz\\one.txt", "1"}));
    EXPECT_EQ(entries[4], (std::pair<std::string, std::string>{"zz\\two.txt", "2"}));
}

// A file keeps its path as given, as tar and zip store it; -C reads the paths below a folder;
// a path that leaves the folder it is given from keeps only its own name, and says so.
TEST_F(EditTest, AddStoresAFileUnderItsPathAsGiven)
{
    WriteFile("mod/Data/INI/GameData.ini", "Weapon\r\nEnd\r\n");
    WriteFile("mod/Art/Textures/a.tga", "tga");
    WriteFile("loose.txt", "loose");
    WriteFile("elsewhere/outside.txt", "out");
    const std::string outside = Work("elsewhere/outside.txt");  // absolute
    const struct
    {
        std::vector<std::string> args;
        std::vector<std::string> names;  // of the new archive's entries, in index order
        std::string note;
    } cases[] = {
        {{"mod/Data/INI/GameData.ini"}, {"mod\\Data\\INI\\GameData.ini"}, ""},
        {{"./mod//Data/./INI/GameData.ini", "loose.txt"}, {"loose.txt", "mod\\Data\\INI\\GameData.ini"}, ""},
        {{"-C", "mod", "Data/INI/GameData.ini", "Art/Textures/a.tga"},
         {"Art\\Textures\\a.tga", "Data\\INI\\GameData.ini"}, ""},
        {{"--directory=mod", "Data/INI/GameData.ini", "--prefix", "zz"}, {"zz\\Data\\INI\\GameData.ini"}, ""},
        // A folder adds what is below it, named relative to it, with -C too.
        {{"-C", "mod", "Data"}, {"INI\\GameData.ini"}, ""},
        {{"mod/Data/../Art/Textures/a.tga"}, {"a.tga"},
         "mod/Data/../Art/Textures/a.tga: stored as \"a.tga\", its own name"},
        {{outside}, {"outside.txt"}, outside + ": stored as \"outside.txt\", its own name"},
    };
    for (const auto& c : cases) {
        WriteArchive(ArchiveBuilder());
        std::vector<std::string> args = {"add", "test.hog"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const CliResult result = Run(args);
        EXPECT_EQ(result.status, 0) << c.args.back() << ": " << result.err;
        std::vector<std::string> names;
        for (const auto& entry : Read().entries)
            names.push_back(entry.first);
        EXPECT_EQ(names, c.names) << c.args.back();
        if (c.note.empty())
            EXPECT_EQ(result.err, "") << c.args.back();
        else
            EXPECT_THAT(result.err, HasSubstr(c.note)) << c.args.back();
    }
    EXPECT_EQ(Read().entries, (Entries{{"outside.txt", "out"}}));
}

// -q: the edits and create print no summary; the archive is what the edit makes it.
TEST_F(EditTest, QuietEditsPrintNothingAndStillEdit)
{
    WriteFile("src/a.txt", "a");
    WriteFile("b.txt", "b");
    const std::vector<std::vector<std::string>> commands = {
        {"create", "-q", "test.hog", "src"},
        {"add", "-q", "test.hog", "b.txt"},
        {"rename", "--quiet", "test.hog", "a.txt", "c.txt"},
        {"delete", "-q", "test.hog", "B.TXT"},
    };
    for (const std::vector<std::string>& command : commands) {
        const CliResult result = Run(command);
        EXPECT_EQ(result.status, 0) << command[0] << ": " << result.err;
        EXPECT_EQ(result.out + result.err, "") << command[0];
    }
    EXPECT_EQ(Read().entries, (Entries{{"c.txt", "a"}}));
}

TEST_F(EditTest, DeleteRemovesWhatThePatternsMatchAndKeepsTheRestInOrder)
{
    WriteArchive(UnsortedBig4());
    const CliResult result = Run({"delete", "test.hog", "c\\*", "z.*"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "test.hog: 2 deleted, 1 entry\n");
    const ReadBack after = Read();
    EXPECT_EQ(after.entries, (Entries{{"a.txt", "alpha"}}));
    EXPECT_EQ(after.signature, "BIG4");
    // In place, two thirds of the data and a part of the index would lie unused: written anew.
    EXPECT_EQ(after.block, std::string("L253\x15\x05\0\0\0", 9));
    EXPECT_THAT(Run({"info", "test.hog"}).out, HasSubstr("unused: 0 bytes"));

    // A pattern that matches nothing is reported; the others still do their work.
    WriteArchive(UnsortedBig4());
    const CliResult partly = Run({"delete", "test.hog", "*.wav", "a.txt"});
    EXPECT_EQ(partly.status, 1);
    EXPECT_THAT(partly.err, HasSubstr("no entry matches \"*.wav\""));
    EXPECT_EQ(Read().entries, (Entries{{"z.txt", "zulu"}, {"c/d.txt", "old d"}}));

    // Nothing matched at all: the archive is not rewritten.
    const std::string before = ReadFile("test.hog");
    const CliResult none = Run({"delete", "test.hog", "*.wav"});
    EXPECT_EQ(none.status, 1);
    EXPECT_THAT(none.err, HasSubstr("nothing to delete; not changed"));
    EXPECT_EQ(ReadFile("test.hog"), before);

    // Every entry may go: an empty archive of the same format is left.
    ASSERT_EQ(Run({"delete", "test.hog", "*"}).status, 0);
    EXPECT_EQ(Read().entries, Entries{});
    EXPECT_EQ(Read().signature, "BIG4");
}

TEST_F(EditTest, RenameMovesTheEntryInASortedArchiveAndKeepsItsPlaceOtherwise)
{
    WriteArchive(SortedBigf());
    const CliResult sorted = Run({"rename", "test.hog", "a.txt", "x/a.txt"});
    EXPECT_EQ(sorted.status, 0) << sorted.err;
    EXPECT_EQ(sorted.out, "test.hog: 1 renamed, 3 entries\n");
    // Stored with the archive's separator, '\\', as typed with either.
    EXPECT_EQ(Read().entries, (Entries{{"c\\d.txt", "old d"}, {"e.txt", "echo"}, {"x\\a.txt", "alpha"}}));

    WriteArchive(UnsortedBig4());
    ASSERT_EQ(Run({"rename", "test.hog", "c\\d.txt", "b.txt"}).status, 0);
    EXPECT_EQ(Read().entries, (Entries{{"z.txt", "zulu"}, {"b.txt", "old d"}, {"a.txt", "alpha"}}));
}

TEST_F(EditTest, RefusalsLeaveTheArchiveAsItWasAndNothingBehind)
{
    WriteArchive(UnsortedBig4());
    WriteFile("x.txt", "x");
    WriteFile("dir/x.txt", "x again");
    const struct
    {
        std::vector<std::string> args;
        const char* reason;
    } cases[] = {
        {{"add", "test.hog", "x.txt", "--as", "..\\x.txt"}, "refused: two-dot component"},
        {{"add", "test.hog", "x.txt", "--as", "sub/aux.txt"}, "refused: device name"},
        {{"add", "test.hog", "missing.txt"}, "missing.txt: no such file or folder"},
        {{"add", "test.hog", "dir", "--as", "d.txt"}, "only a file takes a name of its own"},
        {{"add", "test.hog", "x.txt", "dir"}, "name \"x.txt\" twice"},
        {{"add", "test.hog", "test.hog"}, "is the archive being written"},
        {{"rename", "test.hog", "nothing.txt", "b.txt"}, "no entry named \"nothing.txt\""},
        {{"rename", "test.hog", "a.txt", "c\\d.txt"}, "\"c/d.txt\" is the name of entry 1"},
        {{"rename", "test.hog", "a.txt", "C:a.txt"}, "refused: drive-letter name"},
    };
    for (const auto& c : cases)
        ExpectRefusedAndUnchanged(c.args, c.reason);

    ArchiveBuilder twice;
    twice.Add("a.txt", "1").Add("a/b", "2").Add("a\\b", "3");
    WriteArchive(twice);
    ExpectRefusedAndUnchanged({"rename", "test.hog", "a/b", "c"}, "2 entries named \"a/b\"");

    // Data outside the file cannot be copied into the new archive.
    ArchiveBuilder broken;
    broken.Add("a.txt", "1").Add("b.txt", "2").Offset(1, 0x7FFF0000);
    WriteArchive(broken);
    ExpectRefusedAndUnchanged({"delete", "test.hog", "a.txt"}, "entry 1: data at offset 2147418112");

    WriteFile("test.hog", "not an archive");
    ExpectRefusedAndUnchanged({"add", "test.hog", "x.txt"}, "not a BIGF or BIG4 archive");
}

#ifndef _WIN32
TEST_F(EditTest, TheEditedArchiveKeepsThePermissionsOfTheOldOne)
{
    WriteArchive(SortedBigf());
    namespace fs = std::filesystem;
    fs::permissions(Work("test.hog"), fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_EQ(Run({"delete", "test.hog", "a.txt"}).status, 0);
    EXPECT_EQ(fs::status(Work("test.hog")).permissions(), fs::perms::owner_read | fs::perms::owner_write);
}
#endif

TEST_F(EditTest, AnEditThatWouldReachFourGibIsRefused)
{
    WriteArchive(SortedBigf());
    // Sparse: the refusal comes before any byte of it is read.
    WriteFile("big.bin", "");
    std::filesystem::resize_file(Work("big.bin"), 0xFFFFFFFFull - 60);
    ExpectRefusedAndUnchanged({"add", "test.hog", "big.bin"}, "archives stop short of 4 GiB");
}

TEST_F(EditTest, RealBig4ArchiveTakesAReplacementAndKeepsItsFormatAndBlock)
{
    if (RealFixturesDir().empty())
        GTEST_SKIP() << "archives written by other tools are not here: " << TARNQUIL_REAL_FIXTURES_DIR;
    std::ifstream file(RealFixture("big4-forward-slash.big"), std::ios::binary);
    WriteFile("test.hog", std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()));
    WriteFile("new.ini", "[new]\n");

    const CliResult result = Run({"add", "test.hog", "new.ini", "--as", "data\\test.ini"});
    ASSERT_EQ(result.status, 0) << result.err;
    const ReadBack after = Read();
    EXPECT_EQ(after.signature, "BIG4");
    EXPECT_THAT(after.block, StartsWith(std::string("L253\x15\x05\0\0\0", 9)));
    EXPECT_EQ(after.entries, (Entries{{"art/image.txt", "blablba"}, {"data/test.ini", "[new]\n"}}));
    EXPECT_TRUE(after.wordsAsCreate);
}

// An archive as edits in place leave it (unused space after its block and between its data,
// data out of index order, bytes after the last entry) comes out of compact with the same
// entries in the same order, their data back to back after the block, and nothing else.
TEST_F(EditTest, CompactKeepsEveryEntryAndDropsEveryUnusedByte)
{
    const std::string block("L253\x15\x05\0\0", 8);
    ArchiveBuilder archive;
    archive.Signature("BIG4")
        .Add("data\\a.ini", "[a]\r\nx=1\r\n")
        .Add("art\\b.tga", GeneratedBytes(3000, 1))
        .Add("c.wav", GeneratedBytes(500, 2))
        .Add("empty.txt", "")
        .Gap(block + std::string(200, '\0'))
        .Trailing(std::string(700, 'z'));
    // c.wav after the trailing bytes, as an edit in place moves data; its old place unused.
    std::string image = archive.String();
    const size_t moved = image.size();
    image += GeneratedBytes(500, 2);
    ArchiveBuilder rewritten = archive;
    rewritten.Offset(2, static_cast<uint32_t>(moved));
    image.replace(0, archive.DataOffset(0), rewritten.String().substr(0, archive.DataOffset(0)));
    WriteFile("test.hog", image);

    const CliResult result = Run({"compact", "test.hog"});
    ASSERT_EQ(result.status, 0) << result.err;
    const ReadBack after = Read();
    EXPECT_EQ(after.signature, "BIG4");
    const Entries wanted{{"data\\a.ini", "[a]\r\nx=1\r\n"},
                         {"art\\b.tga", GeneratedBytes(3000, 1)},
                         {"c.wav", GeneratedBytes(500, 2)},
                         {"empty.txt", ""}};
    EXPECT_EQ(after.entries, wanted);
    EXPECT_TRUE(after.wordsAsCreate);
    size_t data = 0;
    for (const auto& entry : wanted)
        data += entry.second.size();
    const std::string compacted = ReadFile("test.hog");
    const size_t index = archive.IndexEnd();
    EXPECT_EQ(compacted.size(), index + after.block.size() + data) << "unused bytes left";
    // The block as other tools end theirs, with four 0 bytes at most: the zeros after them go.
    EXPECT_EQ(after.block, std::string("L253\x15\x05\0\0\0\0", 10));
    EXPECT_EQ(result.out, "test.hog: " + std::to_string(image.size() - compacted.size()) +
                              " unused bytes removed, 4 entries\n");
}

}  // namespace
