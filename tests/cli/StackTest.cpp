// Stacks: archives and folders seen as one, as the game sees them, through resolve,
// conflicts, list and extract; the layers' precedence, one name whatever its letter case or
// separators, shadowed copies told identical or not, and broken layers left out.
#include "CliFixture.h"

#include "HostileCorpus.h"

#include <algorithm>

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

class StackTest : public CliTest
{
protected:
    // An archive holding each name with its bytes.
    void Archive(const std::string& relative,
                 const std::vector<std::pair<std::string, std::string>>& entries) const
    {
        ArchiveBuilder archive;
        for (const auto& entry : entries)
            archive.Add(entry.first, entry.second);
        const size_t slash = relative.rfind('/');
        if (slash != std::string::npos)
            MakeFolder(relative.substr(0, slash));
        WriteArchive(archive, relative);
    }
};

// A path as the program joins it below a folder given on the command line.
std::string Joined(const std::string& path)
{
#ifdef _WIN32
    std::string native = path;
    std::replace(native.begin(), native.end(), '/', '\\');
    return native;
#else
    return path;
#endif
}

// The layers named on the copy lines of resolve's text, in the order printed.
std::vector<std::string> CopyLayers(const std::string& text)
{
    std::vector<std::string> layers;
    size_t at = 0;
    while ((at = text.find("\n  ", at)) != std::string::npos) {
        const size_t begin = text.find_first_not_of(' ', text.find(' ', at + 3));
        const size_t end = text.find(": entry ", begin);
        layers.push_back(text.substr(begin, end - begin));
        at = end;
    }
    return layers;
}

// Every kind of layer holds data\ini\x.ini: a loose file, archives whose names sort apart by
// case and by digits, one in a subfolder, and the base game's.
TEST_F(StackTest, GameFolderLayersComeInTheOrderTheRuleGives)
{
    MakeFolder("game/Data/INI");
    WriteFile("game/Data/INI/x.ini", "loose");
    Archive("game/INIZH.big", {{"Data\\INI\\x.ini", "root"}});
    Archive("game/Data/INI/INIZH.big", {{"Data\\INI\\x.ini", "stale"}});
    Archive("game/600_Patch.big", {{"data\\ini\\x.ini", "patch"}});
    Archive("game/aaa.big", {{"Data/INI/X.INI", "lower"}});
    Archive("base/INI.big", {{"Data\\INI\\x.ini", "base"}});

    const std::string patch = Joined("game/600_Patch.big"), lower = Joined("game/aaa.big"),
                      stale = Joined("game/Data/INI/INIZH.big"), root = Joined("game/INIZH.big"),
                      base = Joined("base/INI.big");
    const struct
    {
        const char* order;
        std::vector<std::string> layers;
    } cases[] = {
        {"game", {"game", patch, lower, stale, root, base}},
        {"bytes", {"game", patch, stale, root, lower, base}},
        {"reverse", {"game", root, stale, lower, patch, base}},
    };
    for (const auto& c : cases) {
        const CliResult result = Run({"resolve", "--game", "game", "--base", "base", "--order",
                                      c.order, "DATA/ini/x.ini"});
        EXPECT_EQ(result.status, 0) << c.order << ": " << result.err;
        EXPECT_EQ(CopyLayers(result.out), c.layers) << c.order << ":\n" << result.out;
        EXPECT_THAT(result.out, HasSubstr("  wins     game: entry ")) << c.order;
    }
    // Without --order the game's rule; the loose file's name is as the folder writes it.
    EXPECT_EQ(Run({"resolve", "--game", "game", "--base", "base", "data\\ini\\x.ini"}).out,
              Run({"resolve", "--game", "game", "--base", "base", "--order", "game",
                   "data\\ini\\x.ini"}).out);
    EXPECT_THAT(Run({"resolve", "--game", "game", "data\\ini\\x.ini"}).out,
                Not(HasSubstr(base)));
}

TEST_F(StackTest, LayersOnTheCommandLineRankAsGivenAndComeBeforeTheGame)
{
    MakeFolder("game");
    Archive("game/ini.big", {{"x.ini", "game"}});
    Archive("mod1.big", {{"X.ini", "one"}});
    Archive("mod2.big", {{"x.INI", "two"}});

    CliResult result = Run({"resolve", "-L", "mod2.big", "--layer", "mod1.big", "--game", "game", "x.ini"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(CopyLayers(result.out), (std::vector<std::string>{"mod2.big", "mod1.big", Joined("game/ini.big")}));
    result = Run({"conflicts", "mod1.big", "mod2.big"});
    EXPECT_EQ(CopyLayers(result.out), (std::vector<std::string>{"mod1.big", "mod2.big"}));
}

TEST_F(StackTest, ResolveTellsShadowedCopiesThatAreTheSameFromThoseThatDiffer)
{
    Archive("a.big", {{"art\\house.dds", "AAAA"}, {"only-a.txt", "a"}});
    Archive("b.big", {{"ART/HOUSE.DDS", "AAAA"}, {"sounds\\step.wav", "one"}});
    Archive("c.big", {{"art\\house.dds", "AAAB"}, {"Sounds\\Step.wav", "two"}});
    Archive("d.big", {{"art\\house.dds", "AAAAA"}});

    const CliResult result = Run({"resolve", "-L", "a.big", "-L", "b.big", "-L", "c.big", "-L", "d.big",
                                  "art/house.dds", "SOUNDS/*.wav"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out,
              "art\\house.dds\n"
              "  wins     a.big: entry 0, 4 bytes\n"
              "  same     b.big: entry 0, 4 bytes, as \"ART/HOUSE.DDS\"\n"
              "  differs  c.big: entry 0, 4 bytes\n"
              "  differs  d.big: entry 0, 5 bytes\n"
              "sounds\\step.wav\n"
              "  wins     b.big: entry 1, 3 bytes\n"
              "  differs  c.big: entry 1, 3 bytes, as \"Sounds\\Step.wav\"\n");

    const CliResult json = Run({"resolve", "--json", "-L", "a.big", "-L", "b.big", "only-A.TXT"});
    EXPECT_EQ(json.status, 0) << json.err;
    EXPECT_EQ(json.out,
              "{\"layers\": [{\"index\": 0, \"path\": \"a.big\", \"kind\": \"archive\", \"readable\": true}, "
              "{\"index\": 1, \"path\": \"b.big\", \"kind\": \"archive\", \"readable\": true}], \"names\": [\n"
              "  {\"name\": \"only-a.txt\", \"identical\": true, \"copies\": [{\"layer\": \"a.big\", "
              "\"layer_index\": 0, \"index\": 1, \"name\": \"only-a.txt\", \"size\": 1, \"wins\": true, "
              "\"same_bytes\": null}]}\n"
              "]}\n");

    const CliResult missing = Run({"resolve", "-L", "a.big", "nothing.txt", "only-a.txt"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_THAT(missing.err, HasSubstr("no layer holds \"nothing.txt\""));
    EXPECT_THAT(missing.out, HasSubstr("only-a.txt\n  wins     a.big: entry 1"));
}

TEST_F(StackTest, TheLaterOfTwoEntriesOfOneNameInOneArchiveWins)
{
    Archive("dup.big", {{"x.ini", "first"}, {"y.ini", "y"}, {"X.INI", "second"}});
    Archive("low.big", {{"x.ini", "low"}});
    const CliResult result = Run({"resolve", "dup.big", "-L", "dup.big", "-L", "low.big", "x.ini"});
    EXPECT_EQ(CopyLayers(result.out), (std::vector<std::string>{"dup.big", "dup.big", "low.big"}));
    EXPECT_THAT(result.out, HasSubstr("  wins     dup.big: entry 2, 6 bytes"));
    EXPECT_THAT(result.out, HasSubstr("  differs  dup.big: entry 0, 5 bytes"));
    // A name held twice by one layer alone is no conflict between layers.
    EXPECT_EQ(Run({"conflicts", "dup.big"}).out, "0 names in more than one layer, 0 with copies that differ\n");
}

TEST_F(StackTest, ConflictsGroupsEveryNameOfSeveralLayersAndItsStatusSaysWhetherCopiesDiffer)
{
    Archive("a.big", {{"same.txt", "12345"}, {"other.txt", "xyz"}, {"alone-a.txt", "a"}});
    Archive("b.big", {{"SAME.txt", "12345"}, {"alone-b.txt", "b"}});
    Archive("c.big", {{"other.txt", "xyw"}});

    CliResult result = Run({"conflicts", "a.big", "b.big"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out,
              "same.txt\n"
              "  wins     a.big: entry 0, 5 bytes\n"
              "  same     b.big: entry 0, 5 bytes, as \"SAME.txt\"\n"
              "1 names in more than one layer, 0 with copies that differ\n");

    result = Run({"conflicts", "--differing", "a.big", "b.big", "c.big"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out,
              "other.txt\n"
              "  wins     a.big: entry 1, 3 bytes\n"
              "  differs  c.big: entry 0, 3 bytes\n"
              "2 names in more than one layer, 1 with copies that differ\n");

    result = Run({"conflicts", "--json", "--differing", "a.big", "c.big"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out,
              "{\"conflicts\": [\n"
              "  {\"name\": \"other.txt\", \"identical\": false, \"copies\": [{\"layer\": \"a.big\", "
              "\"layer_index\": 0, \"index\": 1, \"name\": \"other.txt\", \"size\": 3, \"wins\": true, "
              "\"same_bytes\": null}, {\"layer\": \"c.big\", \"layer_index\": 1, \"index\": 0, \"name\": "
              "\"other.txt\", \"size\": 3, \"wins\": false, \"same_bytes\": false}]}\n"
              "], \"count\": 1, \"differing\": 1, \"layers\": [{\"index\": 0, \"path\": \"a.big\", "
              "\"kind\": \"archive\", \"readable\": true}, {\"index\": 1, \"path\": \"c.big\", \"kind\": "
              "\"archive\", \"readable\": true}]}\n");
}

TEST_F(StackTest, ListAndExtractShowWhatTheGameSeesFromEachLayer)
{
    MakeFolder("mod/Data/INI");
    WriteFile("mod/Data/INI/x.ini", "from the folder");
    WriteFile("mod/ignored.big", "an archive is no loose file");
    Archive("patch.big", {{"data/ini/X.ini", "patched"}, {"Art\\a.tga", "art"}});
    Archive("base.big", {{"art\\a.tga", "old art"}, {"readme.txt", "hi"}});

    CliResult result = Run({"list", "-L", "mod", "patch.big", "base.big"});
    EXPECT_EQ(result.status, 0) << result.err;
    ArchiveBuilder patch;
    patch.Add("data/ini/X.ini", "patched").Add("Art\\a.tga", "art");
    ArchiveBuilder base;
    base.Add("art\\a.tga", "old art").Add("readme.txt", "hi");
    EXPECT_EQ(result.out,
              "        15          -          - mod Data\\INI\\x.ini\n"
              "         3 " + std::string(10 - std::to_string(patch.DataOffset(1)).size(), ' ') +
                  std::to_string(patch.DataOffset(1)) + "          - patch.big Art\\a.tga\n"
              "         2 " + std::string(10 - std::to_string(base.DataOffset(1)).size(), ' ') +
                  std::to_string(base.DataOffset(1)) + "          - base.big readme.txt\n");

    result = Run({"list", "--json", "-L", "mod", "-L", "base.big"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_THAT(result.out, HasSubstr("\"count\": 3, \"entries\": [\n  {\"layer\": \"mod\", \"layer_index\": 0, "
                                      "\"index\": 0, \"name\": \"Data\\\\INI\\\\x.ini\", \"size\": 15, "
                                      "\"offset\": null, \"compressed\": false, \"unpacked_size\": 15},"));
    EXPECT_THAT(result.out, HasSubstr("{\"layer\": \"base.big\", \"layer_index\": 1, \"index\": 1, \"name\": "
                                      "\"readme.txt\", \"size\": 2, \"offset\": "));

    result = Run({"extract", "-C", "out", "-L", "mod", "-L", "patch.big", "-L", "base.big"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(FilesBelow("out"), (std::map<std::string, std::string>{
                                     {"Data/INI/x.ini", "from the folder"},
                                     {"Art/a.tga", "art"},
                                     {"readme.txt", "hi"}}));

    result = Run({"extract", "-C", "some", "-L", "patch.big", "-L", "base.big", "ART/*", "none*"});
    EXPECT_EQ(result.status, 1);
    EXPECT_THAT(result.err, HasSubstr("no layer holds a name matching \"none*\""));
    EXPECT_EQ(FilesBelow("some"), (std::map<std::string, std::string>{{"Art/a.tga", "art"}}));

    // -O: the winning copies' bytes, a loose file's as it is.
    result = Run({"extract", "-O", "-L", "mod", "-L", "patch.big", "-L", "base.big", "DATA/INI/*", "art/*"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "from the folderart");
}

// x.ini is held by the folder and by patch.big, a.txt by patch.big and base.big: only the
// winners' lines are printed, each after its layer, whatever the output's form.
TEST_F(StackTest, GrepSearchesTheWinningCopiesOnlyAndNamesTheirLayers)
{
    MakeFolder("mod/Data/INI");
    WriteFile("mod/Data/INI/x.ini", "Damage = 1 loose\n");
    Archive("patch.big", {{"data\\ini\\X.ini", "Damage = 2 shadowed\n"}, {"a.txt", "x\nDamage in patch\n"}});
    Archive("base.big", {{"A.TXT", "Damage shadowed too\n"}, {"b.txt", "none here\n"}});
    const std::vector<std::string> stack = {"-L", "mod", "patch.big", "base.big"};
    const auto grep = [&](std::vector<std::string> args) {
        args.insert(args.begin(), "grep");
        args.insert(args.end(), stack.begin(), stack.end());
        return Run(args);
    };

    CliResult result = grep({"Damage"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "mod:Data\\INI\\x.ini:1:Damage = 1 loose\npatch.big:a.txt:2:Damage in patch\n");
    EXPECT_EQ(grep({"-l", "-i", "DAMAGE"}).out, "mod:Data\\INI\\x.ini\npatch.big:a.txt\n");
    EXPECT_EQ(grep({"-c", "Damage"}).out, "mod:Data\\INI\\x.ini:1\npatch.big:a.txt:1\nbase.big:b.txt:0\n");
    EXPECT_EQ(grep({"-c", "--include", "*.TXT", "Damage"}).out, "patch.big:a.txt:1\nbase.big:b.txt:0\n");
    EXPECT_THAT(grep({"--json", "loose"}).out,
                HasSubstr("{\"layer\": \"mod\", \"layer_index\": 0, \"index\": 0, \"entry\": "
                          "\"Data\\\\INI\\\\x.ini\", \"line\": 1, \"text\": \"Damage = 1 loose\"}\n"));

    result = grep({"shadowed"});
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_EQ(result.out, "");

    // An entry that cannot be read is reported with its layer, and the rest is searched.
    ArchiveBuilder outside;
    outside.Add("c.txt", "Damage outside").Add("d.txt", "Damage inside\n");
    outside.Offset(0, 4000000000u);
    WriteArchive(outside, "outside.big");
    result = Run({"grep", "Damage", "-L", "outside.big", "-L", "missing.big"});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "outside.big:d.txt:1:Damage inside\n");
    EXPECT_THAT(result.err, HasSubstr("outside.big: entry 0 \"c.txt\": data at offset 4000000000"));
    EXPECT_THAT(result.err, HasSubstr("missing.big: "));
}

TEST_F(StackTest, EachBrokenLayerIsReportedAndTheRestStillServed)
{
    MakeFolder("game");
    const auto& corpus = hostile::HostileCorpus();
    for (size_t i = 0; i < corpus.size(); ++i)
        WriteFile("game/" + std::to_string(100 + i) + ".big", corpus[i].make().image);
    Archive("game/000_good.big", {{"good.txt", "good"}});

    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"list", "--game", "game"},
          std::vector<std::string>{"conflicts", "--game", "game"},
          std::vector<std::string>{"resolve", "--game", "game", "*"},
          std::vector<std::string>{"grep", "good", "--game", "game"},
          std::vector<std::string>{"extract", "-C", "out", "--game", "game"}}) {
        const CliResult result = Run(command);
        ASSERT_LT(result.status, 3) << command[0] << " crashed: " << result.err;
        for (size_t i = 0; i < corpus.size(); ++i) {
            const hostile::CorpusCase c = corpus[i].make();
            const std::string layer = Joined("game/" + std::to_string(100 + i) + ".big");
            if (c.openStatus.rfind("Files: ", 0) != 0) {
                EXPECT_THAT(result.err, HasSubstr("tarnquil-cli: " + layer + ": "))
                    << command[0] << " " << corpus[i].name;
            }
        }
        if (command[0] != "conflicts") {
            EXPECT_THAT(result.out + (Exists("out/good.txt") ? ReadFile("out/good.txt") : ""),
                        HasSubstr("good"))
                << command[0];
        }
    }
    EXPECT_EQ(ReadFile("out/good.txt"), "good");
}

TEST_F(StackTest, RealArchivesStackTogether)
{
    const std::string dir = RealFixturesDir();
    if (dir.empty())
        GTEST_SKIP() << "no real fixtures";
    const std::vector<std::string> names = {"bigf-two-entries.big", "big4-forward-slash.big",
                                            "big4-empty-entry-at-eof.big"};
    std::vector<std::string> args = {"list", "--order", "game"};
    size_t lines = 0;
    for (const std::string& name : names) {
        args.push_back(RealFixture(name));
        const CliResult single = Run({"list", RealFixture(name)});
        ASSERT_EQ(single.status, 0) << single.err;
        lines += static_cast<size_t>(std::count(single.out.begin(), single.out.end(), '\n'));
    }
    const CliResult stacked = Run(args);
    ASSERT_EQ(stacked.status, 0) << stacked.err;
    const size_t stackedLines = static_cast<size_t>(std::count(stacked.out.begin(), stacked.out.end(), '\n'));
    EXPECT_GT(stackedLines, 0u);
    EXPECT_LE(stackedLines, lines);
    args.erase(args.begin(), args.begin() + 3);
    args.insert(args.begin(), "conflicts");
    const CliResult conflicts = Run(args);
    EXPECT_LT(conflicts.status, 2) << conflicts.err;
    EXPECT_THAT(conflicts.out, HasSubstr("names in more than one layer"));
}

TEST_F(StackTest, AddReplacesTheEntryTheGameWouldLoadUnlessAskedForExactNames)
{
    MakeFolder("src/data/ini");
    WriteFile("src/data/ini/x.ini", "new");
    const std::vector<std::vector<std::string>> runs = {
        {"add", "mod.big", "src"}, {"add", "--names", "game", "mod.big", "src"},
        {"add", "--names", "exact", "mod.big", "src"}};
    for (const std::vector<std::string>& args : runs) {
        const std::string rule = args.size() > 3 ? args[2] : "default";
        Archive("mod.big", {{"Data\\INI\\x.ini", "old"}, {"other.txt", "o"}});
        const CliResult added = Run(args);
        ASSERT_EQ(added.status, 0) << rule << ": " << added.err;
        const CliResult resolved = Run({"resolve", "-L", "mod.big", "DATA/INI/X.INI"});
        if (rule != "exact") {
            EXPECT_THAT(added.out, HasSubstr("1 replaced, 2 entries"));
            // The stored name stays, the bytes are the new ones.
            EXPECT_EQ(resolved.out, "Data\\INI\\x.ini\n  wins     mod.big: entry 0, 3 bytes\n");
            EXPECT_EQ(Run({"extract", "-C", "out-" + rule, "mod.big", "Data/INI/x.ini"}).status, 0);
            EXPECT_EQ(ReadFile("out-" + rule + "/Data/INI/x.ini"), "new");
        } else {
            EXPECT_THAT(added.out, HasSubstr("1 added, 3 entries"));
            EXPECT_THAT(resolved.out, HasSubstr("  differs  mod.big: entry"));
        }
    }
    EXPECT_EQ(Run({"add", "--names", "folded", "mod.big", "src"}).status, 2);
}

// The game opens the archives it finds in its folders, not archives stored inside them: an
// entry that is an archive is one file of its layer, and what it holds is no layer of its own.
TEST_F(StackTest, AnArchiveInsideAnArchiveIsAnEntryAndNoLayer)
{
    ArchiveBuilder inner;
    inner.Add("data\\ini\\x.ini", "from the nested archive");
    const std::vector<unsigned char> image = inner.Bytes();
    MakeFolder("game");
    Archive("game/mod.big", {{"inner.big", std::string(image.begin(), image.end())}, {"a.txt", "a"}});

    const CliResult list = Run({"list", "--game", "game"});
    EXPECT_EQ(list.status, 0) << list.err;
    EXPECT_THAT(list.out, HasSubstr("inner.big"));
    EXPECT_THAT(list.out, Not(HasSubstr("x.ini")));
    const CliResult resolved = Run({"resolve", "--game", "game", "data/ini/x.ini"});
    EXPECT_EQ(resolved.status, 1);
    EXPECT_THAT(resolved.err, HasSubstr("no layer holds"));
    const CliResult lint = Run({"lint", "--game", "game"});
    EXPECT_THAT(lint.out, HasSubstr("[nested-archive]"));
}

TEST_F(StackTest, BadStackOptionsAreBadUsage)
{
    Archive("a.big", {{"a", "a"}});
    MakeFolder("game");
    const struct
    {
        std::vector<std::string> args;
        const char* error;
    } cases[] = {
        {{"resolve", "--base", "game", "x"}, "--base goes with --game"},
        {{"resolve", "--game", "game", "--order", "alphabetical", "x"}, "--order takes game, bytes or reverse"},
        {{"conflicts"}, "expects the layers of a stack"},
        {{"resolve", "-L", "a.big"}, "expects a NAME or PATTERN"},
        {{"list", "-L", "missing.big", "also-missing.big"}, "no layer of the stack can be read"},
    };
    for (const auto& c : cases) {
        const CliResult result = Run(c.args);
        EXPECT_EQ(result.status, 2) << c.args[0];
        EXPECT_THAT(result.err, HasSubstr(c.error)) << c.args[0];
    }
}

}  // namespace
