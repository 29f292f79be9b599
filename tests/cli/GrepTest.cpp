// grep: the lines of entries that match, as text, names, counts and JSON; compressed entries
// searched decoded; several archives; binary entries; and what it says about bad patterns,
// unreadable entries and archives.
#include "CliFixture.h"

#include "archive/RefPackEncoder.h"

#include <string>

using ::testing::HasSubstr;

namespace {

// Runs the grep command on small archives built in each test and compares its output, messages and
// exit status with fixed expectations. ScriptArchive and Packed supply entry data, WriteArchive
// stores an archive as test.hog unless given another name, and Run returns status, out and err.
// The status separates three results: 0 when something matched, 1 when nothing did, and 2 when a
// pattern, argument, entry or archive was at fault, even if other entries matched. Expected texts
// count entries from 0 in the order they were added, and lines from 1.
class GrepTest : public CliTest {};

// Compresses `text` with RefPack and returns the stream as a std::string, the form in which the
// tests hand entry data to ArchiveBuilder. Building it from iterators keeps zero bytes, which a C
// string would be cut at.
std::string Packed(const std::string& text)
{
    const std::vector<uint8_t> packed =
        EncodeRefPack(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    return std::string(packed.begin(), packed.end());
}

// Line endings differ on purpose: weapon.ini has six lines ended by '\n'; armor.ini has four,
// three ended by "\r\n" and the last by a lone '\r'; empty.dat has no data and so no lines, which
// is why it counts 0 even under -v. The line numbers and counts expected below follow from these
// texts, so an edit here means working them out again.
ArchiveBuilder ScriptArchive()
{
    ArchiveBuilder archive;
    archive.Add("data\\ini\\weapon.ini", "Weapon Rifle\n  Damage = 10\nEnd\nWeapon Cannon\n  Damage = 200\nEnd\n")
        .Add("data\\ini\\armor.ini", "Armor Tank\r\n  Damage = none\r\n  Damage = 35\r\nEnd\r")
        .Add("readme.txt", "nothing to see\n")
        .Add("empty.dat");
    return archive;
}

TEST_F(GrepTest, PrintsEntryLineAndTextOfEveryMatchInIndexOrder)
{
    WriteArchive(ScriptArchive());
    // Rows are worked out by hand from ScriptArchive. For -v -c with "e", weapon.ini gives 2 (its
    // two "End" lines, as 'E' is not 'e') and armor.ini gives 2 ("Armor Tank" and "End"). Output
    // follows the index, not the options: with *.txt included before *armor*, armor.ini is still
    // printed first.
    const struct
    {
        std::vector<std::string> options;
        std::string pattern;
        std::string out;
    } cases[] = {
        // Lines end at "\r\n" as at "\n", and are printed without the '\r' (a last one
        // with no '\n' after it keeps its '\r').
        {{}, "Damage = [0-9]+$",
         "data\\ini\\weapon.ini:2:  Damage = 10\ndata\\ini\\weapon.ini:5:  Damage = 200\n"
         "data\\ini\\armor.ini:3:  Damage = 35\n"},
        {{}, "^End$", "data\\ini\\weapon.ini:3:End\ndata\\ini\\weapon.ini:6:End\n"},
        {{}, "^End\r$", "data\\ini\\armor.ini:4:End\r\n"},
        {{}, "Rifle|Tank", "data\\ini\\weapon.ini:1:Weapon Rifle\ndata\\ini\\armor.ini:1:Armor Tank\n"},
        {{"-F"}, "= 1", "data\\ini\\weapon.ini:2:  Damage = 10\n"},
        {{"-F"}, "[0-9]", ""},
        {{"-i"}, "WEAPON c", "data\\ini\\weapon.ini:4:Weapon Cannon\n"},
        {{"-F", "-i"}, "NONE", "data\\ini\\armor.ini:2:  Damage = none\n"},
        {{"-l"}, "Damage", "data\\ini\\weapon.ini\ndata\\ini\\armor.ini\n"},
        {{"-c"}, "Damage",
         "data\\ini\\weapon.ini:2\ndata\\ini\\armor.ini:2\nreadme.txt:0\nempty.dat:0\n"},
        // -v: the other lines, numbered as they are in the entry.
        {{"-v"}, "Damage|^End",
         "data\\ini\\weapon.ini:1:Weapon Rifle\ndata\\ini\\weapon.ini:4:Weapon Cannon\n"
         "data\\ini\\armor.ini:1:Armor Tank\nreadme.txt:1:nothing to see\n"},
        {{"-v", "-c"}, "e",
         "data\\ini\\weapon.ini:2\ndata\\ini\\armor.ini:2\nreadme.txt:0\nempty.dat:0\n"},
        {{"-v", "-l"}, ".", ""},
        {{"--invert-match", "-l"}, "i", "data\\ini\\weapon.ini\ndata\\ini\\armor.ini\n"},
        // -w: a match needs a word's bounds on both sides ("10" is no match of [0-9]).
        {{"-w"}, "Damage = [0-9]", ""},
        {{"-w"}, "Damage = [0-9]+",
         "data\\ini\\weapon.ini:2:  Damage = 10\ndata\\ini\\weapon.ini:5:  Damage = 200\n"
         "data\\ini\\armor.ini:3:  Damage = 35\n"},
        {{"-w", "-i"}, "end|rifl",
         "data\\ini\\weapon.ini:3:End\ndata\\ini\\weapon.ini:6:End\ndata\\ini\\armor.ini:4:End\r\n"},
        {{"-w", "-F"}, "= 1", ""},
        {{"-w", "-F", "-v", "-c"}, "Damage",
         "data\\ini\\weapon.ini:4\ndata\\ini\\armor.ini:2\nreadme.txt:1\nempty.dat:0\n"},
        // --include: entry names as the game compares them.
        {{"--include", "DATA/INI/*.INI", "-c"}, "Damage",
         "data\\ini\\weapon.ini:2\ndata\\ini\\armor.ini:2\n"},
        {{"--include", "*.txt", "--include", "*armor*"}, "no",
         "data\\ini\\armor.ini:2:  Damage = none\nreadme.txt:1:nothing to see\n"},
        {{"--include", "*.dds"}, "e", ""},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"grep"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(c.pattern);
        args.push_back("test.hog");
        const CliResult result = Run(args);
        EXPECT_EQ(result.out, c.out) << c.pattern;
        // The status is derived from the expected output: no output means no match, so 1. This
        // works for the -c rows, which print zeros too, because each of them has at least one
        // count above 0.
        EXPECT_EQ(result.status, c.out.empty() ? 1 : 0) << c.pattern;
        EXPECT_EQ(result.err, "") << c.pattern;
    }
}

TEST_F(GrepTest, NoMatchExitsOneAndPrintsNothing)
{
    WriteArchive(ScriptArchive());
    const CliResult result = Run({"grep", "Artillery", "test.hog"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");
    // With no entries there is no line to match, whatever the pattern, and that counts as no match
    // (1), not as an error (2).
    WriteArchive(ArchiveBuilder(), "empty.hog");
    EXPECT_EQ(Run({"grep", "", "empty.hog"}).status, 1);
}

TEST_F(GrepTest, CompressedEntriesAreSearchedDecoded)
{
    std::string script;
    for (int i = 1; i <= 500; ++i)
        script += "Object Unit" + std::to_string(i) + "\n  Speed = " + std::to_string(i % 7) + "\nEnd\n";
    ArchiveBuilder archive;
    archive.Add("packed.ini", Packed(script)).Add("plain.ini", "Speed = 3\n");
    // Makes sure the entry really is stored compressed; if it were not, the searches below would
    // pass without any decoding.
    ASSERT_LT(archive.EntryData(0).size(), script.size() / 2);
    WriteArchive(archive);

    const CliResult result = Run({"grep", "Unit49[89]$", "test.hog"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "packed.ini:1492:Object Unit498\npacked.ini:1495:Object Unit499\n");
    // i % 7 is 3 for i = 3, 10, ... 500, which makes 72 objects.
    EXPECT_EQ(Run({"grep", "-c", "-F", "Speed = 3", "test.hog"}).out, "packed.ini:72\nplain.ini:1\n");
}

TEST_F(GrepTest, BrokenCompressedEntryIsReportedAndTheRestSearched)
{
    ArchiveBuilder archive;
    // The explicit length 8 is needed because the data contains zero bytes; without it the string
    // would end at the first one.
    archive.Add("first.txt", "match here\n")
        .Add("broken.dat", std::string("\x10\xFB\x00\x00\x08" "\x00\x00" "\xFC", 8))
        .Add("outside.dat", "x")
        .Add("last.txt", "and match here\n");
    // Entry 2 is outside.dat, whose data now starts far past the end of the file. The offset is
    // above the signed 32-bit range, so the message checked below also shows that it is printed
    // unsigned.
    archive.Offset(2, 4000000000u);
    WriteArchive(archive);

    const CliResult result = Run({"grep", "match", "test.hog"});
    // Matches were found in entries 0 and 3, yet the unreadable entries decide the status.
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "first.txt:1:match here\nlast.txt:1:and match here\n");
    EXPECT_THAT(result.err, HasSubstr("test.hog: entry 1 \"broken.dat\": compressed stream broken"));
    EXPECT_THAT(result.err, HasSubstr("test.hog: entry 2 \"outside.dat\": data at offset 4000000000"));
}

TEST_F(GrepTest, SeveralArchivesPrefixTheArchiveAndAnUnreadableOneIsReported)
{
    ArchiveBuilder one;
    one.Add("a.txt", "red\nblue\n");
    ArchiveBuilder two;
    two.Add("b.txt", "blue sky\n");
    WriteArchive(one, "one.big");
    WriteArchive(two, "two.big");
    WriteFile("not.big", "not an archive at all");

    // With more than one archive the archive's name precedes the entry's; the tests on a single
    // archive expect no such prefix.
    const CliResult result = Run({"grep", "blue", "one.big", "two.big"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "one.big:a.txt:2:blue\ntwo.big:b.txt:1:blue sky\n");
    EXPECT_EQ(Run({"grep", "-l", "blue", "one.big", "two.big"}).out, "one.big:a.txt\ntwo.big:b.txt\n");

    const CliResult broken = Run({"grep", "blue", "one.big", "not.big"});
    EXPECT_EQ(broken.status, 2);
    EXPECT_EQ(broken.out, "one.big:a.txt:2:blue\n");
    EXPECT_THAT(broken.err, HasSubstr("not.big: "));
}

TEST_F(GrepTest, JsonGivesOneObjectPerLineWithExactNamesAndTexts)
{
    ArchiveBuilder archive;
    // The name holds the single byte E9, which JSON shows as a UTF-8 character; entry_hex carries
    // the stored bytes, so the name stays exact. bin.dat needs no entry_hex, and the zero byte in
    // its data makes it binary.
    archive.Add("caf\xE9.txt", "say \"hi\"\tthere\nno\n").Add("bin.dat", std::string("hi\0there", 8));
    WriteArchive(archive);

    const CliResult lines = Run({"grep", "--json", "hi", "test.hog"});
    EXPECT_EQ(lines.status, 0) << lines.err;
    EXPECT_EQ(lines.out,
              "{\"archive\": \"test.hog\", \"index\": 0, \"entry\": \"caf\xC3\xA9.txt\", "
              "\"entry_hex\": \"636166e92e747874\", \"line\": 1, "
              "\"text\": \"say \\\"hi\\\"\\u0009there\"}\n"
              "{\"archive\": \"test.hog\", \"index\": 1, \"entry\": \"bin.dat\", \"binary\": true}\n");
    // Counts are given for binary entries as for text, and an entry without a match still gets its
    // object, with count 0.
    EXPECT_EQ(Run({"grep", "--json", "-c", "no", "test.hog"}).out,
              "{\"archive\": \"test.hog\", \"index\": 0, \"entry\": \"caf\xC3\xA9.txt\", "
              "\"entry_hex\": \"636166e92e747874\", \"count\": 1}\n"
              "{\"archive\": \"test.hog\", \"index\": 1, \"entry\": \"bin.dat\", \"count\": 0}\n");
    EXPECT_EQ(Run({"grep", "--json", "-l", "there", "test.hog"}).out,
              "{\"archive\": \"test.hog\", \"index\": 0, \"entry\": \"caf\xC3\xA9.txt\", "
              "\"entry_hex\": \"636166e92e747874\"}\n"
              "{\"archive\": \"test.hog\", \"index\": 1, \"entry\": \"bin.dat\"}\n");
}

TEST_F(GrepTest, BinaryEntryThatMatchesIsNamedOnStderrInPlaceOfItsLines)
{
    ArchiveBuilder archive;
    // The length 20 covers the two leading zero bytes and the one at the end.
    archive.Add("model.w3d", std::string("\0\0header\nbone_left\n\0", 20)).Add("notes.txt", "bone\n");
    WriteArchive(archive);
    const CliResult result = Run({"grep", "bone", "test.hog"});
    // The message on stderr is a notice, not an error, so the status stays 0.
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "notes.txt:1:bone\n");
    EXPECT_EQ(result.err, "tarnquil-cli: model.w3d: binary file matches\n");
    EXPECT_EQ(Run({"grep", "-c", "bone", "test.hog"}).out, "model.w3d:1\nnotes.txt:1\n");
}

TEST_F(GrepTest, BadPatternOrUsageExitsTwoWithAMessage)
{
    // The first row's byte 9 is the end of the nine-byte pattern, where the missing ')' is
    // noticed, not the place of the '('.
    WriteArchive(ScriptArchive());
    const struct
    {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"grep", "(unclosed", "test.hog"}, "grep: \"(unclosed\": unmatched ( at byte 9"},
        {{"grep", "a{5,2}", "test.hog"}, "n below m"},
        {{"grep", "\\1", "test.hog"}, "back-references are not supported"},
        {{"grep", "x"}, "expects a PATTERN and an ARCHIVE"},
        {{"grep", "-c", "-l", "x", "test.hog"}, "-c and -l do not go together"},
        {{"grep", "-j", "0", "x", "test.hog"}, "-j needs a number"},
        {{"grep", "x", "missing.hog"}, "missing.hog: cannot open"},
    };
    // Standard output must stay empty, so that a script reading it gets no partial result along
    // with status 2.
    for (const auto& c : cases) {
        const CliResult result = Run(c.args);
        EXPECT_EQ(result.status, 2) << c.message;
        EXPECT_EQ(result.out, "") << c.message;
        EXPECT_THAT(result.err, HasSubstr(c.message));
    }
}

// Many entries over many threads: the output is in index order and the same for every count
// of threads, whatever finishes first.
TEST_F(GrepTest, OutputIsTheSameOnOneThreadAndOnMany)
{
    ArchiveBuilder archive;
    std::string expected;
    for (int i = 0; i < 600; ++i) {
        const std::string name = "e" + std::to_string(i);
        // Large entries early, so that later ones finish first.
        std::string text(i < 10 ? 400000 : 10, 'x');
        text += "\nline " + std::to_string(i) + (i % 3 == 0 ? " hit\n" : "\n");
        archive.Add(name, i % 2 ? Packed(text) : text);
        if (i % 3 == 0)
            expected += name + ":2:line " + std::to_string(i) + " hit\n";
    }
    WriteArchive(archive);
    const CliResult one = Run({"grep", "-j", "1", "hit$", "test.hog"});
    EXPECT_EQ(one.status, 0) << one.err;
    EXPECT_EQ(one.out, expected);
    // Compared with the text built in index order above, not just with the one-thread run, so an
    // order wrong in the same way on every count would still fail.
    for (const char* jobs : {"2", "8", "16"})
        EXPECT_EQ(Run({"grep", "-j", jobs, "hit$", "test.hog"}).out, expected) << jobs;
}

}  // namespace
