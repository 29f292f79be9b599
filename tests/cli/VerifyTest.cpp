// verify: every kind of problem the reader lets through, one table; and a large archive.
#include "CliFixture.h"

using ::testing::HasSubstr;

namespace {

// Builds small archives in memory, bends the offsets and sizes of chosen entries, writes the
// result to disk and runs verify on it. The output is split into lines and compared with the
// expected list, so the order of the reports counts as well as their text. Problems belong on
// stdout with status 1, and a clean archive gives one summary line with status 0. The last test
// repeats this at a size where comparing every pair would be far too slow.
class VerifyTest : public CliTest {};

// Splits at '\n' without adding an empty line for a final one: "a\nb\n" gives {"a", "b"}, and
// empty text gives no lines. For a last line without '\n', end is npos, and substr cuts the huge
// length down to what is left.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
        start = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

TEST_F(VerifyTest, EachProblemIsOneLineAndTheStatusSaysWhetherTheArchiveIsClean)
{
    ArchiveBuilder clean;
    clean.Add("a.txt", "abc").Add("b\\c.txt", "def").Add("empty1").Add("empty2");
    clean.Offset(3, clean.DataOffset(0));  // empty entries overlap nothing

    ArchiveBuilder outside;
    outside.Add("ok.txt", "fine").Add("wraps.bin");
    // In 32 bits 0xFFFFFFF0 + 0x20 wraps to 0x10, which would look like an end inside the file, so
    // the sum has to be made in a wider type.
    outside.Offset(1, 0xFFFFFFF0u).Size(1, 0x20);

    ArchiveBuilder intoIndex;
    intoIndex.Add("a.txt", "abcdef");
    // Six bytes from offset 10 end at 16, before the index ends at 30; the end of a range is the
    // first byte after it.
    intoIndex.Offset(0, 10);

    ArchiveBuilder overlapping;
    overlapping.Add("first.bin", "0123456789").Add("inside.bin", "").Add("same.bin", "").Add("after.bin", "x");
    // Entry 1 lies inside entry 0 and entry 2 covers exactly the same range. They overlap each
    // other too, but each is reported once, against entry 0.
    overlapping.Offset(1, overlapping.DataOffset(0) + 2).Size(1, 3);
    overlapping.Offset(2, overlapping.DataOffset(0)).Size(2, 10);
    const size_t o = overlapping.DataOffset(0);

    ArchiveBuilder names;
    // Entries 1 and 3 become equal once case and separator are ignored. Of two clashing names, the
    // later entry is the one reported.
    names.Add("dup.txt", "1").Add("Dir\\File.txt", "2").Add("dup.txt", "3").Add("dir/file.TXT", "4")
        .Add("..\\up.txt", "5").Add("NUL", "6");

    const struct
    {
        const char* label;
        ArchiveBuilder archive;
        int status;
        std::vector<std::string> lines;
    } cases[] = {
        {"clean", clean, 0, {"test.hog: clean, 4 entries"}},
        {"data outside the file", outside, 1,
         {"test.hog: entry 1 \"wraps.bin\": data at offset 4294967280 of size 32 lies outside the file (" +
              std::to_string(outside.Bytes().size()) + " bytes)",
          "test.hog: 1 problem in 2 entries"}},
        {"data in the index", intoIndex, 1,
         {"test.hog: entry 0 \"a.txt\": data (bytes 10 to 16) overlaps the header and index (bytes 0 to 30)",
          "test.hog: 1 problem in 1 entry"}},
        {"overlapping data", overlapping, 1,
         {"test.hog: entry 1 \"inside.bin\": data (bytes " + std::to_string(o + 2) + " to " +
              std::to_string(o + 5) + ") overlaps the data of entry 0 \"first.bin\"",
          "test.hog: entry 2 \"same.bin\": data (bytes " + std::to_string(o) + " to " +
              std::to_string(o + 10) + ") overlaps the data of entry 0 \"first.bin\"",
          "test.hog: 2 problems in 4 entries"}},
        {"names", names, 1,
         {"test.hog: entry 2 \"dup.txt\": duplicate name of entry 0 \"dup.txt\"",
          "test.hog: entry 3 \"dir/file.TXT\": same file as entry 1 \"Dir\\File.txt\" on Windows "
          "(names differ only in letter case or separator)",
          "test.hog: entry 4 \"..\\up.txt\": unsafe name: two-dot component would leave the output folder",
          "test.hog: entry 5 \"NUL\": unsafe name: device name",
          "test.hog: 4 problems in 6 entries"}},
    };
    for (const auto& c : cases) {
        // Replaces the test.hog of the previous case, so it must come before the run.
        WriteArchive(c.archive);
        const CliResult result = Run({"verify", "test.hog"});
        EXPECT_EQ(result.status, c.status) << c.label;
        EXPECT_EQ(Lines(result.out), c.lines) << c.label;
        EXPECT_EQ(result.err, "") << c.label;
    }
}

// Comparing every pair would take 100000 * 99999 / 2, about five billion, comparisons.
TEST_F(VerifyTest, HundredThousandEntriesOfOneNameAndOneRangeAreNotComparedPairwise)
{
    ArchiveBuilder archive;
    const int count = 100000;
    for (int i = 0; i < count; ++i)
        archive.Add("same", "");
    archive.Trailing("shared data");
    // Read after all entries are added, because the index grows with each one; the size 11 below
    // is the length of "shared data".
    const uint32_t shared = static_cast<uint32_t>(archive.IndexEnd());
    for (int i = 0; i < count; ++i)
        archive.Offset(i, shared).Size(i, 11);
    WriteArchive(archive);

    const CliResult result = Run({"verify", "test.hog"});
    EXPECT_EQ(result.status, 1);
    const std::vector<std::string> lines = Lines(result.out);
    // Every entry after the first: one overlap and one duplicate line, then the summary.
    ASSERT_EQ(lines.size(), 2u * (count - 1) + 1);
    // 99999 entries after the first, with two problems each, make 199998.
    EXPECT_EQ(lines.back(), "test.hog: 199998 problems in 100000 entries");
    EXPECT_THAT(lines[0], HasSubstr("entry 1 \"same\": data (bytes "));
    EXPECT_THAT(lines[1], HasSubstr("entry 1 \"same\": duplicate name of entry 0 \"same\""));
}

}  // namespace
