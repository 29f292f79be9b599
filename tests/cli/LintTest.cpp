// lint: each rule on the smallest archive that shows it, the options that turn rules off and on,
// the JSON form, the statuses over several archives, where an archive lies in a game folder, the
// archives of other tools and the hostile corpus.
#include "CliFixture.h"

#include "HostileCorpus.h"
#include "archive/ArchiveShape.h"
#include "archive/IndexReader.h"

#include <algorithm>
#include <sstream>

using ::testing::AllOf;
using ::testing::HasSubstr;

namespace {

// Builds small archives in memory, writes them to the test's folder, runs lint on them and
// compares status and output with what each archive should provoke. An archive normally passes
// through Described first, so that its header words raise no findings of their own; Lines then
// splits the report for comparison. The statuses asserted here are 0 for a clean archive or one
// with warnings, 1 once there is an error, and 2 for an unreadable archive or bad usage. The
// corpus cases at the end take verify as their yardstick instead of fixed text.
class LintTest : public CliTest {};

// Splits on '\n' and drops it, so "a\nb\n" and "a\nb" both give two lines and a missing final
// newline goes unnoticed. Empty text gives no lines at all, while a blank line in the middle is
// kept as an empty string.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Reverses the four bytes: 7 becomes 0x07000000, and swapping that again gives 7 back. The
// builder's big-endian write then puts the bytes 07 00 00 00 in the file, which read as 7 in
// little-endian order.
uint32_t Swapped(uint32_t value)
{
    return (value >> 24) | ((value >> 8) & 0xFF00u) | ((value << 8) & 0xFF0000u) | (value << 24);
}

// The header words as other tools write them, so that only what a case sets up is found.
ArchiveBuilder Described(ArchiveBuilder archive)
{
    // The archive is built once with whatever header words it has, to learn its size and where its
    // data starts. Replacing the two words afterwards changes neither number, so they still
    // describe the final file. The builder is taken by value, so the caller's copy keeps its own
    // words.
    const std::string image = archive.String();
    const auto* view = reinterpret_cast<const unsigned char*>(image.data());
    ArchiveIndex index;
    ArchiveFormat format;
    if (ReadArchiveIndex(view, image.size(), index, nullptr, AcceptedSignatures::BigfAndBig4, &format) !=
        IndexOutcome::Read)
        throw std::runtime_error("the test's archive does not read");
    // The position of the first data comes from the parsed index, so an archive that does not read
    // cannot be described and the throw above ends the test. Both signatures are accepted there
    // because some cases use BIG4.
    const ArchiveShape shape = DescribeArchiveShape(view, image.size(), index);
    // The builder writes its words big-endian: the word at 4 is swapped to read little-endian.
    archive.HeaderWord4(Swapped(static_cast<uint32_t>(image.size())));
    // One less than the offset of the first data byte, which is the value the first-data-word rule
    // expects.
    archive.HeaderWord12(static_cast<uint32_t>(shape.firstData - 1));
    return archive;
}

// "abcd" and a long copy of it, then a stream that copies from before its output's start.
const std::string kPacked("\x10\xFB\x00\x04\x08" "\xE0" "abcd" "\xCC\x00\x03\xFF" "\xFC", 15);
// The lengths are given because both streams contain zero bytes: built from the literal alone, the
// string would end at the first of them, after two bytes. The literals are split where a hex
// escape meets letters such as "abcd", which would otherwise be taken as further hex digits. A
// changed stream needs its length changed too.
const std::string kBroken("\x10\xFB\x00\x00\x08" "\x00\x00" "\xFC", 8);

// Every row is compared line for line, so a finding too many fails a case just as a missing one
// does. That is why each archive is kept free of everything but the fault its row names.
TEST_F(LintTest, EachRuleFiresOnTheArchiveThatShowsItWithItsLevelAndTheStatusFollowsTheErrors)
{
    // The two sides of the length limit: 259 bytes is the longest name that raises nothing, and 4
    // bytes of "dir\" plus 256 make 260, the first that warns. The folder part counts towards the
    // length.
    const std::string name259(259, 'n');
    const std::string name260 = "dir\\" + std::string(256, 'n');

    // Comes close to several rules without breaking them: a backslash path, a compressed stream
    // that unpacks, a name at the length limit and an entry without data.
    ArchiveBuilder clean;
    clean.Add("Data\\INI\\a.ini", "abc").Add("packed.dat", kPacked).Add(name259, "x").Add("empty");

    // Two kinds of clash. Entries 0 and 1 differ in letter case and separator, entries 2 and 3 are
    // byte for byte the same, and the two get different messages. Entry 1 is also reported for its
    // '/', although there is just one name with '\' against it, so a tie goes to the backslash.
    // That makes two errors and one warning.
    ArchiveBuilder sameName;
    sameName.Add("Data\\INI\\x.ini", "1").Add("data/ini/X.INI", "2").Add("y.ini", "3").Add("y.ini", "4");

    ArchiveBuilder longName;
    longName.Add(name260, "x");

    // Two names with '\\' to one with '/': the one is out of step. All '/' is in step.
    ArchiveBuilder mixed;
    // The name "top.txt" has no separator, so it can be out of step with neither side.
    mixed.Add("Art\\a.tga", "a").Add("Art/b.tga", "b").Add("Data\\INI\\c.ini", "c").Add("top.txt", "t");
    ArchiveBuilder forward;
    forward.Add("Art/a.tga", "a").Add("Art/b.tga", "b");

    ArchiveBuilder nested;
    // The first bytes of the data decide, not the name. The three bytes "BIG" of the second entry
    // are too short to be a signature and must raise nothing.
    nested.Add("inner.big", "BIG4 and the rest").Add("plain.txt", "BIG");

    ArchiveBuilder unsafe;
    // One name that climbs out of the output folder and one that Windows reserves for a device.
    // Each gets the same rule with its own reason.
    unsafe.Add("..\\up.ini", "x").Add("NUL", "y");

    ArchiveBuilder broken;
    // The intact stream comes first to show that being compressed is no finding; the report must
    // name entry 1 alone.
    broken.Add("good.dat", kPacked).Add("bad.dat", kBroken);

    ArchiveBuilder outside;
    // Offset 4294967280 plus size 32 is 16 past 2^32. Added up in 32 bits the end would wrap to 16
    // and seem to lie inside the file, so this row also holds the check to wider arithmetic.
    outside.Add("ok.txt", "fine").Add("gone.bin", "").Offset(1, 0xFFFFFFF0u).Size(1, 0x20);

    ArchiveBuilder overlapping;
    overlapping.Add("first.bin", "0123456789").Add("inside.bin");
    // The header words are set before entry 1 is moved, and the row is marked as not described
    // because they are already in place.
    overlapping = Described(overlapping);
    const size_t o = overlapping.DataOffset(0);
    // Entry 1 now claims bytes o + 2 up to but not including o + 5, in the middle of the ten bytes
    // of entry 0. Both entries still lie inside the file, so the overlap is the sole finding.
    overlapping.Offset(1, static_cast<uint32_t>(o + 2)).Size(1, 3);

    ArchiveBuilder big4;
    // One archive serves three rows: an error for Generals, clean for the Battle for Middle-earth
    // games and clean when no game kind is given, as the signature rule needs a game to judge by.
    big4.Signature("BIG4").Add("a.txt", "abc");

    ArchiveBuilder badWords = Described(clean);
    // Both words are spoilt after Described has set them, so the row must not be described again,
    // which would put the right values back. The 7 is swapped like the size it replaces, so that
    // lint reads it as 7.
    badWords.HeaderWord4(Swapped(7)).HeaderWord12(0);
    // Taken from the archive before its header words were changed; they are overwritten in place,
    // so size and data offset hold for the spoilt copy too.
    const size_t cleanSize = clean.Bytes().size();
    const size_t cleanFirst = clean.DataOffset(0);

    // The status follows the errors alone: rows with nothing but warnings expect 0. The lines are
    // the whole report, with the summary last, or the single "clean" line when nothing was found.
    const struct
    {
        const char* label;
        ArchiveBuilder archive;
        bool described;  // header words written as other tools write them
        std::vector<std::string> options;
        int status;
        std::vector<std::string> lines;
    } cases[] = {
        {"clean", clean, true, {}, 0, {"test.hog: clean, 4 entries"}},
        {"names the game sees as one", sameName, true, {}, 1,
         {"test.hog: entry 1 \"data/ini/X.INI\": error: the game sees the same name as entry 0 "
          "\"Data\\INI\\x.ini\" (they differ only in letter case or separator) and loads only one "
          "of them [same-name]",
          "test.hog: entry 1 \"data/ini/X.INI\": warning: '/' between folders where the archive's "
          "names use '\\': the game takes either, but listings and the editor's tree put it apart "
          "from its folder [mixed-separators]",
          "test.hog: entry 3 \"y.ini\": error: duplicate name of entry 2 \"y.ini\": the game loads "
          "only one of them [same-name]",
          "test.hog: 2 errors, 1 warning, 0 notes in 4 entries"}},
        {"a name out of step with the others' separator", mixed, true, {}, 0,
         {"test.hog: entry 1 \"Art/b.tga\": warning: '/' between folders where the archive's "
          "names use '\\': the game takes either, but listings and the editor's tree put it apart "
          "from its folder [mixed-separators]",
          "test.hog: 0 errors, 1 warning, 0 notes in 4 entries"}},
        {"every name with '/'", forward, true, {}, 0, {"test.hog: clean, 2 entries"}},
        {"a name one byte over the limit", longName, true, {}, 0,
         {"test.hog: entry 0 \"" + name260 + "\": warning: name of 260 bytes, more than the 259 a "
          "MAX_PATH buffer holds: the game may cut it short or fail on it [long-name]",
          "test.hog: 0 errors, 1 warning, 0 notes in 1 entry"}},
        {"an archive inside", nested, true, {}, 0,
         {"test.hog: entry 0 \"inner.big\": warning: the data is an archive itself (it starts with "
          "\"BIG4\"), which the game does not open [nested-archive]",
          "test.hog: 0 errors, 1 warning, 0 notes in 2 entries"}},
        {"unsafe names", unsafe, true, {}, 1,
         {"test.hog: entry 0 \"..\\up.ini\": error: unsafe name: two-dot component would leave the "
          "output folder [unsafe-name]",
          "test.hog: entry 1 \"NUL\": error: unsafe name: device name [unsafe-name]",
          "test.hog: 2 errors, 0 warnings, 0 notes in 2 entries"}},
        {"a broken stream", broken, true, {}, 1,
         {"test.hog: entry 1 \"bad.dat\": error: compressed stream broken at byte 5 of the entry: "
          "a copy from 1 bytes before the start of the output [broken-stream]",
          "test.hog: 1 error, 0 warnings, 0 notes in 2 entries"}},
        {"data outside the file", outside, true, {}, 1,
         {"test.hog: entry 1 \"gone.bin\": error: data at offset 4294967280 of size 32 lies outside "
          "the file (" + std::to_string(Described(outside).Bytes().size()) + " bytes) [data-outside-file]",
          "test.hog: 1 error, 0 warnings, 0 notes in 2 entries"}},
        {"overlapping data", overlapping, false, {}, 1,
         {"test.hog: entry 1 \"inside.bin\": error: data (bytes " + std::to_string(o + 2) + " to " +
              std::to_string(o + 5) + ") overlaps the data of entry 0 \"first.bin\" [overlapping-data]",
          "test.hog: 1 error, 0 warnings, 0 notes in 2 entries"}},
        {"header words", badWords, false, {}, 0,
         {"test.hog: warning: the word at 4 reads 7 (little-endian), but the file is " +
              std::to_string(cleanSize) + " bytes [file-size-word]",
          "test.hog: warning: the word at 12 reads 0 (big-endian), but the first data starts at byte " +
              std::to_string(cleanFirst) + " (so " + std::to_string(cleanFirst - 1) +
              " is expected) [first-data-word]",
          "test.hog: 0 errors, 2 warnings, 0 notes in 4 entries"}},
        {"BIG4 for Generals", big4, true, {"--game-kind", "generals"}, 1,
         {"test.hog: error: signature \"BIG4\", but Command & Conquer: Generals, Zero Hour read "
          "\"BIGF\" only [game-signature]",
          "test.hog: 1 error, 0 warnings, 0 notes in 1 entry"}},
        {"BIG4 for the Battle for Middle-earth games", big4, true, {"--game-kind", "bfme"}, 0,
         {"test.hog: clean, 1 entry"}},
        {"BIGF for Generals", clean, true, {"--game-kind=generals"}, 0, {"test.hog: clean, 4 entries"}},
        {"BIG4 without a game kind", big4, true, {}, 0, {"test.hog: clean, 1 entry"}},
    };
    // The rows share one file name, and each archive replaces the one before it.
    for (const auto& c : cases) {
        WriteArchive(c.described ? Described(c.archive) : c.archive);
        std::vector<std::string> args = {"lint"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back("test.hog");
        const CliResult result = Run(args);
        EXPECT_EQ(result.status, c.status) << c.label << "\n" << result.out;
        EXPECT_EQ(Lines(result.out), c.lines) << c.label;
        // Findings belong on standard output even when they make the status 1; standard error
        // stays empty for an archive that could be read.
        EXPECT_EQ(result.err, "") << c.label;
    }
}

}  // namespace

namespace {

TEST_F(LintTest, DisabledRulesDoNotRunAndAnUnknownRuleIsBadUsage)
{
    // Holds one error and one warning: the names differ only in case, and the first entry's data
    // starts with a signature despite its .ini name. Switching the rules off one after the other
    // therefore takes the status from 1 to 0 and then the report to clean.
    ArchiveBuilder archive;
    archive.Add("a.ini", "BIGF inside").Add("A.INI", "x");
    WriteArchive(Described(archive));
    EXPECT_EQ(Run({"lint", "test.hog"}).status, 1);

    const CliResult warningOnly = Run({"lint", "--disable", "same-name", "test.hog"});
    EXPECT_EQ(warningOnly.status, 0);
    // The remaining warning and the summary line.
    EXPECT_EQ(Lines(warningOnly.out).size(), 2u) << warningOnly.out;
    EXPECT_THAT(warningOnly.out, HasSubstr("[nested-archive]"));

    // A comma-separated list and a repeated option must add up to the same set, with the value
    // after a space or after '='.
    for (const std::vector<std::string>& disable :
         {std::vector<std::string>{"--disable", "same-name,nested-archive"},
          std::vector<std::string>{"--disable", "nested-archive", "--disable=same-name"}}) {
        std::vector<std::string> args = {"lint"};
        args.insert(args.end(), disable.begin(), disable.end());
        args.push_back("test.hog");
        const CliResult result = Run(args);
        EXPECT_EQ(result.status, 0) << disable.back();
        EXPECT_EQ(result.out, "test.hog: clean, 2 entries\n") << disable.back();
    }

    // One bad piece spoils the whole list, even next to a valid rule, and a trailing comma leaves
    // a piece that names no rule. The empty output shows that the archive was not linted before
    // the options were found bad.
    for (const std::string bad : {"same-name,nonsense", "", "same-name,"}) {
        const CliResult result = Run({"lint", "--disable", bad, "test.hog"});
        EXPECT_EQ(result.status, 2) << bad;
        EXPECT_THAT(result.err, HasSubstr("lint: unknown rule")) << bad;
        EXPECT_EQ(result.out, "") << bad;
    }
}

// The list printed by lint is fed back to --disable, so a rule that is listed but not accepted
// there would end in status 2. A rule that runs without being listed shows up as a finding,
// provided the archive below provokes it.
TEST_F(LintTest, ListRulesNamesEveryRuleThatDisableTakesWithItsLevel)
{
    const CliResult list = Run({"lint", "--list-rules"});
    ASSERT_EQ(list.status, 0) << list.err;
    std::string all;
    for (const std::string& line : Lines(list.out)) {
        std::istringstream words(line);
        std::string name;
        std::string level;
        words >> name >> level;
        EXPECT_TRUE(level == "error" || level == "warning" || level == "note") << line;
        // No comma goes before the first name, since an empty piece in the list would be refused.
        all += (all.empty() ? "" : ",") + name;
    }
    EXPECT_THAT(all, HasSubstr("same-name"));

    // With every rule off, even a broken archive is clean.
    ArchiveBuilder archive;
    // Breaks several rules at once: names that differ only in case, a signature as data, a broken
    // stream, and data moved to byte 3, inside the header. Its header words are left as the
    // builder writes them. The --game and --game-kind options bring in the rules that depend on
    // them.
    archive.Add("x", "BIGF").Add("X", kBroken).Offset(0, 3);
    WriteArchive(archive);
    const CliResult result = Run({"lint", "--game-kind", "generals", "--game", ".", "--disable", all, "test.hog"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "test.hog: clean, 2 entries\n");
    // The same archive with its rules on gives errors, so the clean result above comes from
    // --disable.
    EXPECT_EQ(Run({"lint", "--game-kind", "generals", "test.hog"}).status, 1);
}

TEST_F(LintTest, JsonHoldsEachFindingWithItsArchiveRuleLevelAndEntry)
{
    ArchiveBuilder archive;
    // The byte E9 on its own is not valid UTF-8. In JSON the name is therefore shown with the
    // letter it stands for in Latin-1, and name_hex keeps the exact bytes.
    archive.Signature("BIG4").Add("caf\xE9.ini", "1").Add("CAF\xE9.ini", "2");
    WriteArchive(Described(archive).HeaderWord12(0), "a.big");
    ArchiveBuilder clean;
    clean.Add("b.txt", "b");
    WriteArchive(Described(clean), "b.big");
    WriteFile("junk.big", "not an archive");

    const CliResult result = Run({"lint", "--json", "--game-kind", "generals", "a.big", "junk.big", "b.big"});
    // The unreadable archive decides the status, outranking the 1 that the errors in a.big would
    // give. Its reason goes to standard error, and b.big after it is still linted.
    EXPECT_EQ(result.status, 2);
    EXPECT_THAT(result.err, HasSubstr("junk.big"));
    const std::string first = std::to_string(archive.DataOffset(0));
    // Findings about the archive as a whole come first, with a null entry and no name; those about
    // an entry follow. The totals at the end cover the archives together: two errors and one
    // warning, with the unreadable file adding to neither.
    EXPECT_EQ(result.out,
              "{\"archives\": [\n"
              "  {\"archive\": \"a.big\", \"readable\": true, \"format\": \"BIG4\", \"count\": 2, \"findings\": [\n"
              "   {\"rule\": \"game-signature\", \"level\": \"error\", \"entry\": null, \"reason\": "
              "\"signature \\\"BIG4\\\", but Command & Conquer: Generals, Zero Hour read \\\"BIGF\\\" only\"},\n"
              "   {\"rule\": \"first-data-word\", \"level\": \"warning\", \"entry\": null, \"reason\": "
              "\"the word at 12 reads 0 (big-endian), but the first data starts at byte " + first +
              " (so " + std::to_string(archive.DataOffset(0) - 1) + " is expected)\"},\n"
              "   {\"rule\": \"same-name\", \"level\": \"error\", \"entry\": 1, \"name\": \"CAF\xC3\xA9.ini\", "
              "\"name_hex\": \"434146e92e696e69\", \"reason\": \"the game sees the same name as entry 0 "
              "\\\"caf\xC3\xA9.ini\\\" (they differ only in letter case or separator) and loads only one of them\"}\n"
              "  ]},\n"
              "  {\"archive\": \"junk.big\", \"readable\": false},\n"
              "  {\"archive\": \"b.big\", \"readable\": true, \"format\": \"BIGF\", \"count\": 1, \"findings\": []}\n"
              " ], \"errors\": 2, \"warnings\": 1, \"notes\": 0}\n");
}

TEST_F(LintTest, SeveralArchivesAreReportedInTheOrderGivenAndAnyErrorMakesTheStatus)
{
    ArchiveBuilder warned;
    warned.Add("inner.big", "BIGF");
    WriteArchive(Described(warned), "warned.big");
    ArchiveBuilder failing;
    failing.Add("a", "1").Add("A", "2");
    WriteArchive(Described(failing), "failing.big");

    // The same archive given twice is reported twice, with two lines each time.
    const CliResult warnings = Run({"lint", "warned.big", "warned.big"});
    EXPECT_EQ(warnings.status, 0);
    EXPECT_EQ(Lines(warnings.out).size(), 4u);

    const CliResult both = Run({"lint", "warned.big", "failing.big"});
    EXPECT_EQ(both.status, 1);
    const std::vector<std::string> lines = Lines(both.out);
    ASSERT_EQ(lines.size(), 4u) << both.out;
    EXPECT_THAT(lines[0], HasSubstr("warned.big: entry 0 \"inner.big\": warning:"));
    EXPECT_EQ(lines[1], "warned.big: 0 errors, 1 warning, 0 notes in 1 entry");
    EXPECT_THAT(lines[2], HasSubstr("failing.big: entry 1 \"A\": error:"));
    EXPECT_EQ(lines[3], "failing.big: 1 error, 0 warnings, 0 notes in 2 entries");

    // Status 2 covers both bad usage and an archive that cannot be opened. In the last row it must
    // win over the 1 that failing.big would give.
    const struct
    {
        std::vector<std::string> args;
        const char* err;
    } usage[] = {
        {{"lint"}, "lint: expects at least one ARCHIVE"},
        {{"lint", "--game-kind", "ra2", "warned.big"}, "lint: unknown game kind \"ra2\""},
        {{"lint", "--list-rules", "warned.big"}, "lint: --list-rules takes no ARCHIVE"},
        {{"lint", "missing.big", "failing.big"}, "missing.big"},
    };
    for (const auto& u : usage) {
        const CliResult result = Run(u.args);
        EXPECT_EQ(result.status, 2) << u.err;
        EXPECT_THAT(result.err, HasSubstr(u.err));
    }
}

TEST_F(LintTest, AnArchiveInASubfolderOfTheGameFolderIsFoundOnlyWithGame)
{
    ArchiveBuilder archive;
    archive.Add("a.ini", "x");
    MakeFolder("game");
    MakeFolder("game/Data");
    MakeFolder("game/Data/old");
    MakeFolder("elsewhere");
    // The same sound archive in three places, so that a difference in the report can come from the
    // location alone.
    for (const char* path : {"game/top.big", "game/Data/old/stale.big", "elsewhere/x.big"})
        WriteArchive(Described(archive), path);

    // The last path passes through Data but ends in the game folder itself, so it must be resolved
    // before it is judged. The report still shows each path as it was typed.
    const CliResult result =
        Run({"lint", "--game", "game", "game/top.big", "game/Data/old/stale.big", "elsewhere/x.big",
             "./game/Data/../top.big"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(Lines(result.out),
              (std::vector<std::string>{
                  "game/top.big: clean, 1 entry",
                  "game/Data/old/stale.big: warning: lies in the subfolder \"Data/old\" of the game "
                  "folder, and the game reads it as well as the archives beside its program "
                  "[archive-in-subfolder]",
                  "game/Data/old/stale.big: 0 errors, 1 warning, 0 notes in 1 entry",
                  "elsewhere/x.big: clean, 1 entry",
                  "./game/Data/../top.big: clean, 1 entry",
              }));

    // The game folder given another way, and the archive from inside it.
    const CliResult fromInside = Run({"lint", "--game", "game/Data/..", "game/Data/old/stale.big"});
    EXPECT_THAT(fromInside.out, HasSubstr("[archive-in-subfolder]"));
    // Without --game there is no folder to measure the path against, and the rule stays silent.
    EXPECT_EQ(Run({"lint", "game/Data/old/stale.big"}).out, "game/Data/old/stale.big: clean, 1 entry\n");
}

// Without an ARCHIVE, --game checks what the game would load: every archive below its folder,
// subfolders too, then the base game's, in the order the game finds them.
TEST_F(LintTest, GameAloneChecksEveryArchiveTheGameFindsInItsOrder)
{
    // The three archives hold the same entry name. Two of them must still come out clean:
    // same-name compares entries within one archive, not across archives.
    ArchiveBuilder archive;
    archive.Add("a.ini", "x");
    MakeFolder("game");
    MakeFolder("game/Data");
    MakeFolder("game/Data/old");
    MakeFolder("base");
    for (const char* path : {"game/top.big", "game/Data/old/stale.big", "base/base.big"})
        WriteArchive(Described(archive), path);
    // Must not be picked up: linted as an archive it would be unreadable and turn the status into
    // 2.
    WriteFile("game/loose.ini", "not an archive");

    const CliResult result = Run({"lint", "--game", "game", "--base", "base"});
    EXPECT_EQ(result.status, 0) << result.err;
    std::string out = result.out;
    // The paths lint finds by itself may carry the platform's separator, so they are brought to
    // '/' before comparing.
    std::replace(out.begin(), out.end(), '\\', '/');
    const std::vector<std::string> lines = Lines(out);
    ASSERT_EQ(lines.size(), 4u) << out;
    EXPECT_THAT(lines[0], AllOf(HasSubstr("Data/old/stale.big: warning: "), HasSubstr("[archive-in-subfolder]")));
    EXPECT_THAT(lines[1], HasSubstr("Data/old/stale.big: 0 errors, 1 warning"));
    EXPECT_THAT(lines[2], HasSubstr("top.big: clean, 1 entry"));
    EXPECT_THAT(lines[3], HasSubstr("base.big: clean, 1 entry"));

    // --base adds to --game and is refused without it, even when an archive is named.
    EXPECT_EQ(Run({"lint", "--base", "base", "game/top.big"}).status, 2);
    EXPECT_EQ(Run({"lint"}).status, 2);
}

TEST_F(LintTest, ArchivesOfOtherToolsHaveNoErrors)
{
    const std::string dir = RealFixturesDir();
    // These archives are optional, so a checkout without them skips the test instead of failing
    // it.
    if (dir.empty())
        GTEST_SKIP() << "archives written by other tools are not here: " << TARNQUIL_REAL_FIXTURES_DIR;
    for (const char* name : {"bigf-two-entries.big", "big4-forward-slash.big", "big4-empty-entry-at-eof.big"}) {
        const CliResult result = Run({"lint", RealFixture(name)});
        // Warnings would pass here; an error would not.
        EXPECT_EQ(result.status, 0) << name << "\n" << result.out << result.err;
        EXPECT_THAT(result.out, HasSubstr(RealFixture(name) + ": ")) << name;
    }
    EXPECT_EQ(Run({"lint", RealFixture("bigf-two-entries.big")}).out,
              RealFixture("bigf-two-entries.big") + ": clean, 2 entries\n");
    // The file that passes above fails once a game that reads BIGF alone is named.
    EXPECT_EQ(Run({"lint", "--game-kind", "generals", RealFixture("big4-forward-slash.big")}).status, 1);
}

class LintCorpusTest : public CliTest, public ::testing::WithParamInterface<hostile::CorpusEntry> {};

// Lint finds an error wherever verify finds a problem, except verify's own name components
// longer than 255 bytes (a file system's limit, not the game's).
TEST_P(LintCorpusTest, EveryArchiveIsLintedWithoutACrashAndErrorsMatchVerify)
{
    const hostile::CorpusCase c = GetParam().make();
    WriteFile("case.hog", c.image);
    const CliResult lint = Run({"lint", "case.hog"});
    // Lint itself ends with 0, 1 or 2, so a higher status is taken as a crash. This is fatal to
    // the case because the comparisons below would mean nothing.
    ASSERT_LT(lint.status, 3) << "crashed: " << lint.err;
    const CliResult json = Run({"lint", "--json", "case.hog"});
    EXPECT_EQ(json.status, lint.status);
    const CliResult verify = Run({"verify", "case.hog"});
    // A long component makes verify report a problem lint does not know, so the statuses may
    // differ and are not compared. If verify could not read the archive at all, its status is 2
    // and lint must agree.
    if (verify.status == 2 || verify.out.find("component longer") == std::string::npos) {
        EXPECT_EQ(lint.status, verify.status) << lint.out << verify.out;
    }
}

// Each case is named after its corpus entry. GoogleTest requires such names to be unique and free
// of spaces and punctuation such as '-', so a new corpus entry has to keep to that.
INSTANTIATE_TEST_SUITE_P(Corpus, LintCorpusTest, ::testing::ValuesIn(hostile::HostileCorpus()),
                         [](const ::testing::TestParamInfo<hostile::CorpusEntry>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
