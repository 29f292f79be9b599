#include "engine/VerifyArchive.h"

#include "archive/ArchiveShape.h"
#include "engine/EntryNameRules.h"
#include "engine/EntryText.h"
#include "engine/PackedEntry.h"
#include "engine/ProgressTracker.h"
#include "operations/OutputPath.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

std::string Describe(const ArchiveIndex& index, int32_t i)
{
    return EntryLabel(i, index.entries[i].name);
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
                 std::vector<VerifyProblem>& problems)
{
    std::vector<int32_t> inside;
    for (int32_t i = 0; i < index.count; ++i) {
        const ArchiveEntry& entry = index.entries[i];
        if (!EntryDataFits(entry.offset, entry.size, fileLength)) {
            problems.push_back({i, DataOutsideFileText(entry.offset, entry.size, fileLength)});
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

void CheckNames(const ArchiveIndex& index, std::vector<VerifyProblem>& problems)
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
bool CheckStreams(const COpenedArchive& archive, IOperationCallback& callback,
                  std::vector<VerifyProblem>& problems)
{
    const ArchiveIndex& index = archive.index;
    const uint64_t fileLength = archive.mapping.Length();
    uint64_t totalBytes = 0;
    for (int32_t i = 0; i < index.count; ++i)
        if (EntryDataFits(index.entries[i].offset, index.entries[i].size, fileLength))
            totalBytes += index.entries[i].size;
    CProgressTracker progress(callback, OperationStage::Verifying, totalBytes,
                              static_cast<uint64_t>(index.count));
    std::vector<uint8_t> unpacked;
    for (int32_t i = 0; i < index.count; ++i) {
        if (progress.StopRequested())
            return false;
        RefPackHeader header;
        std::string error;
        if (ReadPackedHeader(archive, i, header) && !UnpackEntry(archive, i, unpacked, error))
            problems.push_back({i, error});
        const ArchiveEntry& entry = index.entries[i];
        progress.Advance(EntryDataFits(entry.offset, entry.size, fileLength) ? entry.size : 0, 1);
    }
    return true;
}

}  // namespace

VerifyResult VerifyArchive(const COpenedArchive& archive, IOperationCallback& callback)
{
    const ArchiveIndex& index = archive.index;
    const uint64_t indexEnd =
        DescribeArchiveShape(archive.mapping.Data(), archive.mapping.Length(), index).indexEnd;

    VerifyResult result;
    CheckRanges(index, archive.mapping.Length(), indexEnd, result.problems);
    CheckNames(index, result.problems);
    if (!CheckStreams(archive, callback, result.problems))
        result.status = OperationStatus::Cancelled;
    std::stable_sort(result.problems.begin(), result.problems.end(),
                     [](const VerifyProblem& a, const VerifyProblem& b) { return a.entry < b.entry; });
    return result;
}
