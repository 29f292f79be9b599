// create, then list and extract: every byte of every file comes back, under its own name.
#include "CliFixture.h"

#include "archive/IndexReader.h"

#include <algorithm>
#include <sstream>

namespace {

class RoundTripTest : public CliTest {};

std::string Bytes(size_t size, unsigned seed)
{
    std::string bytes(size, '\0');
    for (char& byte : bytes) {
        seed = seed * 1103515245u + 12345u;
        byte = static_cast<char>(seed >> 16);
    }
    return bytes;
}

TEST_F(RoundTripTest, CreateListExtractReproducesEveryByte)
{
    std::map<std::string, std::string> tree = {
        {"readme.txt", "Read me.\r\n"},
        {"empty.dat", ""},
        {"textures/grass.tga", Bytes(3 * 1024 * 1024 + 7, 1)},
        {"textures/rock.tga", Bytes(65536, 2)},
        {"levels/one/map.bin", Bytes(1, 3)},
        {"levels/one/deeper/still/x.dat", Bytes(4097, 4)},
        {"levels/two/map.bin", Bytes(12345, 5)},
    };
    for (int i = 0; i < 200; ++i)
        tree["many/file" + std::to_string(i) + ".txt"] = "small file " + std::to_string(i);
    for (const auto& [name, bytes] : tree)
        WriteFile("src/" + name, bytes);

    ASSERT_EQ(Run({"create", "game.hog", "src"}).status, 0);

    // list shows each file once, with its size, under its backslash name.
    const CliResult list = Run({"list", "game.hog"});
    ASSERT_EQ(list.status, 0) << list.err;
    std::map<std::string, std::string> expectedNames;
    for (const auto& [name, bytes] : tree) {
        std::string stored = name;
        std::replace(stored.begin(), stored.end(), '/', '\\');
        expectedNames[stored] = std::to_string(bytes.size());
    }
    std::map<std::string, std::string> listed;
    std::istringstream lines(list.out);
    std::string size, offset, unpacked, name;
    while (lines >> size >> offset >> unpacked >> name)
        listed[name] = size;
    EXPECT_EQ(listed, expectedNames);

    const CliResult extract = Run({"extract", "game.hog", "-C", "out"});
    ASSERT_EQ(extract.status, 0) << extract.err;
    EXPECT_EQ(FilesBelow("out"), tree);
    EXPECT_EQ(Run({"verify", "game.hog"}).status, 0);

    // The window program's reader sees the same entries.
    const std::string image = ReadFile("game.hog");
    ArchiveIndex index;
    ASSERT_EQ(ReadArchiveIndex(reinterpret_cast<const unsigned char*>(image.data()), image.size(),
                               index, nullptr),
              IndexOutcome::Read);
    ASSERT_EQ(index.count, static_cast<int32_t>(tree.size()));
    for (int32_t i = 0; i < index.count; ++i) {
        std::string path = index.entries[i].name;
        std::replace(path.begin(), path.end(), '\\', '/');
        EXPECT_EQ(image.substr(index.entries[i].offset, index.entries[i].size), tree[path]) << path;
    }
}

TEST_F(RoundTripTest, ExtractedTreePacksBackToTheSameArchive)
{
    ArchiveBuilder archive;
    archive.Add("a\\b\\c.txt", "c").Add("a\\d.txt", "d").Add("e.bin", Bytes(5000, 9)).Add("f", "");
    WriteArchive(archive, "first.hog");
    ASSERT_EQ(Run({"extract", "first.hog", "-C", "tree"}).status, 0);
    ASSERT_EQ(Run({"create", "second.hog", "tree"}).status, 0);
    ASSERT_EQ(Run({"create", "third.hog", "tree"}).status, 0);
    EXPECT_EQ(ReadFile("second.hog"), ReadFile("third.hog"));
    ASSERT_EQ(Run({"extract", "second.hog", "-C", "again"}).status, 0);
    EXPECT_EQ(FilesBelow("again"), FilesBelow("tree"));
}

}  // namespace
