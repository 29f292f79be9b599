#pragma once

#include "engine/OpenedArchive.h"
#include "engine/OperationCallback.h"

#include <cstdint>
#include <string>
#include <vector>

struct ExtractOptions
{
    std::string folder = ".";  // made, with the folders above it, when missing
    bool flat = false;         // the name joined to the folder as stored, no folders made
    bool overwrite = false;    // replace existing files (otherwise each is skipped)
    bool decompress = false;   // compressed entries written unpacked
};

struct ExtractResult
{
    OperationStatus status = OperationStatus::Done;
    int failures = 0;     // entries skipped or failed, each reported through OnEntry
    std::string problem;  // Failed: why nothing could be written (the output folder)
};

// Writes `entries` of the archive at `path` (open in `archive`), in the order given, as files
// below options.folder: the Extracting stage, whose bytes are the stored sizes of the entries
// whose data lies inside the file. Every entry is handled on its own: a refused name, data
// outside the file, an existing file, a broken compressed stream or a write that fails is
// reported with the entry (OnEntry, Skipped or Failed) and the next entry goes on. A file
// that cannot be written whole is removed, and a broken stream makes no file at all. A stop is
// heard before each entry and between the parts of a large one; the file of an entry cut off
// by it is removed, so every file left is whole.
ExtractResult ExtractEntries(const std::string& path, const COpenedArchive& archive,
                             const std::vector<int32_t>& entries, const ExtractOptions& options,
                             IOperationCallback& callback);
