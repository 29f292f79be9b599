// Writes the fuzzer's seed corpus: small archives of every shape the reader distinguishes,
// so the search starts from valid indexes and from each way an index can break.

#include "tests/support/ArchiveBuilder.h"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];

    std::vector<std::pair<std::string, ArchiveBuilder>> seeds;
    seeds.emplace_back("empty", ArchiveBuilder());
    seeds.emplace_back("one-entry", std::move(ArchiveBuilder().Add("a.txt", "abc")));
    seeds.emplace_back("three-entries", std::move(ArchiveBuilder()
                                                      .Add("data\\a.txt", "first")
                                                      .Add("", "")
                                                      .Add("data\\b.bin", std::string(40, '\x7f'))));
    seeds.emplace_back("duplicates", std::move(ArchiveBuilder().Add("x", "1").Add("x", "2")));
    seeds.emplace_back("high-bytes", std::move(ArchiveBuilder().Add("\xe9t\xe9\\\x95\x5c.txt", "z")));
    seeds.emplace_back("unsafe-names", std::move(ArchiveBuilder()
                                                     .Add("..\\up.txt", "u")
                                                     .Add("a/../b", "v")
                                                     .Add("NUL.txt", "w")
                                                     .Add("com1", "x")));
    seeds.emplace_back("data-outside", std::move(ArchiveBuilder()
                                                     .Add("far", "abc")
                                                     .Add("wrap", "def")
                                                     .Offset(0, 0x7FFFFFF0)
                                                     .Offset(1, 0xFFFFFFF0)
                                                     .Size(1, 0x20)));
    seeds.emplace_back("count-too-big", std::move(ArchiveBuilder().Add("a", "b").Count(2)));
    seeds.emplace_back("count-negative", std::move(ArchiveBuilder().Add("a", "b").Count(0xFFFFFFFF)));
    seeds.emplace_back("name-unterminated",
                       std::move(ArchiveBuilder().Add("abcdef").TruncateTo(16 + 8 + 3)));
    seeds.emplace_back("short-header", std::move(ArchiveBuilder().TruncateTo(11)));
    seeds.emplace_back("wrong-signature", std::move(ArchiveBuilder().Signature("BIGG").Add("a", "b")));
    seeds.emplace_back("big4-with-block", std::move(ArchiveBuilder()
                                                        .Signature("BIG4")
                                                        .Add("art/a.txt", "a")
                                                        .Add("data\\b.ini", "bb")
                                                        .Add("data/c", "")
                                                        .Gap(std::string("L253\0", 5))));
    seeds.emplace_back("unsorted-overlapping", std::move(ArchiveBuilder()
                                                             .Add("z", "zz")
                                                             .Add("a", "aaaa")
                                                             .Offset(1, 16)
                                                             .Trailing("tail")));

    for (const auto& [name, archive] : seeds) {
        const std::string path = folder + "/" + name + ".hog";
        try {
            archive.WriteTo(path);
        } catch (const std::exception& error) {
            std::fprintf(stderr, "%s\n", error.what());
            return 1;
        }
    }
    return 0;
}
