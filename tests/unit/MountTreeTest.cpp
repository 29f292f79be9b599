// The tree a mount shows, built from index tables without FUSE: where each entry goes, which
// one wins where two make one path, why the others are left out, and a large index.
#include "engine/MountTree.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// Entries over names kept alive by the test, each one byte long at offset 0.
struct Entries
{
    std::vector<std::string> names;
    std::vector<ArchiveEntry> table;

    explicit Entries(std::vector<std::string> list) : names(std::move(list))
    {
        for (size_t i = 0; i < names.size(); ++i)
            table.push_back(ArchiveEntry{0, static_cast<uint32_t>(i + 1), names[i].c_str()});
    }
    CMountTree Build(uint64_t fileLength = 1 << 20) const
    {
        CMountTree tree;
        tree.Build(table.data(), static_cast<int32_t>(table.size()), fileLength);
        return tree;
    }
};

// "name" for a file of entry N as "name=N", "name/" for a folder, children in tree order.
std::string Describe(const CMountTree& tree, uint32_t id = CMountTree::kRoot)
{
    std::string out;
    for (const uint32_t child : tree.Node(id).children) {
        const MountNode& node = tree.Node(child);
        out += std::string(node.name);
        if (node.folder)
            out += "/(" + Describe(tree, child) + ")";
        else
            out += "=" + std::to_string(node.entry);
        out += " ";
    }
    if (!out.empty())
        out.pop_back();
    return out;
}

std::vector<std::pair<int32_t, std::string>> LeftOut(const CMountTree& tree)
{
    std::vector<std::pair<int32_t, std::string>> out;
    for (const LeftOutEntry& left : tree.LeftOut())
        out.emplace_back(left.entry, left.reason);
    return out;
}

TEST(MountTreeTest, EntriesGoWhereExtractWritesThemAndTheFirstOfOnePathWins)
{
    const struct
    {
        std::vector<std::string> names;
        std::string tree;
        std::vector<std::pair<int32_t, std::string>> leftOut;
    } cases[] = {
        {{"a\\b.txt", "a/c.txt", "top.txt"}, "a/(b.txt=0 c.txt=1) top.txt=2", {}},
        {{"a\\\\.\\b", "./c"}, "a/(b=0) c=1", {}},
        {{"x", "x", "X"}, "x=0 X=2", {{1, "the same path as entry 0, which is shown"}}},
        {{"d\\e", "d/e", "d\\.\\e"}, "d/(e=0)",
         {{1, "the same path as entry 0, which is shown"}, {2, "the same path as entry 0, which is shown"}}},
        {{"f", "f\\g"}, "f=0", {{1, "a folder of the path is the file of entry 0"}}},
        {{"f\\g", "f"}, "f/(g=0)", {{1, "the path is a folder of earlier entries"}}},
        // The folders made before the clash stay, as extract leaves them on disk.
        {{"a\\b", "a\\b\\c\\d"}, "a/(b=0)", {{1, "a folder of the path is the file of entry 0"}}},
        {{"..\\up", "ok"}, "ok=1", {{0, "two-dot component would leave the output folder"}}},
        {{"dir\\", "C:x", "nul.txt"}, "",
         {{0, "names a folder, not a file"},
          {1, "drive-letter name"},
          {2, "device name"}}},
        {{"keep\\" + std::string(256, 'l'), std::string(255, 'm')}, "keep/() " + std::string(255, 'm') + "=1",
         {{0, "a name component longer than 255 bytes"}}},
    };
    for (const auto& c : cases) {
        const Entries entries(c.names);
        const CMountTree tree = entries.Build();
        EXPECT_EQ(Describe(tree), c.tree) << c.names[0];
        EXPECT_EQ(LeftOut(tree), c.leftOut) << c.names[0];
    }
}

TEST(MountTreeTest, EntriesWithDataOutsideTheFileAreLeftOutBeforeTheirPathIsTaken)
{
    Entries entries({"a\\x", "a\\x", "b"});
    entries.table[0].offset = 100;  // one byte at 100 of a 100-byte file
    const CMountTree tree = entries.Build(100);
    EXPECT_EQ(Describe(tree), "a/(x=1) b=2");
    EXPECT_EQ(LeftOut(tree),
              (std::vector<std::pair<int32_t, std::string>>{
                  {0, "data at offset 100 of size 1 lies outside the file (100 bytes)"}}));
}

TEST(MountTreeTest, NodesCarryTheirSizeFolderLinksAndAreFoundByPath)
{
    const Entries entries({"a\\b\\c", "a\\d", "e"});
    const CMountTree tree = entries.Build();
    EXPECT_EQ(tree.Node(CMountTree::kRoot).subfolders, 1u);
    const uint32_t a = tree.Find("a");
    ASSERT_NE(a, CMountTree::kNone);
    EXPECT_TRUE(tree.Node(a).folder);
    EXPECT_EQ(tree.Node(a).subfolders, 1u);
    EXPECT_EQ(tree.Node(a).parent, CMountTree::kRoot);
    const uint32_t c = tree.Find("a/b/c");
    ASSERT_NE(c, CMountTree::kNone);
    EXPECT_EQ(tree.Node(c).size, 1u);
    EXPECT_EQ(tree.Node(tree.Node(c).parent).name, "b");
    EXPECT_EQ(tree.Node(tree.Find("e")).size, 3u);
    EXPECT_EQ(tree.Find(""), CMountTree::kRoot);
    EXPECT_EQ(tree.Find("a/b/missing"), CMountTree::kNone);
    EXPECT_EQ(tree.Find("e/below-a-file"), CMountTree::kNone);
    EXPECT_EQ(tree.Child(a, "d"), tree.Find("a/d"));
}

TEST(MountTreeTest, AHundredThousandEntriesInAThousandFoldersAreAllFound)
{
    std::vector<std::string> names;
    for (int i = 0; i < 100000; ++i)
        names.push_back("set" + std::to_string(i % 1000) + "\\sub\\file" + std::to_string(i) + ".bin");
    const Entries entries(names);
    const CMountTree tree = entries.Build();
    EXPECT_TRUE(tree.LeftOut().empty());
    EXPECT_EQ(tree.NodeCount(), 1 + 1000 * 2 + 100000u);
    EXPECT_EQ(tree.Node(CMountTree::kRoot).children.size(), 1000u);
    for (int i = 0; i < 100000; ++i) {
        const uint32_t id = tree.Find("set" + std::to_string(i % 1000) + "/sub/file" + std::to_string(i) + ".bin");
        ASSERT_NE(id, CMountTree::kNone) << i;
        ASSERT_EQ(tree.Node(id).entry, i);
    }
}

}  // namespace
