#pragma once

#include "engine/OpenedArchive.h"
#include "engine/OperationCallback.h"

#include <cstdint>
#include <string>
#include <vector>

// One thing wrong with an entry.
struct VerifyProblem
{
    int32_t entry;
    std::string text;
};

struct VerifyResult
{
    OperationStatus status = OperationStatus::Done;  // or Cancelled
    std::vector<VerifyProblem> problems;             // in index order
};

// Everything the index reader does not check, checked: data outside the file, data that
// overlaps the header and index or another entry's data, duplicate names (also names that
// differ only in letter case or in '\' against '/', which are one file on Windows), unsafe
// names, name components longer than 255 bytes, and compressed entries whose stream is broken
// (decoded whole: the Verifying stage, over every entry and the stored bytes of those that lie
// inside the file). Overlaps and duplicates are found by sorting (n log n), so archives of
// 100,000 entries and more stay quick. A stop is heard before each entry is decoded.
VerifyResult VerifyArchive(const COpenedArchive& archive, IOperationCallback& callback);
