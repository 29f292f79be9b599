#pragma once

#include "engine/OpenedArchive.h"
#include "engine/OperationCallback.h"

#include <cstdint>
#include <string>
#include <vector>

// The checks of an archive's index and data that verify and lint share. Each appends what it
// finds, in index order within each kind, and reads nothing outside the archive's bytes.

// One thing found about an entry.
struct EntryCheck
{
    int32_t entry;
    std::string text;
};

// Entries whose data lies outside the file (DataOutsideFileText).
void CheckDataOutsideFile(const ArchiveIndex& index, uint64_t fileLength,
                          std::vector<EntryCheck>& found);

// Entries whose data, inside the file and not empty, overlaps the header and index (bytes 0 to
// `indexEnd`) or the data of an earlier-starting entry; found by sorting (n log n).
void CheckDataOverlaps(const ArchiveIndex& index, uint64_t fileLength, uint64_t indexEnd,
                       std::vector<EntryCheck>& found);

// Two entries whose names are one file on Windows and one name to the games of the family:
// equal but for ASCII letter case or '\' against '/'. Each later member of a group is paired
// with the group's first in index order.
struct NameCollision
{
    int32_t entry;
    int32_t earlier;
    bool sameBytes;  // the exact same name, not only the same file
};
std::vector<NameCollision> FindNameCollisions(const ArchiveIndex& index);

// "unsafe name: WHY" for a name extract refuses, else empty.
std::string UnsafeNameText(const char* name);

// The longest run of bytes between separators in `name`.
size_t LongestNameComponent(const char* name);

// Compressed entries (inside the file, starting with a RefPack header) whose stream does not
// decode, with where it breaks; as the Verifying stage, a stop heard before each entry. False
// when stopped.
bool CheckPackedStreams(const COpenedArchive& archive, IOperationCallback& callback,
                        std::vector<EntryCheck>& found);
