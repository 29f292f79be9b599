// verify ARCHIVE: everything the reader does not check, checked. Overlaps and duplicates are
// found by sorting (n log n), so archives of 100,000 entries and more stay quick.

#include "archive/ArchiveShape.h"
#include "cli/CommandLine.h"
#include "cli/Commands.h"
#include "cli/EntryNameRules.h"
#include "cli/ExitStatus.h"
#include "cli/Messages.h"
#include "cli/OpenedArchive.h"
#include "cli/PackedEntry.h"
#include "operations/OutputPath.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

const char kHelp[] =
    "Usage: tarnquil-cli verify ARCHIVE\n"
    "\n"
    "Checks what opening an archive does not: data that lies outside the file, data\n"
    "that overlaps the header and index or another entry's data, duplicate names\n"
    "(also names that differ only in letter case or in '\\' against '/', which are\n"
    "one file on Windows), unsafe names (the ones extract skips), name components\n"
    "longer than 255 bytes, and compressed entries (data that starts with a\n"
    "RefPack header) whose stream is broken: it is decoded whole, and the line\n"
    "says at which byte of the entry and why it breaks. Prints one line per\n"
    "problem on stdout, then a summary.\n"
    "\n"
    "Exit status: 0 clean; 1 problems found; 2 bad usage, or the archive cannot be\n"
    "read (not a \"BIGF\" or \"BIG4\" archive, or a broken index: the message says\n"
    "where).\n";

struct Problem
{
    int32_t entry;
    std::string text;
};

std::string Describe(const ArchiveIndex& index, int32_t i)
{
    return "entry " + std::to_string(i) + " \"" + cli::PrintableName(index.entries[i].name) + "\"";
}

std::string Range(uint64_t begin, uint64_t end)
{
    return "bytes " + std::to_string(begin) + " to " + std::to_string(end);
}

// What two names become on Windows: one file when they differ only in ASCII letter case or
// in the kind of separator.
std::string CollisionKey(const char* name)
{
    std::string key = name;
    for (char& c : key) {
        if (c == '/')
            c = '\\';
        else if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return key;
}

void CheckRanges(const ArchiveIndex& index, uint64_t fileLength, uint64_t indexEnd,
                 std::vector<Problem>& problems)
{
    std::vector<int32_t> inside;
    for (int32_t i = 0; i < index.count; ++i) {
        const ArchiveEntry& entry = index.entries[i];
        if (!EntryDataFits(entry.offset, entry.size, fileLength)) {
            problems.push_back({i, cli::DataOutsideFileText(entry.offset, entry.size, fileLength)});
            continue;
        }
        if (entry.size == 0)
            continue;
        if (entry.offset < indexEnd)
            problems.push_back({i, "data (" + Range(entry.offset, uint64_t(entry.offset) + entry.size) +
                                       ") overlaps the header and index (bytes 0 to " +
                                       std::to_string(indexEnd) + ")"});
        inside.push_back(i);
    }

    // Sorted by start, each range is compared with the one that reaches furthest so far.
    std::sort(inside.begin(), inside.end(), [&](int32_t a, int32_t b) {
        const ArchiveEntry& x = index.entries[a];
        const ArchiveEntry& y = index.entries[b];
        if (x.offset != y.offset)
            return x.offset < y.offset;
        return a < b;
    });
    uint64_t reach = 0;
    int32_t owner = -1;
    for (const int32_t i : inside) {
        const ArchiveEntry& entry = index.entries[i];
        const uint64_t end = uint64_t(entry.offset) + entry.size;
        if (owner >= 0 && entry.offset < reach)
            problems.push_back({i, "data (" + Range(entry.offset, end) + ") overlaps the data of " +
                                       Describe(index, owner)});
        if (owner < 0 || end > reach) {
            reach = end;
            owner = i;
        }
    }
}

// NTFS, ext4 and most others stop at 255 bytes or characters a component.
constexpr size_t kMaxComponentLength = 255;

size_t LongestComponent(const char* name)
{
    size_t longest = 0;
    size_t current = 0;
    for (const char* p = name; *p; ++p) {
        current = (*p == '\\' || *p == '/') ? 0 : current + 1;
        longest = std::max(longest, current);
    }
    return longest;
}

void CheckNames(const ArchiveIndex& index, std::vector<Problem>& problems)
{
    std::vector<std::pair<std::string, int32_t>> keys;
    keys.reserve(static_cast<size_t>(index.count));
    for (int32_t i = 0; i < index.count; ++i) {
        const char* name = index.entries[i].name;
        const std::string refusal = EntryNameRefusal(name);
        if (!refusal.empty())
            problems.push_back({i, "unsafe name: " + refusal});
        else if (LongestComponent(name) > kMaxComponentLength)
            problems.push_back({i, "name has a component longer than " +
                                       std::to_string(kMaxComponentLength) +
                                       " bytes, which no common file system takes"});
        keys.emplace_back(CollisionKey(name), i);
    }
    std::sort(keys.begin(), keys.end());
    // Each later member of a group of equal keys is reported against the group's first.
    size_t first = 0;
    for (size_t k = 1; k < keys.size(); ++k) {
        if (keys[k].first != keys[first].first) {
            first = k;
            continue;
        }
        const int32_t earlier = keys[first].second;
        const int32_t later = keys[k].second;
        if (std::strcmp(index.entries[earlier].name, index.entries[later].name) == 0)
            problems.push_back({later, "duplicate name of " + Describe(index, earlier)});
        else
            problems.push_back({later, "same file as " + Describe(index, earlier) +
                                           " on Windows (names differ only in letter case or "
                                           "separator)"});
    }
}

// One buffer for every entry: it grows to the largest unpacked size and stays there.
void CheckStreams(const COpenedArchive& archive, std::vector<Problem>& problems)
{
    std::vector<uint8_t> unpacked;
    for (int32_t i = 0; i < archive.index.count; ++i) {
        RefPackHeader header;
        std::string error;
        if (ReadPackedHeader(archive, i, header) && !UnpackEntry(archive, i, unpacked, error))
            problems.push_back({i, error});
    }
}

}  // namespace

int RunVerify(const std::vector<std::string>& args)
{
    ParsedArguments parsed;
    int status = kExitOk;
    if (!ParseSubcommand("verify", args, {}, kHelp, parsed, status))
        return status;
    if (parsed.operands.size() != 1)
        return BadUsage("verify", "expects exactly one ARCHIVE", kHelp);
    const std::string& path = parsed.operands[0];
    COpenedArchive archive;
    if (!OpenArchiveForReading(path, archive))
        return kExitBadUsage;

    const ArchiveIndex& index = archive.index;
    const uint64_t indexEnd =
        DescribeArchiveShape(archive.mapping.Data(), archive.mapping.Length(), index).indexEnd;

    std::vector<Problem> problems;
    CheckRanges(index, archive.mapping.Length(), indexEnd, problems);
    CheckNames(index, problems);
    CheckStreams(archive, problems);
    std::stable_sort(problems.begin(), problems.end(),
                     [](const Problem& a, const Problem& b) { return a.entry < b.entry; });

    for (const Problem& problem : problems)
        std::printf("%s: %s: %s\n", path.c_str(), Describe(index, problem.entry).c_str(),
                    problem.text.c_str());
    if (problems.empty())
        std::printf("%s: clean, %d entries\n", path.c_str(), static_cast<int>(index.count));
    else
        std::printf("%s: %zu problems in %d entries\n", path.c_str(), problems.size(),
                    static_cast<int>(index.count));
    std::fflush(stdout);
    return problems.empty() ? kExitOk : kExitSomeFailed;
}
