#include "engine/ArchiveChecks.h"

#include "engine/EntryNameRules.h"
#include "engine/EntryText.h"
#include "engine/PackedEntry.h"
#include "engine/ProgressTracker.h"
#include "operations/OutputPath.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

std::string Range(uint64_t begin, uint64_t end)
{
    return "bytes " + std::to_string(begin) + " to " + std::to_string(end);
}

// What two names become on Windows, and to the games' lookup: one file when they differ only
// in ASCII letter case or in the kind of separator.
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

}  // namespace

void CheckDataOutsideFile(const ArchiveIndex& index, uint64_t fileLength,
                          std::vector<EntryCheck>& found)
{
    for (int32_t i = 0; i < index.count; ++i) {
        const ArchiveEntry& entry = index.entries[i];
        if (!EntryDataFits(entry.offset, entry.size, fileLength))
            found.push_back({i, DataOutsideFileText(entry.offset, entry.size, fileLength)});
    }
}

void CheckDataOverlaps(const ArchiveIndex& index, uint64_t fileLength, uint64_t indexEnd,
                       std::vector<EntryCheck>& found)
{
    std::vector<int32_t> inside;
    for (int32_t i = 0; i < index.count; ++i) {
        const ArchiveEntry& entry = index.entries[i];
        if (!EntryDataFits(entry.offset, entry.size, fileLength) || entry.size == 0)
            continue;
        if (entry.offset < indexEnd)
            found.push_back({i, "data (" + Range(entry.offset, uint64_t(entry.offset) + entry.size) +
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
            found.push_back({i, "data (" + Range(entry.offset, end) + ") overlaps the data of " +
                                    EntryLabel(owner, index.entries[owner].name)});
        if (owner < 0 || end > reach) {
            reach = end;
            owner = i;
        }
    }
}

std::vector<NameCollision> FindNameCollisions(const ArchiveIndex& index)
{
    std::vector<std::pair<std::string, int32_t>> keys;
    keys.reserve(static_cast<size_t>(index.count));
    for (int32_t i = 0; i < index.count; ++i)
        keys.emplace_back(CollisionKey(index.entries[i].name), i);
    std::sort(keys.begin(), keys.end());
    std::vector<NameCollision> collisions;
    size_t first = 0;
    for (size_t k = 1; k < keys.size(); ++k) {
        if (keys[k].first != keys[first].first) {
            first = k;
            continue;
        }
        const int32_t earlier = keys[first].second;
        const int32_t later = keys[k].second;
        collisions.push_back({later, earlier,
                              std::strcmp(index.entries[earlier].name, index.entries[later].name) == 0});
    }
    std::sort(collisions.begin(), collisions.end(),
              [](const NameCollision& a, const NameCollision& b) { return a.entry < b.entry; });
    return collisions;
}

std::string UnsafeNameText(const char* name)
{
    const std::string refusal = EntryNameRefusal(name);
    return refusal.empty() ? std::string() : "unsafe name: " + refusal;
}

size_t LongestNameComponent(const char* name)
{
    size_t longest = 0;
    size_t current = 0;
    for (const char* p = name; *p; ++p) {
        current = (*p == '\\' || *p == '/') ? 0 : current + 1;
        longest = std::max(longest, current);
    }
    return longest;
}

// One buffer for every entry: it grows to the largest unpacked size and stays there.
bool CheckPackedStreams(const COpenedArchive& archive, IOperationCallback& callback,
                        std::vector<EntryCheck>& found)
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
            found.push_back({i, error});
        const ArchiveEntry& entry = index.entries[i];
        progress.Advance(EntryDataFits(entry.offset, entry.size, fileLength) ? entry.size : 0, 1);
    }
    return true;
}
