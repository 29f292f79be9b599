// diff and patch: what the game sees of two archives, folders or stacks compared name by name,
// and the patch archive that, stacked over the old side, shows the new one.
#include "CliFixture.h"

#include "ArchiveReadBack.h"
#include "HostileCorpus.h"
#include "archive/ContentHash.h"
#include "cli/DifferenceReport.h"

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// Runs diff and patch on pairs of archives, folders and layered stacks and compares the exit
// status and report with expected text. For diff, 0 means equal, 1 different and 2 trouble; patch
// gives 0 once it has written its file, unless asked to fail on removals. Expected hashes are
// computed from the same bytes that go into the archives. The longest test closes the circle: it
// builds a patch, reads it with a separate reader, then stacks it over the old side and compares
// the result with the new side through diff, extract and resolve.
class DiffTest : public CliTest
{
protected:
    // Writes an archive whose entry numbers follow the order of the list, which the JSON checks
    // rely on for "index". The signature is BIGF unless given.
    void Archive(const std::string& relative,
                 const std::vector<std::pair<std::string, std::string>>& entries,
                 const std::string& signature = "BIGF") const
    {
        ArchiveBuilder archive;
        archive.Signature(signature);
        for (const auto& entry : entries)
            archive.Add(entry.first, entry.second);
        WriteArchive(archive, relative);
    }
};

// Uses the hash functions from the included headers, so the tests pin down which bytes are hashed
// and where the text appears, not the hash algorithm itself.
std::string Hash(const std::string& bytes)
{
    return HashText(
        ContentHash64(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()));
}

// An archive and a folder that show the same files, named apart only by letter case and
// separators, are one view; so are two stacks whose winners agree whatever they shadow.
TEST_F(DiffTest, SidesThatShowTheSameAreEqual)
{
    Archive("old.big", {{"Data\\INI\\x.ini", "x"}, {"readme.txt", "hello"}});
    MakeFolder("new/data/ini");
    WriteFile("new/data/ini/X.INI", "x");
    WriteFile("new/README.TXT", "hello");
    CliResult result = Run({"diff", "old.big", "new"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "0 added, 0 removed, 0 changed, 0 renamed; 2 the same\n");

    // The first layer given is on top: patch.big hides the "old" of base.big, and the stack shows
    // a = "new" and b = "b", just as flat.big does.
    Archive("patch.big", {{"a", "new"}});
    Archive("base.big", {{"a", "old"}, {"b", "b"}});
    Archive("flat.big", {{"A", "new"}, {"B", "b"}});
    result = Run({"diff", "--old-layer", "patch.big", "--old-layer", "base.big", "flat.big"});
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    // One side may be a plain operand while the other is given as layers. Both copies of a are 3
    // bytes long, so only their contents show the change.
    result = Run({"diff", "base.big", "--new-layer", "patch.big", "--new-layer", "base.big"});
    EXPECT_EQ(result.status, 1);
    EXPECT_THAT(result.out, HasSubstr("changed  a  3 -> 3 bytes, " + Hash("old") + " -> " +
                                      Hash("new") + "\n"));
}

TEST_F(DiffTest, EveryKindOfDifferenceIsToldInTextAndJson)
{
    const std::string moved = GeneratedBytes(3000, 7);
    // edited.txt keeps its length and differs in the last byte, so a comparison by size alone
    // would miss it. The moved file has index 4 here, and fresh.txt has index 3 in new.big, as the
    // JSON below repeats.
    Archive("old.big", {{"same.txt", "same"},
                        {"gone.txt", "gone"},
                        {"grows.txt", "small"},
                        {"edited.txt", "abcd"},
                        {"art\\old.tga", moved},
                        {"empty-old", ""}});
    Archive("new.big", {{"SAME.TXT", "same"},
                        {"grows.txt", "larger"},
                        {"edited.txt", "abce"},
                        {"fresh.txt", "fresh"},
                        {"art/new.tga", moved},
                        {"empty-new", ""}});
    CliResult result = Run({"diff", "old.big", "new.big"});
    EXPECT_EQ(result.status, 1) << result.err;
    // Lines are sorted by name, and a rename stands under its new name. The two empty files have
    // equal contents but are told as one added and one removed: empty files are not paired as
    // renames. Added and removed files show no hash, which in JSON becomes null.
    EXPECT_EQ(result.out,
              "renamed  art\\old.tga -> art/new.tga  3000 bytes, " + Hash(moved) + "\n" +
                  "changed  edited.txt  4 -> 4 bytes, " + Hash("abcd") + " -> " + Hash("abce") + "\n" +
                  "added    empty-new  0 bytes\n"
                  "removed  empty-old  0 bytes\n"
                  "added    fresh.txt  5 bytes\n"
                  "removed  gone.txt  4 bytes\n"
                  "changed  grows.txt  5 -> 6 bytes, " + Hash("small") + " -> " + Hash("larger") + "\n" +
                  "2 added, 2 removed, 2 changed, 1 renamed; 1 the same\n");

    result = Run({"diff", "--json", "old.big", "new.big"});
    EXPECT_EQ(result.status, 1);
    // The top-level name is the new one, while each side keeps its own spelling and entry number.
    // The backslash of the old name is doubled by JSON escaping.
    EXPECT_THAT(result.out, HasSubstr("{\"kind\": \"renamed\", \"name\": \"art/new.tga\", \"old\": "
                                      "{\"layer\": \"old.big\", \"layer_index\": 0, \"index\": 4, "
                                      "\"name\": \"art\\\\old.tga\", \"size\": 3000, \"hash\": \"" +
                                      Hash(moved) + "\"}, \"new\": {\"layer\": \"new.big\""));
    EXPECT_THAT(result.out, HasSubstr("{\"kind\": \"added\", \"name\": \"fresh.txt\", \"old\": null, "
                                      "\"new\": {\"layer\": \"new.big\", \"layer_index\": 0, "
                                      "\"index\": 3, \"name\": \"fresh.txt\", \"size\": 5, "
                                      "\"hash\": null}}"));
    EXPECT_THAT(result.out, HasSubstr("\"added\": 2, \"removed\": 2, \"changed\": 2, "
                                      "\"renamed\": 1, \"same\": 1, \"equal\": false}\n"));
    result = Run({"diff", "--json", "old.big", "old.big"});
    EXPECT_EQ(result.status, 0);
    EXPECT_THAT(result.out, HasSubstr("\"differences\": [], "));
    EXPECT_THAT(result.out, HasSubstr("\"equal\": true}"));
}

// Of two removed copies with the bytes of one added copy, one is its rename and the other
// stays removed; bytes that differ at the end only are no rename.
TEST_F(DiffTest, ARenameTakesOneCopyWithTheSameBytes)
{
    // All five files are 7 bytes long, so size rules out no pair. b can take one copy of
    // "payload", and it takes a1 and leaves a2; near and c share six bytes and differ in the
    // seventh.
    Archive("old.big", {{"a1", "payload"}, {"a2", "payload"}, {"near", "payloaD"}});
    Archive("new.big", {{"b", "payload"}, {"c", "payloaX"}});
    const CliResult result = Run({"diff", "old.big", "new.big"});
    EXPECT_EQ(result.status, 1);
    EXPECT_THAT(result.out, HasSubstr("renamed  a1 -> b  7 bytes"));
    EXPECT_THAT(result.out, HasSubstr("removed  a2  7 bytes\n"));
    EXPECT_THAT(result.out, HasSubstr("added    c  7 bytes\n"));
    EXPECT_THAT(result.out, HasSubstr("removed  near  7 bytes\n"));
}

TEST_F(DiffTest, BadUsageAndUnreadableSidesAreTrouble)
{
    Archive("a.big", {{"a", "a"}});
    // In the third case --old-layer already gives the old side, so one operand is left to name the
    // new side and a second is too many. The other cases cover missing operands, options without
    // their partner, an unknown format and missing files.
    const struct
    {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"diff", "a.big"}, "diff: expects OLD and NEW"},
        {{"diff", "a.big", "a.big", "a.big"}, "diff: expects OLD and NEW"},
        {{"diff", "--old-layer", "a.big", "a.big", "a.big"}, "expects one operand"},
        {{"diff", "a.big", "missing.big"}, "missing.big: "},
        {{"diff", "--new-base", "x", "a.big"}, "--new-base goes with --new-game"},
        {{"patch", "a.big", "a.big"}, "patch: expects -o PATCH"},
        {{"patch", "--format", "zip", "a.big", "a.big", "-o", "p.big"}, "--format takes bigf"},
        {{"patch", "a.big", "missing.big", "-o", "p.big"}, "missing.big: "},
    };
    for (const auto& c : cases) {
        const CliResult result = Run(c.args);
        EXPECT_EQ(result.status, 2) << c.args.size() << " " << c.message;
        EXPECT_THAT(result.err, HasSubstr(c.message));
    }
    // Two of the patch cases name p.big as their output, and neither may leave it behind.
    EXPECT_FALSE(Exists("p.big"));

    // A broken layer among readable ones: what can be read is compared, and the status says
    // the comparison is not whole.
    WriteFile("broken.big", "BIGF");
    // The file holds a signature and nothing after it. Without that layer both sides are equal,
    // which alone would give 0, so the 2 shows that an unreadable layer outranks the result of the
    // comparison.
    const CliResult result = Run({"diff", "--old-layer", "broken.big", "--old-layer", "a.big", "a.big"});
    EXPECT_EQ(result.status, 2);
    EXPECT_THAT(result.err, HasSubstr("broken.big: "));
    EXPECT_THAT(result.out, HasSubstr("1 the same"));
}

// OLD is a folder over a BIG4 archive; NEW an archive with compressed entries. PATCH stacked
// over OLD shows NEW byte for byte, stored bytes included, but for the name it reports it
// cannot remove.
TEST_F(DiffTest, PatchOverOldShowsNewButWhatItCannotRemove)
{
    MakeFolder("old/mod");
    WriteFile("old/mod/loose.ini", "loose old");
    // The folder is the upper layer, so "shadowed" must never show up in a comparison. The old
    // view has five names: mod\loose.ini, keep.txt, gone.txt, big.dat and moved.dat.
    Archive("old.big",
            {{"mod\\loose.ini", "shadowed"}, {"keep.txt", "keep"}, {"gone.txt", "gone"},
             {"big.dat", GeneratedBytes(20000, 1)}, {"moved.dat", GeneratedBytes(5000, 2)}},
            "BIG4");
    MakeFolder("src/Mod");
    MakeFolder("src/Art");
    WriteFile("src/Mod/LOOSE.INI", "loose new");
    WriteFile("src/keep.txt", "keep");
    // The old contents with 4000 more bytes at the end. The long runs here and in fresh.txt give
    // --compress something to shrink.
    WriteFile("src/big.dat", GeneratedBytes(20000, 1) + std::string(4000, 'a'));
    // Same bytes as the old moved.dat under another path. The patch can add the new name but
    // cannot take away the old one.
    WriteFile("src/Art/moved.dat", GeneratedBytes(5000, 2));
    WriteFile("src/fresh.txt", std::string(3000, 'f'));
    ASSERT_EQ(Run({"create", "--compress", "new.big", "src"}).status, 0);

    // Written, so 0, though NEW removes names the patch cannot; 1 only when asked.
    CliResult result = Run({"patch", "--old-layer", "old", "--old-layer", "old.big", "new.big",
                            "-o", "patch.big"});
    EXPECT_EQ(result.status, 0) << result.err;
    const CliResult strict = Run({"patch", "--fail-on-removals", "--old-layer", "old", "--old-layer", "old.big",
                                  "new.big", "-o", "strict.big"});
    EXPECT_EQ(strict.status, 1) << strict.err;
    // The option changes the status alone: the patch is written all the same, byte for byte equal.
    EXPECT_EQ(ReadFile("strict.big"), ReadFile("patch.big"));
    EXPECT_THAT(result.out, HasSubstr("not removed  gone.txt  "));
    EXPECT_THAT(result.out, HasSubstr("not removed  moved.dat  "));
    // Four entries: the changed loose.ini and big.dat, the moved file and fresh.txt; keep.txt is
    // the same on both sides and left out. No --format is given and new.big is BIGF, so BIG4
    // follows the old side's archive. The two names still seen are gone.txt and moved.dat.
    EXPECT_THAT(result.out, HasSubstr("patch.big: 4 entries, BIG4; 2 names NEW removes are still seen\n"));
    // What the patch holds, read by the tests' own reader: the four files that differ from OLD,
    // with the bytes the test wrote, each stored as NEW stores it.
    ArchiveImage patch, made;
    std::string why;
    ASSERT_TRUE(ReadArchiveImage(ReadFile("patch.big"), patch, why)) << why;
    ASSERT_TRUE(ReadArchiveImage(ReadFile("new.big"), made, why)) << why;
    EXPECT_EQ(patch.signature, "BIG4");
    std::map<std::string, std::string> patched;
    ASSERT_TRUE(UnpackedContents(patch, patched, why)) << why;
    // Names keep the spelling of the new side, such as Mod\LOOSE.INI, although the old side writes
    // it in lower case.
    const std::map<std::string, std::string> changed{
        {"Art\\moved.dat", GeneratedBytes(5000, 2)},
        {"Mod\\LOOSE.INI", "loose new"},
        {"big.dat", GeneratedBytes(20000, 1) + std::string(4000, 'a')},
        {"fresh.txt", std::string(3000, 'f')}};
    EXPECT_EQ(patched, changed);
    // The map above compares unpacked contents; this compares stored bytes, so an entry packed
    // anew or stored in another form would fail here even with equal contents.
    for (const ArchiveImageEntry& entry : patch.entries) {
        for (const ArchiveImageEntry& source : made.entries) {
            if (source.name == entry.name) {
                EXPECT_EQ(entry.stored, source.stored) << entry.name;
            }
        }
    }

    // The stack over OLD against NEW: stored bytes compared, only the two removals remain.
    result = Run({"diff", "--old-layer", "patch.big", "--old-layer", "old", "--old-layer", "old.big",
                  "new.big"});
    EXPECT_EQ(result.status, 1) << result.err;
    // moved.dat is removed and not renamed, because Art\moved.dat is now on both sides and no
    // added file is left to pair it with. The five the same are the four from the patch and
    // keep.txt.
    EXPECT_EQ(result.out, "removed  gone.txt  4 bytes\n"
                          "removed  moved.dat  5000 bytes\n"
                          "0 added, 2 removed, 0 changed, 0 renamed; 5 the same\n");

    // And as extract writes them out, decoded.
    ASSERT_EQ(Run({"extract", "--decompress", "-C", "seen", "-L", "patch.big", "-L", "old", "-L", "old.big"}).status, 0);
    ASSERT_EQ(Run({"extract", "--decompress", "-C", "wanted", "new.big"}).status, 0);
    std::map<std::string, std::string> seen = FilesBelow("seen");
    // erase returns 1 only when the name was there, so these lines also prove that both files came
    // out before they are taken away for the comparison.
    EXPECT_EQ(seen.erase("gone.txt"), 1u);
    EXPECT_EQ(seen.erase("moved.dat"), 1u);
    EXPECT_EQ(seen, FilesBelow("wanted"));
    // Those are the files the test wrote, names apart by letter case only.
    const auto folded = [](const std::map<std::string, std::string>& files) {
        std::map<std::string, std::string> out;
        for (const auto& file : files) {
            std::string name = file.first;
            // The cast to unsigned char is needed because tolower is undefined for negative values
            // other than EOF, which a char above 0x7F can be.
            for (char& c : name)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            out[name] = file.second;
        }
        return out;
    };
    const std::map<std::string, std::string> seenFolded = folded(seen), wrote = folded(FilesBelow("src"));
    // Two passes, one for each direction: the first finds files that are missing or have other
    // bytes, the second finds extra ones. count comes before at, which would throw on a missing
    // name.
    for (const auto& file : wrote)
        EXPECT_TRUE(seenFolded.count(file.first) && seenFolded.at(file.first) == file.second) << file.first;
    for (const auto& file : seenFolded)
        EXPECT_TRUE(wrote.count(file.first)) << file.first;

    // Compressed entries keep their stored bytes: the patch's are NEW's.
    result = Run({"resolve", "-L", "patch.big", "-L", "new.big", "*"});
    EXPECT_EQ(result.status, 0);
    // A name that only new.big holds, such as keep.txt, has a single copy and nothing to differ
    // from, so this bears on the four names in both archives.
    EXPECT_THAT(result.out, Not(HasSubstr("differs")));
}

TEST_F(DiffTest, APatchOfEqualSidesIsAnEmptyArchiveAndAFailedOneLeavesNothing)
{
    Archive("a.big", {{"a", "a"}});
    CliResult result = Run({"patch", "a.big", "a.big", "-o", "p.big"});
    EXPECT_EQ(result.status, 0) << result.err;
    // Equal sides still produce a file, with a valid header and no entries, which list then
    // accepts.
    EXPECT_THAT(result.out, HasSubstr("p.big: 0 entries, BIGF; 0 names"));
    ArchiveImage image;
    std::string why;
    ASSERT_TRUE(ReadArchiveImage(ReadFile("p.big"), image, why)) << why;
    EXPECT_EQ(image.signature, "BIGF");
    EXPECT_TRUE(image.entries.empty());
    EXPECT_EQ(image.lengthWord, ReadFile("p.big").size());
    result = Run({"list", "p.big"});
    EXPECT_EQ(result.status, 0);

    MakeFolder("folder");
    WriteFile("folder/a", "b");
    // The folders no/such do not exist, and patch must fail without creating them on the way.
    result = Run({"patch", "--format", "big4", "a.big", "folder", "-o", "no/such/p.big"});
    EXPECT_EQ(result.status, 2);
    EXPECT_THAT(result.err, HasSubstr("cannot create"));
    EXPECT_FALSE(Exists("no"));
    result = Run({"patch", "--format", "big4", "a.big", "folder", "-o", "q.big"});
    EXPECT_EQ(result.status, 0) << result.err;
    ASSERT_TRUE(ReadArchiveImage(ReadFile("q.big"), image, why)) << why;
    // a.big is BIGF, so the BIG4 here shows that --format overrules the format of the old side.
    EXPECT_EQ(image.signature, "BIG4");
    ASSERT_EQ(image.entries.size(), 1u);
    EXPECT_EQ(image.entries[0].name, "a");
    EXPECT_EQ(image.entries[0].stored, "b");
}

TEST_F(DiffTest, HostileArchivesAsASideDoNotCrash)
{
    Archive("good.big", {{"good.txt", "good"}});
    const auto& corpus = hostile::HostileCorpus();
    for (size_t i = 0; i < corpus.size(); ++i) {
        // The same file is written anew for each sample, then tried as the old side, as the new
        // side, as a layer above a good archive and as the input of patch.
        WriteFile("hostile.big", corpus[i].make().image);
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"diff", "hostile.big", "good.big"},
              std::vector<std::string>{"diff", "--json", "good.big", "hostile.big"},
              std::vector<std::string>{"diff", "--old-layer", "hostile.big", "--old-layer",
                                       "good.big", "good.big"},
              std::vector<std::string>{"patch", "good.big", "hostile.big", "-o", "p.big"}}) {
            const CliResult result = Run(args);
            // Whether a sample is refused or partly read does not matter here. The status must be
            // 0, 1 or 2, the values the program gives by itself, and anything outside them counts
            // as a crash.
            EXPECT_LT(result.status, 3) << corpus[i].name << " " << args[0] << ": " << result.err;
            EXPECT_GE(result.status, 0) << corpus[i].name << " " << args[0];
        }
    }
}

}  // namespace
