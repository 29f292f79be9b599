// The hostile corpus (tests/hostile) through every subcommand: unreadable archives are
// status 2, readable ones list every row, extract never writes outside its folder, writes
// what the window program writes wherever the name means the same file, and verify flags
// every archive that extract complains about.
#include "CliFixture.h"

#include "HostileCorpus.h"
#include "archive/IndexReader.h"
#include "engine/EntryNameRules.h"

#include <algorithm>
#include <set>

#ifdef _WIN32
#include "ScratchFiles.h"
#endif

using ::testing::HasSubstr;

namespace {

class HostileCorpusTest : public CliTest, public ::testing::WithParamInterface<hostile::CorpusEntry> {};

size_t CountLines(const std::string& text)
{
    return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

TEST_P(HostileCorpusTest, EverySubcommandHandlesTheArchiveAndStaysInItsFolder)
{
    const hostile::CorpusCase c = GetParam().make();
    WriteFile("case.hog", c.image);

    const CliResult list = Run({"list", "case.hog"});
    ASSERT_LT(list.status, 3) << "crashed: " << list.err;
    if (c.openStatus.rfind("Files: ", 0) != 0) {
        // "Bad Format" and "Can't open file." in the window program.
        EXPECT_EQ(list.status, 2);
        EXPECT_THAT(list.err, HasSubstr("tarnquil-cli: case.hog: "));
        EXPECT_EQ(Run({"extract", "case.hog", "-C", "out"}).status, 2);
        EXPECT_EQ(Run({"verify", "case.hog"}).status, 2);
        EXPECT_FALSE(Exists("out"));
        return;
    }
    const std::vector<std::pair<std::string, std::string>> rows = hostile::RowsOfImage(c.image);
    // 1 where entries lie outside the file, which it counts.
    EXPECT_TRUE(list.status == 0 || (list.status == 1 && list.err.find("outside the file") != std::string::npos))
        << list.status << ": " << list.err;
    EXPECT_EQ(CountLines(list.out), rows.size());

    // --overwrite: as in the window program, the later of two entries of one name wins.
    const CliResult extract = Run({"extract", "--overwrite", "case.hog", "-C", "out"});
    EXPECT_LT(extract.status, 2) << extract.err;
    const bool windowHadErrors = c.extractStatus.find(" Errors") != std::string::npos;
    if (windowHadErrors) {
        EXPECT_EQ(extract.status, 1);
    }
    EXPECT_EQ(extract.status != 0, !extract.err.empty());

    // What the window program writes under an entry's own plain name, we write too.
    std::set<std::string> entryNames;
    for (const auto& row : rows)
        entryNames.insert(row.first);
    const std::map<std::string, std::string> written = FilesBelow("out");
    for (const auto& [name, bytes] : c.files) {
        if (!entryNames.count(name) || !EntryNameRefusal(name.c_str()).empty() ||
            name.find_first_of("\\/") != std::string::npos)
            continue;
        EXPECT_EQ(ReadFile("out/" + name), bytes) << name;
    }
    // Every file written holds the bytes of some entry.
    std::set<std::string> entryData;
    ArchiveIndex index;
    const auto* view = reinterpret_cast<const unsigned char*>(c.image.data());
    ASSERT_EQ(ReadArchiveIndex(view, c.image.size(), index, nullptr), IndexOutcome::Read);
    for (int32_t i = 0; i < index.count; ++i)
        if (uint64_t(index.entries[i].offset) + index.entries[i].size <= c.image.size())
            entryData.insert(c.image.substr(index.entries[i].offset, index.entries[i].size));
    for (const auto& [path, bytes] : written)
        EXPECT_TRUE(entryData.count(bytes)) << path;

    // Nothing outside out/: the test folder holds what the test made and nothing more.
    EXPECT_EQ(NamesIn(""), (std::vector<std::string>{"case.hog", "out"}));
    EXPECT_EQ(NamesInRoot(), (std::vector<std::string>{"io", "work"}));
#ifdef _WIN32
    for (const std::string& path : c.mustNotExist)
        EXPECT_FALSE(FileExists(path)) << path;
#endif

    const CliResult verify = Run({"verify", "case.hog"});
    if (extract.status != 0) {
        EXPECT_EQ(verify.status, 1) << verify.out;
    }
}

std::string CaseName(const ::testing::TestParamInfo<hostile::CorpusEntry>& info)
{
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Corpus, HostileCorpusTest, ::testing::ValuesIn(hostile::HostileCorpus()),
                         CaseName);

}  // namespace
