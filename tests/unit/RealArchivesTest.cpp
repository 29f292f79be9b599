// Archives written by other tools, kept outside the repository (TARNQUIL_REAL_FIXTURES).

#include "archive/IndexReader.h"

#include "ExactView.h"
#include "IndexOutcomePrinter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

const std::string kFixtures = TARNQUIL_REAL_FIXTURES_DIR;

class RealArchives : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!std::filesystem::is_directory(kFixtures))
            GTEST_SKIP() << "archives written by other tools are not here: " << kFixtures;
    }

    static std::vector<unsigned char> Load(const std::string& name)
    {
        std::ifstream file(kFixtures + "/" + name, std::ios::binary);
        EXPECT_TRUE(file) << "cannot open " << name << " in " << kFixtures;
        return std::vector<unsigned char>(std::istreambuf_iterator<char>(file),
                                          std::istreambuf_iterator<char>());
    }
};

TEST_F(RealArchives, BigfArchiveReadsAsItsReadmeSays)
{
    ExactView view(Load("bigf-two-entries.big"));
    ArchiveIndex index;
    ASSERT_EQ(ReadArchiveIndex(view.Data(), view.Length(), index, nullptr), IndexOutcome::Read);
    ASSERT_EQ(index.count, 2);

    const struct
    {
        const char* name;
        const char* data;
    } expected[] = {{"a.txt", "This is sample A"}, {"c.txt", "This is sample C"}};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(expected[i].name);
        const ArchiveEntry& entry = index.entries[i];
        EXPECT_STREQ(entry.name, expected[i].name);
        ASSERT_EQ(entry.size, 16u);
        ASSERT_LE(uint64_t{entry.offset} + entry.size, view.Length());
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(view.Data()) + entry.offset, entry.size),
                  expected[i].data);
    }
}

TEST_F(RealArchives, Big4ArchivesAreRefused)
{
    for (const char* name : {"big4-forward-slash.big", "big4-empty-entry-at-eof.big"}) {
        SCOPED_TRACE(name);
        ExactView view(Load(name));
        ASSERT_GE(view.Length(), 4u);
        ArchiveIndex index;
        EXPECT_EQ(ReadArchiveIndex(view.Data(), view.Length(), index, nullptr),
                  IndexOutcome::WrongSignature);
        EXPECT_FALSE(index.entries);
    }
}

}  // namespace
