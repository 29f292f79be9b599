// Entries stored as RefPack streams: how list marks them, what verify finds in a broken one,
// and extract writing them as stored by default and unpacked with --decompress.
#include "CliFixture.h"

#include <cstdio>
#include <sstream>

using ::testing::HasSubstr;

namespace {

// Runs the command line program on small archives and checks its exit status, its output and the
// files it leaves when entries are RefPack streams. A sound stream and a broken one, both written
// by hand, sit beside a plain entry in one mixed archive, so list, extract and verify meet the
// three cases together. Later tests pack a tree of files with the program itself, read its plain
// listing back into a map and compare what extract gives with the source files. Runs within a test
// share a working folder, so a later step relies on the archives that earlier ones wrote.
class CompressedEntriesTest : public CliTest {};

// "abcd" and a long copy of it: 1032 bytes from 15.
const std::string kPacked("\x10\xFB\x00\x04\x08"
                          "\xE0" "abcd"
                          "\xCC\x00\x03\xFF"
                          "\xFC",
                          15);
// 258 rounds of 4 bytes make 1032, the 0x000408 in the header of kPacked. There 0xE0 gives the 4
// literal bytes, and the command at 0xCC copies 768 + 255 + 5 = 1028 bytes from 4 back, reading
// its own output as it grows. The streams pass their length to the constructor because they hold
// zero bytes, and "\xE0" stands apart from "abcd" because those letters are hex digits and would
// join the escape.
const std::string kUnpacked = [] {
    std::string text;
    for (int i = 0; i < 258; ++i)
        text += "abcd";
    return text;
}();
// Declares 8 bytes, then copies from before the start of the output.
const std::string kBroken("\x10\xFB\x00\x00\x08" "\x00\x00" "\xFC", 8);

// The order of the Add calls fixes the entry numbers 0, 1 and 2 that DataOffset takes and the
// error messages print. The plain text and the sound stream are both 15 bytes long, so the stored
// size cannot tell them apart.
ArchiveBuilder MixedArchive()
{
    ArchiveBuilder archive;
    archive.Add("plain.txt", "stored as it is").Add("art\\packed.tga", kPacked).Add("broken.dat", kBroken);
    return archive;
}

TEST_F(CompressedEntriesTest, ListShowsTheUnpackedSizeOfCompressedEntries)
{
    const ArchiveBuilder archive = MixedArchive();
    WriteArchive(archive);
    const CliResult list = Run({"list", "test.hog"});
    // Status 0 although broken.dat cannot be unpacked: listing does not report a broken stream,
    // which is left to verify and extract.
    ASSERT_EQ(list.status, 0) << list.err;
    const std::string o0 = std::to_string(archive.DataOffset(0));
    const std::string o1 = std::to_string(archive.DataOffset(1));
    char expected[200];
    // The last column is "-" for a plain entry and the size the stream declares for a compressed
    // one. For broken.dat that is 8, which happens to equal its stored size. The rows need 135
    // characters, so 200 is enough.
    std::snprintf(expected, sizeof expected,
                  "%10d %10zu %10s plain.txt\n%10d %10zu %10d art\\packed.tga\n"
                  "%10d %10zu %10d broken.dat\n",
                  15, archive.DataOffset(0), "-", 15, archive.DataOffset(1), 1032, 8,
                  archive.DataOffset(2), 8);
    EXPECT_EQ(list.out, expected);

    const CliResult json = Run({"list", "--json", "test.hog"});
    // JSON has no "-": a plain entry repeats its own size as unpacked_size, and the compressed
    // flag tells the two kinds apart.
    EXPECT_THAT(json.out, HasSubstr("\"name\": \"plain.txt\", \"size\": 15, \"offset\": " + o0 +
                                    ", \"compressed\": false, \"unpacked_size\": 15}"));
    EXPECT_THAT(json.out, HasSubstr("\"size\": 15, \"offset\": " + o1 +
                                    ", \"compressed\": true, \"unpacked_size\": 1032}"));
}

// -H: the sizes for people, and the totals of what is listed (unpacked: a plain entry's size).
TEST_F(CompressedEntriesTest, HumanReadableListingShowsSizesInUnitsAndTheTotals)
{
    ArchiveBuilder archive = MixedArchive();
    archive.Add("music.wav", std::string(1536, 'm'));
    WriteArchive(archive);
    // The patterns leave out plain.txt and broken.dat, and "*.TGA" finds packed.tga whatever the
    // letter case.
    const CliResult list = Run({"list", "-H", "test.hog", "*.TGA", "*.wav"});
    ASSERT_EQ(list.status, 0) << list.err;
    char expected[300];
    // Stored: 15 + 1536 = 1551 bytes, 1.5 KiB. Unpacked: 1032 + 1536 = 2568 bytes, 2.5 KiB. The
    // plain music.wav shows "-" in its row but still counts 1536 in the unpacked total.
    std::snprintf(expected, sizeof expected,
                  "%10s %10zu %10s art\\packed.tga\n%10s %10zu %10s music.wav\n"
                  "2 entries, 1.5 KiB stored, 2.5 KiB unpacked\n",
                  "15 B", archive.DataOffset(1), "1.0 KiB", "1.5 KiB", archive.DataOffset(3), "-");
    EXPECT_EQ(list.out, expected);
}

// -O: the entries' bytes one after another, unpacked unless --stored, and no file made; an
// entry that cannot be read is named and the rest still written.
TEST_F(CompressedEntriesTest, ExtractToStandardOutputWritesTheBytesOneAfterAnother)
{
    WriteArchive(MixedArchive());
    // Names match here without regard to letter case, and a forward slash in the pattern finds the
    // backslash in the entry's name.
    const CliResult both = Run({"extract", "-O", "test.hog", "PLAIN.TXT", "art/*"});
    EXPECT_EQ(both.status, 0) << both.err;
    EXPECT_EQ(both.out, "stored as it is" + kUnpacked);
    EXPECT_EQ(Run({"extract", "--to-stdout", "--stored", "test.hog", "art\\packed.tga"}).out, kPacked);

    const CliResult all = Run({"extract", "-O", "test.hog"});
    EXPECT_EQ(all.status, 1);
    EXPECT_EQ(all.out, "stored as it is" + kUnpacked);
    // Byte 5 is the first one after the 5-byte header. The command 00 00 there has no literals and
    // copies from 1 byte back while the output is still empty.
    EXPECT_EQ(all.err, "tarnquil-cli: test.hog: entry 2 \"broken.dat\": compressed stream broken "
                       "at byte 5 of the entry: a copy from 1 bytes before the start of the output\n");
    // Nothing is decoded with --stored, so the broken stream comes out like the others.
    EXPECT_EQ(Run({"extract", "-O", "--stored", "test.hog"}).out, "stored as it is" + kPacked + kBroken);
    // With --exact the letter case counts, so PLAIN.TXT finds nothing and the status is 1.
    EXPECT_EQ(Run({"extract", "-O", "--exact", "test.hog", "PLAIN.TXT"}).status, 1);

    // Line ends and a Ctrl-Z come out as they are, on Windows too.
    ArchiveBuilder text;
    text.Add("crlf.ini", std::string("a\nb\r\nc\x1a\r", 8));
    WriteArchive(text, "text.hog");
    // The comparison uses outBytes, not out as above, because the exact line ends are what is
    // checked.
    EXPECT_EQ(Run({"extract", "-O", "text.hog"}).outBytes, std::string("a\nb\r\nc\x1a\r", 8));
    EXPECT_EQ(NamesIn("."), (std::vector<std::string>{"test.hog", "text.hog"}));
}

TEST_F(CompressedEntriesTest, ExtractUnpacksUnlessAskedForTheStoredBytes)
{
    WriteArchive(MixedArchive());
    // Status 0 here, unlike the unpacking runs below: copying stored bytes never meets the fault
    // in broken.dat.
    const CliResult stored = Run({"extract", "--stored", "test.hog", "-C", "stored"});
    EXPECT_EQ(stored.status, 0) << stored.err;
    EXPECT_EQ(FilesBelow("stored"),
              (std::map<std::string, std::string>{{"plain.txt", "stored as it is"},
                                                  {"art/packed.tga", kPacked},
                                                  {"broken.dat", kBroken}}));

    // The broken entry fails alone; an older file of its name is left as it was.
    MakeFolder("unpacked");
    // With --overwrite this file could be replaced, so its survival shows that a failed decode
    // does not touch the target.
    WriteFile("unpacked/broken.dat", "older");
    const CliResult unpacked = Run({"extract", "--overwrite", "test.hog", "-C", "unpacked"});
    EXPECT_EQ(unpacked.status, 1);
    EXPECT_EQ(FilesBelow("unpacked"),
              (std::map<std::string, std::string>{{"plain.txt", "stored as it is"},
                                                  {"art/packed.tga", kUnpacked},
                                                  {"broken.dat", "older"}}));
    EXPECT_EQ(unpacked.err,
              "tarnquil-cli: test.hog: entry 2 \"broken.dat\": skipped: compressed stream broken "
              "at byte 5 of the entry: a copy from 1 bytes before the start of the output\n");

    RemoveFolder("unpacked");
    // Now no older file is in the way, so an empty folder proves that the failed entry leaves no
    // partial output either.
    const CliResult fresh = Run({"extract", "--decompress", "test.hog", "-C", "unpacked", "broken.dat"});
    EXPECT_EQ(fresh.status, 1);
    EXPECT_EQ(NamesIn("unpacked"), std::vector<std::string>{});

    const CliResult both = Run({"extract", "--stored", "--decompress", "test.hog", "-C", "both"});
    EXPECT_EQ(both.status, 2);
    EXPECT_THAT(both.err, HasSubstr("--stored and --decompress ask for opposite things"));
}

TEST_F(CompressedEntriesTest, VerifyDecodesEveryCompressedEntryAndSaysWhereOneBreaks)
{
    // 12 bytes keep the 5-byte header, the 5 bytes of the literal command and two of the four
    // bytes of the copy. The fault is therefore reported at byte 10, where the cut command starts.
    const std::string cutOff = kPacked.substr(0, 12);
    ArchiveBuilder archive = MixedArchive();
    archive.Add("cut.tga", cutOff);
    WriteArchive(archive);
    const CliResult verify = Run({"verify", "test.hog"});
    EXPECT_EQ(verify.status, 1);
    EXPECT_EQ(verify.out,
              "test.hog: entry 2 \"broken.dat\": compressed stream broken at byte 5 of the entry: "
              "a copy from 1 bytes before the start of the output\n"
              "test.hog: entry 3 \"cut.tga\": compressed stream broken at byte 10 of the entry: "
              "a 4-byte command is cut off by the end of the stream\n"
              "test.hog: 2 problems in 4 entries\n");

    ArchiveBuilder whole;
    // An entry of zero bytes has no header to decode and must pass as plain, not count as a broken
    // stream.
    whole.Add("packed", kPacked).Add("empty", "");
    WriteArchive(whole, "whole.hog");
    EXPECT_EQ(Run({"verify", "whole.hog"}).status, 0);
}

// Text that a stream makes far smaller, bytes that it cannot, and files too small to gain.
std::map<std::string, std::string> PackingTree()
{
    // The 3000 rows come to 86690 bytes, so the substr(100, 50000) below gets its full 50000, the
    // size the create test expects for sub/again.txt.
    std::string text;
    for (int i = 0; i < 3000; ++i)
        text += "row " + std::to_string(i % 97) + ": the same words again\n";
    return {{"text.txt", text}, {"noise.bin", GeneratedBytes(20000, 7)}, {"empty", ""},
            {"one", "1"}, {"sub/again.txt", text.substr(100, 50000)}};
}

// Maps each name to the third column of a plain listing: the unpacked size, or "-" when the entry
// is not compressed. Fields are split at white space, so it suits neither names with spaces nor -H
// output, where "15 B" would take two fields.
std::map<std::string, std::string> Listed(const std::string& listing)
{
    std::map<std::string, std::string> unpacked;
    std::istringstream lines(listing);
    std::string size, offset, column, name;
    while (lines >> size >> offset >> column >> name)
        unpacked[name] = column;
    return unpacked;
}

TEST_F(CompressedEntriesTest, CreateCompressPacksWhatGetsSmallerAndDecompressGivesEveryByteBack)
{
    const std::map<std::string, std::string> tree = PackingTree();
    for (const auto& [name, bytes] : tree)
        WriteFile("src/" + name, bytes);
    const CliResult create = Run({"create", "--compress", "game.hog", "src"});
    ASSERT_EQ(create.status, 0) << create.err;

    const CliResult list = Run({"list", "game.hog"});
    // A "-" for noise.bin, empty and one shows that --compress keeps a file plain when a stream
    // would not make it smaller.
    EXPECT_EQ(Listed(list.out),
              (std::map<std::string, std::string>{{"text.txt", std::to_string(tree.at("text.txt").size())},
                                                  {"sub\\again.txt", "50000"},
                                                  {"noise.bin", "-"}, {"empty", "-"}, {"one", "-"}}));
    EXPECT_EQ(Run({"verify", "game.hog"}).status, 0);

    const CliResult unpacked = Run({"extract", "game.hog", "-C", "unpacked"});
    EXPECT_EQ(unpacked.status, 0) << unpacked.err;
    EXPECT_EQ(FilesBelow("unpacked"), tree);

    // As stored, the packed entries are streams, much smaller than their files.
    ASSERT_EQ(Run({"extract", "--stored", "game.hog", "-C", "stored"}).status, 0);
    const std::string stream = ReadFile("stored/text.txt");
    EXPECT_EQ(stream.substr(0, 2), "\x10\xFB");
    EXPECT_LT(stream.size(), tree.at("text.txt").size() / 4);
    EXPECT_EQ(ReadFile("stored/noise.bin"), tree.at("noise.bin"));
}

TEST_F(CompressedEntriesTest, AddCompressPacksOnlyTheFilesItAdds)
{
    const std::map<std::string, std::string> tree = PackingTree();
    for (const auto& [name, bytes] : tree)
        WriteFile("src/" + name, bytes);
    // Packed without --compress, so the entries start plain and a size in the later listing can
    // only come from the add.
    ASSERT_EQ(Run({"create", "game.hog", "src"}).status, 0);
    WriteFile("new.txt", tree.at("text.txt") + "and one more line\n");

    const CliResult add = Run({"add", "--compress", "game.hog", "new.txt", "--as", "text.txt"});
    ASSERT_EQ(add.status, 0) << add.err;
    const std::map<std::string, std::string> listed = Listed(Run({"list", "game.hog"}).out);
    // The added line is 18 bytes long. sub\again.txt would shrink as well, but it was not among
    // the added files and stays plain.
    EXPECT_EQ(listed.at("text.txt"), std::to_string(tree.at("text.txt").size() + 18));
    EXPECT_EQ(listed.at("sub\\again.txt"), "-");

    ASSERT_EQ(Run({"extract", "--decompress", "game.hog", "-C", "out"}).status, 0);
    std::map<std::string, std::string> expected = tree;
    expected["text.txt"] += "and one more line\n";
    EXPECT_EQ(FilesBelow("out"), expected);
}

// The same texture stored compressed in one archive and plain in another is the same file to
// the game: diff, conflicts, resolve and patch compare contents, and --stored the bytes.
TEST_F(CompressedEntriesTest, CopiesCompareByTheirContentsUnlessStoredIsAsked)
{
    ArchiveBuilder before;
    before.Add("art\\packed.tga", kPacked).Add("plain.txt", "same").Add("old-name.tga", kPacked);
    ArchiveBuilder after;
    after.Add("ART\\PACKED.TGA", kUnpacked).Add("plain.txt", "same").Add("new-name.tga", kUnpacked);
    WriteArchive(before, "old.big");
    WriteArchive(after, "new.big");

    CliResult diff = Run({"diff", "old.big", "new.big"});
    EXPECT_EQ(diff.status, 1) << diff.err;
    EXPECT_THAT(diff.out, HasSubstr("renamed  old-name.tga -> new-name.tga  1032 bytes, "));
    // The two the same are plain.txt and the texture, whose names differ in letter case and whose
    // stored forms differ too.
    EXPECT_THAT(diff.out, HasSubstr("0 added, 0 removed, 0 changed, 1 renamed; 2 the same\n"));
    diff = Run({"diff", "--stored", "old.big", "new.big"});
    EXPECT_EQ(diff.status, 1);
    EXPECT_THAT(diff.out, HasSubstr("changed  ART\\PACKED.TGA  15 -> 1032 bytes, "));
    // By stored bytes the 15-byte stream no longer equals the 1032 plain bytes, so the rename
    // falls apart into one added and one removed.
    EXPECT_THAT(diff.out, HasSubstr("1 added, 1 removed, 1 changed, 0 renamed; 1 the same\n"));

    CliResult resolve = Run({"resolve", "-L", "new.big", "-L", "old.big", "art/packed.tga"});
    EXPECT_EQ(resolve.status, 0) << resolve.err;
    // The first -L is on top, so new.big wins. The shadowed copy shows its own spelling because it
    // differs from the winner's.
    EXPECT_EQ(resolve.out, "ART\\PACKED.TGA\n"
                           "  wins     new.big: entry 0, 1032 bytes\n"
                           "  same     old.big: entry 0, 15 bytes, as \"art\\packed.tga\"\n");
    resolve = Run({"resolve", "--stored", "-L", "new.big", "-L", "old.big", "art/packed.tga"});
    EXPECT_THAT(resolve.out, HasSubstr("  differs  old.big: entry 0, 15 bytes"));

    EXPECT_EQ(Run({"conflicts", "new.big", "old.big"}).status, 0);
    const CliResult conflicts = Run({"conflicts", "--stored", "new.big", "old.big"});
    EXPECT_EQ(conflicts.status, 1);
    EXPECT_THAT(conflicts.out, HasSubstr("  differs  old.big: entry 0, 15 bytes"));

    // What the patch holds, as the tests' own listing of it shows.
    ASSERT_EQ(Run({"patch", "old.big", "new.big", "-o", "patch.big"}).status, 0);
    // Only the renamed file is new to the old side. It is listed with "-" because new.big stores
    // it plain.
    EXPECT_EQ(Listed(Run({"list", "patch.big"}).out), (std::map<std::string, std::string>{{"new-name.tga", "-"}}));
    ASSERT_EQ(Run({"patch", "--stored", "old.big", "new.big", "-o", "stored.big"}).status, 0);
    EXPECT_EQ(Listed(Run({"list", "stored.big"}).out),
              (std::map<std::string, std::string>{{"ART\\PACKED.TGA", "-"}, {"new-name.tga", "-"}}));
}

}  // namespace
