// Archives written by other tools (outside the repository; skipped when absent).
#include "CliFixture.h"

#include <filesystem>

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
    EXPECT_EQ(list.out, "        16         52 a.txt\n        16         68 c.txt\n");

    const CliResult extract = Run({"extract", path, "-C", "out"});
    EXPECT_EQ(extract.status, 0) << extract.err;
    EXPECT_EQ(FilesBelow("out"), (std::map<std::string, std::string>{{"a.txt", "This is sample A"},
                                                                     {"c.txt", "This is sample C"}}));
    const CliResult verify = Run({"verify", path});
    EXPECT_EQ(verify.status, 0) << verify.out;
}

TEST_F(RealArchivesTest, Big4ArchivesAreRefusedAndLeftUntouched)
{
    for (const std::string name : {"big4-forward-slash.big", "big4-empty-entry-at-eof.big"}) {
        const std::string path = Fixture(name);
        const auto before = std::filesystem::last_write_time(path);
        const std::vector<std::vector<std::string>> runs = {
            {"list", path}, {"extract", path, "-C", "out"}, {"verify", path}};
        for (const auto& args : runs) {
            const CliResult result = Run(args);
            EXPECT_EQ(result.status, 2) << name << " " << args[0];
            EXPECT_THAT(result.err, HasSubstr("not a BIGF archive")) << name << " " << args[0];
        }
        EXPECT_EQ(std::filesystem::last_write_time(path), before) << name;
        EXPECT_FALSE(Exists("out"));
    }
}

}  // namespace
