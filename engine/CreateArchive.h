#pragma once

#include "archive/IndexReader.h"
#include "engine/OperationCallback.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct CreateRequest
{
    std::string target;                // the archive to write; an existing one is replaced
    std::vector<std::string> sources;  // files (each under its own name) and folders (what is below)
    ArchiveFormat format = ArchiveFormat::Bigf;
    bool compress = false;             // each file as a RefPack stream where that is smaller
    std::vector<std::string> exclude;  // names left out (CSourceCollector::Exclude)
    bool defaultExclusions = false;    // and below folders DefaultExclusions() too
};

// Packs the sources into a new archive: names relative to each folder (a file by itself
// under its own name) with '\' between components, sorted by their bytes, laid out as other
// tools write them. Written beside the target and renamed over it only once every byte is in
// (WriteArchiveBeside), so a failure or a stop leaves nothing behind and an existing archive
// stays as it was. Refusals are reported, then "TARGET: not written".
// What a create that succeeded wrote.
struct CreatedArchive
{
    size_t entries = 0;
    size_t packed = 0;    // stored as RefPack streams
    uint64_t bytes = 0;   // the archive's length
    size_t excluded = 0;           // files and folders `exclude` left out
    size_t excludedByDefault = 0;  // and the default exclusions
};

OperationStatus CreateArchive(const CreateRequest& request, IOperationCallback& callback,
                              CreatedArchive* created = nullptr);

// True when a file is at `path` that does not start as an archive of the family does (an
// empty one included): what a front end should not replace by an archive unasked.
bool IsFileOtherThanArchive(const std::string& path);
