// Archives written by other tools (outside the repository; skipped when absent).
#include "CliFixture.h"

#include <filesystem>
#include <map>

using ::testing::HasSubstr;

namespace {

class RealArchivesTest : public CliTest
{
protected:
    void SetUp() override
    {
        CliTest::SetUp();
        m_dir = RealFixturesDir();
        if (m_dir.empty())
            GTEST_SKIP() << "archives written by other tools are not here: " << TARNQUIL_REAL_FIXTURES_DIR;
    }
    static std::string Fixture(const std::string& name) { return RealFixture(name); }

private:
    std::string m_dir;
};

TEST_F(RealArchivesTest, BigfArchiveListsExtractsAndVerifiesClean)
{
    const std::string path = Fixture("bigf-two-entries.big");
    const CliResult list = Run({"list", path});
    EXPECT_EQ(list.status, 0) << list.err;
    EXPECT_EQ(list.out, "        16         52          - a.txt\n        16         68          - c.txt\n");

    const CliResult extract = Run({"extract", path, "-C", "out"});
    EXPECT_EQ(extract.status, 0) << extract.err;
    EXPECT_EQ(FilesBelow("out"), (std::map<std::string, std::string>{{"a.txt", "This is sample A"},
                                                                     {"c.txt", "This is sample C"}}));
    const CliResult verify = Run({"verify", path});
    EXPECT_EQ(verify.status, 0) << verify.out;
}

TEST_F(RealArchivesTest, Big4ArchivesListExtractAndVerifyWithTheirNamesAndBytes)
{
    const struct
    {
        const char* file;
        const char* listing;
        std::map<std::string, std::string> files;
    } cases[] = {
        {"big4-forward-slash.big",
         "         7         69          - art/image.txt\n        26         76          - data/test.ini\n",
         {{"art/image.txt", "blablba"}, {"data/test.ini", "This is a simple test file"}}},
        {"big4-empty-entry-at-eof.big", "         0         50          - read_me_for_test.txt\n",
         {{"read_me_for_test.txt", ""}}},
    };
    for (const auto& c : cases) {
        const std::string path = Fixture(c.file);
        const auto before = std::filesystem::last_write_time(path);
        const CliResult list = Run({"list", path});
        EXPECT_EQ(list.status, 0) << c.file << list.err;
        EXPECT_EQ(list.out, c.listing) << c.file;
        EXPECT_THAT(Run({"list", "--json", path}).out, HasSubstr("\"format\": \"BIG4\"")) << c.file;

        const CliResult extract = Run({"extract", path, "-C", "out"});
        EXPECT_EQ(extract.status, 0) << c.file << extract.err;
        EXPECT_EQ(FilesBelow("out"), c.files) << c.file;
        RemoveFolder("out");
        const CliResult verify = Run({"verify", path});
        EXPECT_EQ(verify.status, 0) << c.file << verify.out;
        EXPECT_EQ(std::filesystem::last_write_time(path), before) << c.file;
    }
}

TEST_F(RealArchivesTest, InfoTellsTheFormatHeaderWordsAndTheBlockBeforeTheData)
{
    const struct
    {
        const char* file;
        std::vector<std::string> lines;
    } cases[] = {
        {"bigf-two-entries.big",
         {"format: BIGF\n", "size: 84 bytes\n", "entries: 2\n",
          "word at 4: 54000000, the file size, little-endian\n",
          "word at 12: 00000033, the first data offset minus one, big-endian\n",
          "between index and data: 8 bytes: 4c32323500000000 \"L225\\x00\\x00\\x00\\x00\"\n",
          "data in index order: yes\n", "names sorted: yes\n"}},
        {"big4-forward-slash.big",
         {"format: BIG4\n", "first data: byte 69\n",
          "between index and data: 9 bytes: 4c3235331505000000 \"L253\\x15\\x05\\x00\\x00\\x00\"\n"}},
        {"big4-empty-entry-at-eof.big",
         {"format: BIG4\n", "index: bytes 16 to 45\n", "first data: byte 50\n",
          "between index and data: 5 bytes: 4c32353300 \"L253\\x00\"\n"}},
    };
    for (const auto& c : cases) {
        const CliResult info = Run({"info", Fixture(c.file)});
        EXPECT_EQ(info.status, 0) << c.file << info.err;
        for (const std::string& line : c.lines)
            EXPECT_THAT(info.out, HasSubstr(line)) << c.file;
    }
}

}  // namespace
