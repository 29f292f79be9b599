#pragma once

#include "engine/ArchiveStack.h"
#include "engine/CopyContent.h"
#include "engine/OperationCallback.h"

#include <cstdint>
#include <vector>

// What the game sees of two stacks (an archive or a folder is a stack of one layer), compared
// name by name: for each name (GameName.h) the winning copy of each side, as a CopyView shows
// them: their contents (the same file stored compressed on one side and plain on the other is
// the same), or their bytes as stored (it is then changed).

enum class DifferenceKind
{
    Added,    // only the new side holds the name
    Removed,  // only the old side holds the name
    Changed,  // both hold it, with other bytes (or another size)
    Renamed,  // a name only the old side holds and one only the new side holds, same bytes
};

struct StackDifference
{
    DifferenceKind kind = DifferenceKind::Changed;
    StackCopy oldCopy;  // the old side's winner: Removed, Changed, Renamed
    StackCopy newCopy;  // the new side's winner: Added, Changed, Renamed
    // ContentHash64 of each side's bytes as viewed: Changed and Renamed only.
    uint64_t oldHash = 0, newHash = 0;
    // Each side's size as viewed (a compressed copy's unpacked size when contents are compared).
    uint64_t oldSize = 0, newSize = 0;

    bool HasOld() const { return kind != DifferenceKind::Added; }
    bool HasNew() const { return kind != DifferenceKind::Removed; }
};

struct StackComparison
{
    std::vector<StackDifference> differences;  // by name, as CompareGameNames sorts them
    uint64_t sameNames = 0;                    // names both hold with the same bytes
    uint64_t unreadable = 0;                   // copies whose bytes could not be read, reported
};

// Compares the two stacks' views: copies of a name that both hold with one size are compared
// in full, a part of 64 MiB at a time with ShouldStop asked before each; the rest is told by
// its size.
// Only what a report needs is hashed: the two copies of a changed name, and the removed and
// added copies that share a size (a rename's candidates, whose bytes are then compared in
// full). Empty copies are never taken for renames. A copy whose bytes cannot be read is
// reported (an Error message), counted in `unreadable` and left out of the differences.
// Cancelled when a stop is asked for; Done otherwise.
OperationStatus CompareStacks(const CArchiveStack& oldStack, const CArchiveStack& newStack,
                              CopyView view, StackComparison& comparison, IOperationCallback& callback);
