// Writes the benchmark archives (every set, or the ones whose ids are given) and, beside each,
// the same entries as a plain folder tree (for the tar and copy baselines):
//   OUTDIR/<id>.hog   OUTDIR/<id>.tree/<name with '/' for '\'>
// Existing outputs of the same size are kept, so a second run costs nothing.
#include "BenchArchiveSet.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using bench::BenchArchiveSet;
using bench::BenchEntry;

namespace {

uint64_t ArchiveSize(const BenchArchiveSet& set)
{
    uint64_t dataStart = 0;
    bench::IndexImage(set, &dataStart);
    uint64_t total = dataStart;
    for (const BenchEntry& e : set.entries)
        total += e.size;
    return total;
}

bool WriteSet(const BenchArchiveSet& set, const fs::path& outDir)
{
    const fs::path archive = outDir / (set.id + ".hog");
    const fs::path tree = outDir / (set.id + ".tree");
    const fs::path done = outDir / (set.id + ".complete");
    std::error_code ignored;
    if (fs::exists(done) && fs::exists(archive) && fs::file_size(archive) == ArchiveSize(set)) {
        std::cout << archive.string() << ": up to date\n";
        return true;
    }
    fs::remove(done, ignored);
    fs::remove_all(tree, ignored);

    std::ofstream out(archive, std::ios::binary | std::ios::trunc);
    const std::vector<unsigned char> index = bench::IndexImage(set);
    out.write(reinterpret_cast<const char*>(index.data()), static_cast<std::streamsize>(index.size()));
    std::vector<unsigned char> data;
    for (size_t i = 0; i < set.entries.size(); ++i) {
        const BenchEntry& entry = set.entries[i];
        data.resize(entry.size);
        bench::FillEntryData(i, data.data(), data.size());
        out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));

        std::string relative = entry.name;
        for (char& c : relative)
            if (c == '\\')
                c = '/';
        const fs::path file = tree / relative;
        fs::create_directories(file.parent_path());
        std::ofstream copy(file, std::ios::binary | std::ios::trunc);
        copy.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
        if (!copy) {
            std::cerr << "cannot write " << file.string() << "\n";
            return false;
        }
    }
    out.close();
    if (!out) {
        std::cerr << "cannot write " << archive.string() << "\n";
        return false;
    }
    std::ofstream(done) << set.entries.size() << "\n";
    std::cout << archive.string() << ": " << set.entries.size() << " entries, "
              << fs::file_size(archive) << " bytes\n";
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::cerr << "usage: " << argv[0] << " OUTDIR [ID...]   (no ID: every set)\n";
        return 2;
    }
    const fs::path outDir = argv[1];
    const std::vector<std::string> wanted(argv + 2, argv + argc);
    fs::create_directories(outDir);
    for (const BenchArchiveSet& set : bench::AllSets()) {
        if (!wanted.empty() && std::find(wanted.begin(), wanted.end(), set.id) == wanted.end())
            continue;
        if (!WriteSet(set, outDir))
            return 1;
    }
    return 0;
}
