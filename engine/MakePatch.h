#pragma once

#include "archive/IndexReader.h"
#include "engine/ArchiveStack.h"
#include "engine/CompareStacks.h"
#include "engine/OperationCallback.h"

#include <string>
#include <vector>

// A patch archive: what a new view adds or changes against an old one, to be stacked over
// the old so that the game sees the new. Each entry is the new side's winning copy as it is
// stored (a compressed one stays compressed) under its stored name; a folder layer's file
// goes in as it is. What the new side removes (a rename's old name too) cannot be expressed
// by an archive above the old copy, so it is only listed.
struct PatchContents
{
    std::vector<StackCopy> entries;   // of the new stack, in the order of `comparison`
    std::vector<StackCopy> removals;  // of the old stack, that the patch leaves visible
};

PatchContents PatchContentsOf(const StackComparison& comparison);

// The signature a patch over `oldStack` takes: that of its first readable archive layer, or
// BIGF when it has none.
ArchiveFormat PatchFormatFor(const CArchiveStack& oldStack);

// Writes the patch's entries into `target` in `format` through WriteArchiveBeside, so that a
// failure or a stop leaves no partial archive and an existing file as it was. An entry whose
// data lies outside its archive is refused and nothing is written.
OperationStatus WritePatch(const CArchiveStack& newStack, const PatchContents& contents,
                           const std::string& target, ArchiveFormat format,
                           IOperationCallback& callback);
