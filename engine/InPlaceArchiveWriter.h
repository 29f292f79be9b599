#pragma once

#include "archive/InPlacePlan.h"
#include "engine/DataPiece.h"
#include "engine/OpenedArchive.h"
#include "engine/OperationCallback.h"

#include <string>
#include <vector>

// Writes an edit into the archive itself (`layout`, planned by PlanInPlace from `archive`, the
// archive at `target` as it was opened; `placed` holds the data of layout.placed, in order):
// under the archive's exclusive lock, once it is sure the file is still the one opened, it
// writes the old bytes of every range it will overwrite to the journal and puts that on the
// disk; then writes the new data and the changed parts of the header and index, and puts the
// archive on the disk; then removes the journal (the commit) and flushes the folder. On a
// failure or a stop before the commit, the archive is rolled back from the journal and is as it
// was, and `archive` open on it again; a failure is reported as "WHAT FAILED; TARGET not
// changed".
OperationStatus WriteArchiveInPlace(const std::string& target, COpenedArchive& archive,
                                    const InPlaceLayout& layout,
                                    const std::vector<DataPiece>& placed,
                                    IOperationCallback& callback);

// True when the pieces that copy bytes of the archive itself come first, and none of them lands
// on bytes that any of them is copied from: written in order, the edit then never writes over
// data it has yet to read. WriteArchiveInPlace refuses a layout for which this is false.
bool CopiesBeforeOverwriting(const InPlaceLayout& layout, const std::vector<DataPiece>& placed);

// The ranges the edit overwrites inside the archive's old length: the data it places there
// and the changed parts of the header and index, sorted and merged.
std::vector<ByteRange> OverwrittenRanges(const InPlaceLayout& layout,
                                         const std::vector<DataPiece>& placed, uint64_t oldLength);
