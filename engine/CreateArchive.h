#pragma once

#include "archive/IndexReader.h"
#include "engine/OperationCallback.h"

#include <string>
#include <vector>

struct CreateRequest
{
    std::string target;                // the archive to write; an existing one is replaced
    std::vector<std::string> sources;  // files (each under its own name) and folders (what is below)
    ArchiveFormat format = ArchiveFormat::Bigf;
    bool compress = false;             // each file as a RefPack stream where that is smaller
};

// Packs the sources into a new archive: names relative to each folder (a file by itself
// under its own name) with '\' between components, sorted by their bytes, laid out as other
// tools write them. Written beside the target and renamed over it only once every byte is in
// (WriteArchiveBeside), so a failure or a stop leaves nothing behind and an existing archive
// stays as it was. Refusals are reported, then "TARGET: not written".
OperationStatus CreateArchive(const CreateRequest& request, IOperationCallback& callback);

// True when a file is at `path` that does not start as an archive of the family does (an
// empty one included): what a front end should not replace by an archive unasked.
bool IsFileOtherThanArchive(const std::string& path);
