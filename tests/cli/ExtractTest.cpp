// extract: folder trees, --flat, patterns, refused names, data outside the file, existing
// files, and failures that stop only their own entry.
#include "CliFixture.h"

#include "engine/PatternMatch.h"


using ::testing::ElementsAre;
using ::testing::HasSubstr;
using Files = std::map<std::string, std::string>;

namespace {

class ExtractTest : public CliTest {};

#ifdef _WIN32
const std::string kSeparator = "\\";
#else
const std::string kSeparator = "/";
#endif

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

TEST_F(ExtractTest, BothSeparatorsMakeFoldersBelowTheOutputFolder)
{
    ArchiveBuilder archive;
    archive.Add("readme.txt", "Read me first.\r\n")
        .Add("textures\\grass.tga", GeneratedBytes(70000, 1))
        .Add("sounds/steps/step.wav", GeneratedBytes(4099, 2))
        .Add("a\\\\b\\.\\c.txt", "dropped empty and dot components")
        .Add("empty.dat")
        .Add("textures\\rock.tga", GeneratedBytes(10, 3));
    WriteArchive(archive);

    const CliResult result = Run({"extract", "test.hog", "-C", "out"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(FilesBelow("out"), (Files{{"readme.txt", archive.EntryData(0)},
                                        {"textures/grass.tga", archive.EntryData(1)},
                                        {"sounds/steps/step.wav", archive.EntryData(2)},
                                        {"a/b/c.txt", archive.EntryData(3)},
                                        {"empty.dat", ""},
                                        {"textures/rock.tga", archive.EntryData(5)}}));
}

TEST_F(ExtractTest, WithoutDashCTheCurrentFolderAndAMissingDashCFolderIsMade)
{
    ArchiveBuilder archive;
    archive.Add("here.txt", "here");
    WriteArchive(archive);
    EXPECT_EQ(Run({"extract", "test.hog"}).status, 0);
    EXPECT_EQ(ReadFile("here.txt"), "here");
    EXPECT_EQ(Run({"extract", "--directory=new/deeper", "test.hog"}).status, 0);
    EXPECT_EQ(ReadFile("new/deeper/here.txt"), "here");
}

TEST_F(ExtractTest, FlatJoinsTheNameAsStoredAndMakesNoFolders)
{
    ArchiveBuilder archive;
    archive.Add("top.txt", "top").Add("textures\\grass.tga", "grass").Add("nofolder/x.txt", "x");
    WriteArchive(archive);
    MakeFolder("out/textures");

    const CliResult result = Run({"extract", "--flat", "test.hog", "-C", "out"});
    EXPECT_EQ(result.status, 1);
    // A '/' never makes a folder with --flat: "nofolder" does not exist, so the entry fails.
    EXPECT_THAT(result.err, HasSubstr("test.hog: entry 2 \"nofolder/x.txt\": cannot create "));
#ifdef _WIN32
    EXPECT_EQ(FilesBelow("out"), (Files{{"top.txt", "top"}, {"textures/grass.tga", "grass"}}));
#else
    // On Linux a '\' is an ordinary byte of a file name.
    EXPECT_EQ(FilesBelow("out"), (Files{{"top.txt", "top"}, {"textures\\grass.tga", "grass"}}));
#endif
}

TEST_F(ExtractTest, PatternsPickEntriesAndStarCrossesSeparators)
{
    ArchiveBuilder archive;
    for (const char* name : {"readme.txt", "docs\\guide.txt", "sounds\\step.wav", "sounds/jump.wav",
                             "a.bin", "b.bin", "bracket[1].dat", "Upper.TXT"})
        archive.Add(name, std::string("data of ") + name);
    WriteArchive(archive);

    // Names are matched as the game compares them, letter case left out, unless --exact.
    const struct
    {
        std::vector<std::string> patterns;
        std::vector<std::string> files;
        int status = 0;
    } cases[] = {
        {{"*.txt"}, {"Upper.TXT", "docs/guide.txt", "readme.txt"}},
        {{"--exact", "*.txt"}, {"docs/guide.txt", "readme.txt"}},
        {{"sounds/*"}, {"sounds/jump.wav", "sounds/step.wav"}},
        {{"SOUNDS\\J*"}, {"sounds/jump.wav"}},
        {{"--exact", "SOUNDS\\J*", "sounds\\j*"}, {"sounds/jump.wav"}, 1},
        {{"?.bin"}, {"a.bin", "b.bin"}},
        {{"[!a]*.bin"}, {"b.bin"}},
        {{"[!A]*.BIN"}, {"b.bin"}},
        {{"*[[]*"}, {"bracket[1].dat"}},
        {{"--exact", "*.TXT", "a.*"}, {"Upper.TXT", "a.bin"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"extract", "test.hog", "-C", "out"};
        args.insert(args.end(), c.patterns.begin(), c.patterns.end());
        const CliResult result = Run(args);
        EXPECT_EQ(result.status, c.status) << c.patterns.back() << ": " << result.err;
        std::vector<std::string> written;
        for (const auto& file : FilesBelow("out"))
            written.push_back(file.first);
        EXPECT_EQ(written, c.files) << c.patterns.back();
        RemoveFolder("out");
    }
}

// -v names each file as it is written, on stdout, and a skipped one on stderr as ever; -q
// leaves only the errors.
TEST_F(ExtractTest, VerboseNamesEachFileWrittenAndQuietOnlyTheErrors)
{
    ArchiveBuilder archive;
    archive.Add("Data\\INI\\a.ini", "a").Add("b.txt", "b");
    WriteArchive(archive);
    WriteFile("out/b.txt", "older");
    const CliResult verbose = Run({"extract", "-v", "test.hog", "-C", "out"});
    EXPECT_EQ(verbose.status, 1);
    EXPECT_EQ(verbose.out, "out" + kSeparator + "Data" + kSeparator + "INI" + kSeparator + "a.ini\n");
    EXPECT_THAT(verbose.err, HasSubstr("entry 1 \"b.txt\": skipped: out" + kSeparator + "b.txt exists"));
    const CliResult quiet = Run({"extract", "--quiet", "--overwrite", "test.hog", "-C", "out"});
    EXPECT_EQ(quiet.status, 0) << quiet.err;
    EXPECT_EQ(quiet.out + quiet.err, "");
    EXPECT_EQ(FilesBelow("out"), (Files{{"Data/INI/a.ini", "a"}, {"b.txt", "b"}}));
}

TEST_F(ExtractTest, PatternThatMatchesNothingIsReportedAndTheOthersStillRun)
{
    ArchiveBuilder archive;
    archive.Add("a.txt", "a");
    WriteArchive(archive);
    const CliResult result = Run({"extract", "test.hog", "-C", "out", "*.wav", "a.*"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "tarnquil-cli: test.hog: no entry matches \"*.wav\"\n");
    EXPECT_EQ(FilesBelow("out"), (Files{{"a.txt", "a"}}));
}

TEST_F(ExtractTest, NamesThatWouldLeaveTheFolderAreSkippedWithAnErrorEach)
{
    const struct
    {
        const char* name;
        const char* reason;
    } refused[] = {
        {"..\\up1.txt", "two-dot component would leave the output folder"},
        {"sub/../../up2.txt", "two-dot component would leave the output folder"},
        {"...\\up3.txt", "two-dot component would leave the output folder"},
        {"\\abs1.txt", "absolute name"},
        {"/abs2.txt", "absolute name"},
        {"\\\\server\\share\\unc.txt", "absolute name"},
        {"C:\\drive1.txt", "drive-letter name"},
        {"c:drive2.txt", "drive-letter name"},
        {"name:stream", "':' in name (a drive or a stream on Windows)"},
        {"NUL", "device name"},
        {"com1.txt", "device name"},
        {"sub\\aux", "device name"},
        {"", "empty name"},
        {"folder\\", "names a folder, not a file"},
    };
    ArchiveBuilder archive;
    archive.Add("first.txt", "first");
    for (const auto& r : refused)
        archive.Add(r.name, "must not be written");
    archive.Add("sub\\last.txt", "last");
    WriteArchive(archive);

    const CliResult result = Run({"extract", "test.hog", "-C", "out"});
    EXPECT_EQ(result.status, 1);
    std::vector<std::string> expected;
    for (size_t i = 0; i < std::size(refused); ++i)
        expected.push_back("tarnquil-cli: test.hog: entry " + std::to_string(i + 1) + " \"" +
                           refused[i].name + "\": skipped: " + refused[i].reason);
    EXPECT_EQ(Lines(result.err), expected);
    EXPECT_EQ(FilesBelow("out"), (Files{{"first.txt", "first"}, {"sub/last.txt", "last"}}));
    EXPECT_EQ(NamesIn(""), (std::vector<std::string>{"out", "test.hog"}));
}

TEST_F(ExtractTest, DataOutsideTheFileIsSkippedAndTheRestIsWritten)
{
    ArchiveBuilder archive;
    archive.Add("ok.txt", "fine").Add("wraps.bin").Add("past-end.bin").Add("whole.bin").Add("last.txt", "tail");
    const uint32_t length = static_cast<uint32_t>(archive.Bytes().size());
    archive.Offset(1, 0xFFFFFFF0u).Size(1, 0x20);
    archive.Offset(2, length - 2).Size(2, 10);
    archive.Offset(3, 0).Size(3, length);
    WriteArchive(archive);

    const CliResult result = Run({"extract", "test.hog", "-C", "out"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(Lines(result.err),
              (std::vector<std::string>{
                  "tarnquil-cli: test.hog: entry 1 \"wraps.bin\": skipped: data at offset 4294967280 "
                  "of size 32 lies outside the file (" + std::to_string(length) + " bytes)",
                  "tarnquil-cli: test.hog: entry 2 \"past-end.bin\": skipped: data at offset " +
                      std::to_string(length - 2) + " of size 10 lies outside the file (" +
                      std::to_string(length) + " bytes)"}));
    EXPECT_EQ(FilesBelow("out"),
              (Files{{"ok.txt", "fine"}, {"whole.bin", archive.String()}, {"last.txt", "tail"}}));
}

TEST_F(ExtractTest, ExistingFilesAreKeptUnlessOverwriteIsGiven)
{
    ArchiveBuilder archive;
    archive.Add("a.txt", "archive a").Add("dir\\b.txt", "archive b");
    WriteArchive(archive);
    WriteFile("out/a.txt", "mine, longer than the entry");

    const CliResult kept = Run({"extract", "test.hog", "-C", "out"});
    EXPECT_EQ(kept.status, 1);
    EXPECT_EQ(kept.err, "tarnquil-cli: test.hog: entry 0 \"a.txt\": skipped: out" +
                            kSeparator +
                            "a.txt exists (--overwrite replaces it)\n");
    EXPECT_EQ(ReadFile("out/a.txt"), "mine, longer than the entry");
    EXPECT_EQ(ReadFile("out/dir/b.txt"), "archive b");
}

TEST_F(ExtractTest, OverwriteReplacesFilesAndTheLaterOfTwoSameNamesWins)
{
    ArchiveBuilder archive;
    archive.Add("a.txt", "archive a").Add("a.txt", "second a");
    WriteArchive(archive);
    WriteFile("out/a.txt", "mine, longer than the entry");

    const CliResult result = Run({"extract", "--overwrite", "test.hog", "-C", "out"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(ReadFile("out/a.txt"), "second a");
}

TEST_F(ExtractTest, OverwriteNeverTruncatesTheArchiveBeingRead)
{
    ArchiveBuilder archive;
    archive.Add("test.hog", std::string(5000, 'x')).Add("after.txt", "after");
    WriteArchive(archive);
    const std::string before = ReadFile("test.hog");

    const CliResult result = Run({"extract", "--overwrite", "test.hog", "-C", "."});
    EXPECT_EQ(result.status, 1);
    EXPECT_THAT(result.err, HasSubstr("entry 0 \"test.hog\": skipped: "));
    EXPECT_THAT(result.err, HasSubstr("test.hog is the archive itself"));
    EXPECT_EQ(ReadFile("test.hog"), before);
    EXPECT_EQ(ReadFile("after.txt"), "after");
}

TEST_F(ExtractTest, FileWhereAFolderIsNeededFailsOnlyThatEntry)
{
    ArchiveBuilder archive;
    archive.Add("textures\\grass.tga", "grass").Add("other.txt", "other");
    WriteArchive(archive);
    WriteFile("out/textures", "a file, not a folder");

    const CliResult result = Run({"extract", "test.hog", "-C", "out"});
    EXPECT_EQ(result.status, 1);
    EXPECT_THAT(result.err, HasSubstr("entry 0 \"textures\\grass.tga\": skipped: cannot make folder "));
    EXPECT_EQ(FilesBelow("out"), (Files{{"other.txt", "other"}, {"textures", "a file, not a folder"}}));
}

TEST(PatternMatch, SetsRangesAndStarsByTheRulesInTheHelp)
{
    const struct
    {
        const char* pattern;
        const char* name;
        bool matches;
    } cases[] = {
        {"*", "", true},
        {"*", "a\\b/c", true},
        {"a*c", "abc\\xc", true},
        {"a*c", "abcx", false},
        {"*.txt", "dir\\file.txt", true},
        {"*.txt", "file.txt.bak", false},
        {"?", "\\", true},
        {"??", "a", false},
        {"a/b", "a\\b", true},
        {"a\\b", "a/b", true},
        {"[abc]x", "bx", true},
        {"[a-c]x", "dx", false},
        {"[!a-c]x", "dx", true},
        {"[^a-c]x", "ax", false},
        {"[]]", "]", true},
        {"[!]]", "]", false},
        {"[a-]", "-", true},
        {"[", "[", true},
        {"[ab", "[ab", true},
        {"Readme", "readme", false},
        {"*a*a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},
        {"caf\xE9*", "caf\xE9.txt", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MatchesPattern(c.pattern, c.name), c.matches) << c.pattern << " vs " << c.name;
}

}  // namespace
