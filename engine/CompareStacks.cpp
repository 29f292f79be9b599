#include "engine/CompareStacks.h"

#include "archive/ContentHash.h"
#include "engine/GameName.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace {

// Bytes are compared a part at a time, so that a stop is heard within a large entry.
constexpr uint64_t kComparedPart = 64u << 20;

struct Side
{
    const CArchiveStack& stack;
    CopyView view;
    IOperationCallback& callback;
    uint64_t& unreadable;

    uint64_t Size(StackCopy copy) const { return ViewedSize(stack, copy, view); }

    bool Open(StackCopy copy, CCopyContent& content) const
    {
        std::string problem;
        if (content.Open(stack, copy, view, problem))
            return true;
        callback.OnMessage(MessageKind::Error, problem);
        ++unreadable;
        return false;
    }

    bool Hash(StackCopy copy, uint64_t& hash) const
    {
        CCopyContent content;
        if (!Open(copy, content))
            return false;
        hash = ContentHash64(content.Data(), content.Size());
        return true;
    }
};

enum class PairVerdict
{
    Same,
    Differs,
    Unreadable,
    Stopped,
};

PairVerdict ComparePair(const Side& oldSide, StackCopy oldCopy, const Side& newSide,
                        StackCopy newCopy)
{
    CCopyContent first, second;
    if (!oldSide.Open(oldCopy, first) || !newSide.Open(newCopy, second))
        return PairVerdict::Unreadable;
    if (first.Size() != second.Size())
        return PairVerdict::Differs;
    for (uint64_t at = 0; at < first.Size(); at += kComparedPart) {
        if (oldSide.callback.ShouldStop())
            return PairVerdict::Stopped;
        const uint64_t part = std::min(kComparedPart, first.Size() - at);
        const bool same = std::memcmp(first.Data() + at, second.Data() + at,
                                      static_cast<size_t>(part)) == 0;
        if (!same)
            return PairVerdict::Differs;
    }
    return PairVerdict::Same;
}

bool SameBytes(const Side& oldSide, StackCopy oldCopy, const Side& newSide, StackCopy newCopy)
{
    CCopyContent first, second;
    return oldSide.Open(oldCopy, first) && newSide.Open(newCopy, second) && SameContent(first, second);
}

// Pairs removed and added copies that hold the same bytes; what is paired becomes Renamed.
void FindRenames(const Side& oldSide, const Side& newSide, std::vector<StackDifference>& removed,
                 std::vector<StackDifference>& added, std::vector<StackDifference>& renamed)
{
    struct Candidate
    {
        size_t added;
        bool hashed, readable;
        uint64_t hash;
    };
    std::unordered_multimap<uint64_t, Candidate> bySize;
    for (size_t i = 0; i < added.size(); ++i) {
        const uint64_t size = newSide.Size(added[i].newCopy);
        if (size != 0)
            bySize.insert({size, Candidate{i, false, true, 0}});
    }
    std::vector<bool> takenAdded(added.size(), false), takenRemoved(removed.size(), false);
    for (size_t r = 0; r < removed.size() && !bySize.empty(); ++r) {
        const StackCopy oldCopy = removed[r].oldCopy;
        auto range = bySize.equal_range(oldSide.Size(oldCopy));
        if (range.first == range.second)
            continue;
        uint64_t oldHash = 0;
        if (!oldSide.Hash(oldCopy, oldHash))
            continue;
        for (auto it = range.first; it != range.second; ++it) {
            Candidate& candidate = it->second;
            const StackCopy newCopy = added[candidate.added].newCopy;
            if (!candidate.hashed) {
                candidate.hashed = true;
                candidate.readable = newSide.Hash(newCopy, candidate.hash);
            }
            if (!candidate.readable || candidate.hash != oldHash ||
                !SameBytes(oldSide, oldCopy, newSide, newCopy))
                continue;
            StackDifference rename;
            rename.kind = DifferenceKind::Renamed;
            rename.oldCopy = oldCopy;
            rename.newCopy = newCopy;
            rename.oldHash = rename.newHash = oldHash;
            renamed.push_back(rename);
            takenAdded[candidate.added] = true;
            takenRemoved[r] = true;
            bySize.erase(it);
            break;
        }
    }
    auto keepUntaken = [](std::vector<StackDifference>& list, const std::vector<bool>& taken) {
        size_t kept = 0;
        for (size_t i = 0; i < list.size(); ++i)
            if (!taken[i])
                list[kept++] = list[i];
        list.resize(kept);
    };
    keepUntaken(removed, takenRemoved);
    keepUntaken(added, takenAdded);
}

}  // namespace

OperationStatus CompareStacks(const CArchiveStack& oldStack, const CArchiveStack& newStack,
                              CopyView view, StackComparison& comparison, IOperationCallback& callback)
{
    comparison = StackComparison();
    const Side oldSide{oldStack, view, callback, comparison.unreadable};
    const Side newSide{newStack, view, callback, comparison.unreadable};

    // Each old name's counterpart, found by the game's comparison of names.
    std::vector<StackDifference> removed, added, changed;
    std::vector<std::pair<StackCopy, StackCopy>> pairs;
    std::vector<bool> inOld(newStack.NameCount(), false);
    for (size_t name = 0; name < oldStack.NameCount(); ++name) {
        const StackCopy oldCopy = oldStack.Winner(name);
        size_t other = 0;
        if (!newStack.Find(oldStack.NameOf(oldCopy), other)) {
            StackDifference difference;
            difference.kind = DifferenceKind::Removed;
            difference.oldCopy = oldCopy;
            removed.push_back(difference);
            continue;
        }
        inOld[other] = true;
        const StackCopy newCopy = newStack.Winner(other);
        pairs.push_back({oldCopy, newCopy});
    }
    for (size_t name = 0; name < newStack.NameCount(); ++name) {
        if (inOld[name])
            continue;
        StackDifference difference;
        difference.kind = DifferenceKind::Added;
        difference.newCopy = newStack.Winner(name);
        added.push_back(difference);
    }

    {
        for (const auto& pair : pairs) {
            if (callback.ShouldStop())
                return OperationStatus::Cancelled;
            // Sizes first: copies of other sizes are changed without a byte compared.
            PairVerdict verdict = PairVerdict::Differs;
            if (oldSide.Size(pair.first) == newSide.Size(pair.second))
                verdict = ComparePair(oldSide, pair.first, newSide, pair.second);
            if (verdict == PairVerdict::Stopped)
                return OperationStatus::Cancelled;
            if (verdict == PairVerdict::Same)
                ++comparison.sameNames;
            if (verdict != PairVerdict::Differs)
                continue;
            StackDifference difference;
            difference.kind = DifferenceKind::Changed;
            difference.oldCopy = pair.first;
            difference.newCopy = pair.second;
            if (oldSide.Hash(pair.first, difference.oldHash) &&
                newSide.Hash(pair.second, difference.newHash))
                changed.push_back(difference);
        }
    }

    std::vector<StackDifference>& all = comparison.differences;
    FindRenames(oldSide, newSide, removed, added, all);
    all.insert(all.end(), removed.begin(), removed.end());
    all.insert(all.end(), added.begin(), added.end());
    all.insert(all.end(), changed.begin(), changed.end());
    for (StackDifference& difference : all) {
        if (difference.HasOld())
            difference.oldSize = oldSide.Size(difference.oldCopy);
        if (difference.HasNew())
            difference.newSize = newSide.Size(difference.newCopy);
    }
    auto nameOf = [&](const StackDifference& difference) {
        return difference.HasNew() ? newStack.NameOf(difference.newCopy)
                                   : oldStack.NameOf(difference.oldCopy);
    };
    std::stable_sort(all.begin(), all.end(),
                     [&](const StackDifference& a, const StackDifference& b) {
                         return CompareGameNames(nameOf(a), nameOf(b)) < 0;
                     });
    return OperationStatus::Done;
}
