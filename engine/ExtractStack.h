#pragma once

#include "engine/ArchiveStack.h"
#include "engine/ExtractEntries.h"

#include <vector>

// Writes the copies given (normally each name's winner) as ExtractEntries writes an archive's
// entries, layer by layer in the order given within each: archive entries from their archive,
// loose files as they are (a loose file of 4 GiB or more is skipped: no archive entry could
// hold it either). Each EntryOutcome names its layer in `archive`. The failures add up; a
// Failed status (the output folder cannot be made) stops at once.
ExtractResult ExtractFromStack(const CArchiveStack& stack, const std::vector<StackCopy>& copies,
                               const ExtractOptions& options, IOperationCallback& callback);
