// list: the index line by line and as JSON, and what it says about files it cannot read.
#include "CliFixture.h"

#include <algorithm>
#include <cstdio>

using ::testing::HasSubstr;

namespace {

// Checks the list subcommand byte for byte: each test builds an archive, writes it as test.hog,
// runs the command and compares status, standard output and standard error. Expected offsets are
// asked of the same ArchiveBuilder that produced the file, so they follow its layout. Status 0
// means that each entry lies inside the file, 1 that the index was read but some data lies
// outside, and 2 that there is no index to list.
class ListTest : public CliTest {};

// Size, offset and unpacked size ("-": stored plain) right-aligned in ten columns each, then
// the name.
std::string Line(size_t size, size_t offset, const std::string& name)
{
    // Three columns of ten with a space after each come to 33 characters, so 48 is enough while
    // size and offset have at most ten digits. The name is appended outside the buffer and may be
    // of any length.
    char numbers[48];
    std::snprintf(numbers, sizeof numbers, "%10zu %10zu          - ", size, offset);
    return numbers + name + "\n";
}

TEST_F(ListTest, OneLineOfSizeOffsetAndNamePerEntryInIndexOrder)
{
    ArchiveBuilder archive;
    // The names go out in index order, not sorted, and the text form passes the byte E9 through
    // unchanged.
    archive.Add("zebra.txt", "stripes").Add("textures\\grass.tga", std::string(70000, 'g'))
        .Add("empty.dat").Add("caf\xE9.txt", "x");
    archive.Offset(2, 4000000000u);  // listed as stored, whether it fits or not
    WriteArchive(archive);

    // Every entry listed, and the one whose data lies outside the file counted on stderr.
    const CliResult result = Run({"list", "test.hog"});
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_EQ(result.err, "tarnquil-cli: list: test.hog: 1 of 4 entries lie outside the file (" +
                              std::to_string(archive.String().size()) +
                              " bytes): it is cut short or damaged; verify names them\n");
    // The third line is spelled out, which pins the spacing without the help of Line. An offset of
    // ten digits fills its column exactly. The entry has no data, yet its offset alone puts it
    // outside the file.
    const std::string expected = Line(7, archive.DataOffset(0), "zebra.txt") +
                                 Line(70000, archive.DataOffset(1), "textures\\grass.tga") +
                                 "         0 4000000000          - empty.dat\n" +
                                 Line(1, archive.DataOffset(3), "caf\xE9.txt");
    EXPECT_EQ(result.out, expected);
}

TEST_F(ListTest, EmptyArchiveListsNothing)
{
    WriteArchive(ArchiveBuilder());
    const CliResult result = Run({"list", "test.hog"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "");
    // JSON still describes an archive without entries, with the empty array on the same line.
    EXPECT_EQ(Run({"list", "--json", "test.hog"}).out,
              "{\"archive\": \"test.hog\", \"format\": \"BIGF\", \"count\": 0, \"entries\": []}\n");
}

TEST_F(ListTest, JsonKeepsEveryNameExactAndMarksNamesThatAreNotUtf8)
{
    ArchiveBuilder archive;
    archive.Add("a\\b \"q\".txt", "abc").Add("caf\xE9", "").Add("\xC3\xA9t\xC3\xA9", "12").Add("tab\there");
    WriteArchive(archive);

    const CliResult result = Run({"list", "--json", "test.hog"});
    ASSERT_EQ(result.status, 0) << result.err;
    // For data stored plain the unpacked size is the stored size, so one number serves for both.
    const auto plain = [](int size) {
        return ", \"compressed\": false, \"unpacked_size\": " + std::to_string(size);
    };
    const std::string o0 = std::to_string(archive.DataOffset(0));
    const std::string o1 = std::to_string(archive.DataOffset(1));
    const std::string o2 = std::to_string(archive.DataOffset(2));
    const std::string o3 = std::to_string(archive.DataOffset(3));
    EXPECT_EQ(result.out,
              "{\"archive\": \"test.hog\", \"format\": \"BIGF\", \"count\": 4, \"entries\": [\n"
              "  {\"index\": 0, \"name\": \"a\\\\b \\\"q\\\".txt\", \"size\": 3, \"offset\": " + o0 + plain(3) + "},\n"
              "  {\"index\": 1, \"name\": \"caf\xC3\xA9\", \"name_hex\": \"636166e9\", \"size\": 0, \"offset\": " + o1 + plain(0) + "},\n"
              "  {\"index\": 2, \"name\": \"\xC3\xA9t\xC3\xA9\", \"size\": 2, \"offset\": " + o2 + plain(2) + "},\n"
              "  {\"index\": 3, \"name\": \"tab\\u0009here\", \"size\": 0, \"offset\": " + o3 + plain(0) + "}\n"
              "]}\n");
}

TEST_F(ListTest, MalformedIndexSaysWhichRecordBreaksWhereAndWhy)
{
    // Without data the index is the end of the file, so cutting one byte takes the 0 that ends the
    // last name.
    ArchiveBuilder twoNames;
    twoNames.Add("first.txt", "").Add("no-terminator", "");
    ArchiveBuilder longFirst;
    // The first record takes 8 bytes of numbers, 20 of name and a 0, 29 in all, so after the
    // 16-byte header record 1 starts at byte 45. Cut at 50, the file leaves it 5 of the 9 bytes a
    // record needs at the least.
    longFirst.Add(std::string(20, 'n'), "").Add("b", "");

    // A count of 7 needs 7 times 9, or 63 bytes of index, but only 17 follow the header: 14 of
    // record and 3 of data. The builders are copied before they are cut, because the expected
    // messages still ask twoNames for its offsets.
    const struct
    {
        const char* label;
        std::string image;
        std::string message;
    } cases[] = {
        {"header cut at 15", ArchiveBuilder().TruncateTo(15).String(),
         "header at byte 0: header needs 16 bytes, file has 15"},
        {"count of 2^31", ArchiveBuilder().Add("a.txt", "abc").Count(0x80000000u).String(),
         "header at byte 8: entry count 2147483648 is 2^31 or more"},
        {"count larger than the file", ArchiveBuilder().Add("a.txt", "abc").Count(7).String(),
         "header at byte 8: entry count 7 needs at least 63 bytes of index after the header, file has 17"},
        {"record cut short", ArchiveBuilder(longFirst).TruncateTo(16 + 29 + 5).String(),
         "record 1 at byte 45: record needs at least 9 bytes, 5 left before the end of the file (50 bytes)"},
        {"last name without its 0", ArchiveBuilder(twoNames).TruncateTo(twoNames.IndexEnd() - 1).String(),
         "record 1 at byte " + std::to_string(twoNames.RecordOffset(1)) + ": name from byte " +
             std::to_string(twoNames.NameOffset(1)) +
             " has no terminating 0 byte before the end of the file (" +
             std::to_string(twoNames.IndexEnd() - 1) + " bytes)"},
    };
    for (const auto& c : cases) {
        WriteFile("test.hog", c.image);
        // The three commands must give the same message, without their own name in it, and print
        // nothing else.
        for (const std::string command : {"list", "extract", "verify"}) {
            const CliResult result = Run({command, "test.hog"});
            EXPECT_EQ(result.status, 2) << c.label << " " << command;
            EXPECT_EQ(result.err, "tarnquil-cli: test.hog: malformed index: " + c.message + "\n")
                << c.label << " " << command;
            EXPECT_EQ(result.out, "") << c.label;
        }
    }
}

TEST_F(ListTest, FilesThatAreNotOfTheFamilyAreStatusTwo)
{
    // Signatures are matched exactly, letter case included. Three bytes are too few for one, so
    // that file is called foreign and not a cut header, unlike the 15 bytes with a good signature
    // above.
    const struct
    {
        const char* label;
        std::string image;
    } cases[] = {
        {"three bytes", "BIG"},
        {"lower-case signature", ArchiveBuilder().Signature("bigf").Add("a", "a").String()},
        {"BIG5", ArchiveBuilder().Signature("BIG5").Add("a", "a").String()},
    };
    for (const auto& c : cases) {
        WriteFile("test.hog", c.image);
        const CliResult result = Run({"list", "test.hog"});
        EXPECT_EQ(result.status, 2) << c.label;
        EXPECT_EQ(result.err,
                  "tarnquil-cli: test.hog: not a BIGF or BIG4 archive (the file starts with neither "
                  "\"BIGF\" nor \"BIG4\")\n")
            << c.label;
    }
    // An empty file has its own message, since there is no start of the file to quote.
    WriteFile("test.hog", "");
    const CliResult empty = Run({"list", "test.hog"});
    EXPECT_EQ(empty.status, 2);
    EXPECT_EQ(empty.err, "tarnquil-cli: test.hog: an empty file (0 bytes), not an archive\n");
}

// An archive cut short (a download that stopped) lists what its index holds, and says how
// many entries it cannot hold.
TEST_F(ListTest, ACutShortArchiveListsItsIndexAndSaysSo)
{
    ArchiveBuilder archive;
    archive.Add("a.ini", "[a]\r\n").Add("music.wav", std::string(5000, 'w')).Add("z.ini", "[z]\r\n");
    // The cut falls 100 bytes into the 5000 of music.wav. The index and a.ini are whole, music.wav
    // is there in part and z.ini not at all, which makes 2 of 3 outside.
    WriteFile("test.hog", archive.String().substr(0, archive.DataOffset(1) + 100));
    const CliResult result = Run({"list", "test.hog"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(std::count(result.out.begin(), result.out.end(), '\n'), 3);
    EXPECT_EQ(result.err, "tarnquil-cli: list: test.hog: 2 of 3 entries lie outside the file (" +
                              std::to_string(archive.DataOffset(1) + 100) +
                              " bytes): it is cut short or damaged; verify names them\n");
}

}  // namespace
