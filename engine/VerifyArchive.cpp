#include "engine/VerifyArchive.h"

#include "archive/ArchiveShape.h"
#include "engine/ArchiveChecks.h"
#include "engine/EntryText.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// NTFS, ext4 and most others stop at 255 bytes or characters a component.
constexpr size_t kMaxComponentLength = 255;

void CheckNames(const ArchiveIndex& index, std::vector<VerifyProblem>& problems)
{
    for (int32_t i = 0; i < index.count; ++i) {
        const char* name = index.entries[i].name;
        const std::string unsafe = UnsafeNameText(name);
        if (!unsafe.empty())
            problems.push_back({i, unsafe});
        else if (LongestNameComponent(name) > kMaxComponentLength)
            problems.push_back({i, "name has a component longer than " +
                                       std::to_string(kMaxComponentLength) +
                                       " bytes, which no common file system takes"});
    }
    for (const NameCollision& collision : FindNameCollisions(index)) {
        const std::string earlier =
            EntryLabel(collision.earlier, index.entries[collision.earlier].name);
        if (collision.sameBytes)
            problems.push_back({collision.entry, "duplicate name of " + earlier});
        else
            problems.push_back({collision.entry, "same file as " + earlier +
                                                     " on Windows (names differ only in letter case or "
                                                     "separator)"});
    }
}

void Append(std::vector<VerifyProblem>& problems, const std::vector<EntryCheck>& found)
{
    for (const EntryCheck& check : found)
        problems.push_back({check.entry, check.text});
}

}  // namespace

VerifyResult VerifyArchive(const COpenedArchive& archive, IOperationCallback& callback)
{
    const ArchiveIndex& index = archive.index;
    const uint64_t length = archive.mapping.Length();
    const uint64_t indexEnd = DescribeArchiveShape(archive.mapping.Data(), length, index).indexEnd;

    VerifyResult result;
    std::vector<EntryCheck> found;
    CheckDataOutsideFile(index, length, found);
    CheckDataOverlaps(index, length, indexEnd, found);
    Append(result.problems, found);
    CheckNames(index, result.problems);
    found.clear();
    if (!CheckPackedStreams(archive, callback, found))
        result.status = OperationStatus::Cancelled;
    Append(result.problems, found);
    std::stable_sort(result.problems.begin(), result.problems.end(),
                     [](const VerifyProblem& a, const VerifyProblem& b) { return a.entry < b.entry; });
    return result;
}
