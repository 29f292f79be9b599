#pragma once

#include "archive/EditPlan.h"
#include "engine/OpenedArchive.h"
#include "engine/OperationCallback.h"

#include <cstdint>
#include <string>
#include <vector>

class CSourcePacker;

struct EditResult
{
    OperationStatus status = OperationStatus::Done;
    int64_t added = 0, replaced = 0, deleted = 0, renamed = 0;
    size_t entries = 0;  // in the edited archive
};

// Plans `edit` of the archive at `path` (open in `archive`) and writes it over `path`
// atomically (WriteArchiveBeside): the entries that stay are copied from the old file, the
// additions' bytes come from `additions` (its files in the order of edit.additions; null when
// there are none). A plan that cannot be made is an error, "PATH: PROBLEM; not changed". On
// success `archive` is closed, since the file it maps has been replaced; on any failure or stop
// it stays open and the archive on disk is as it was.
EditResult ApplyArchiveEdit(const std::string& path, COpenedArchive& archive,
                            const ArchiveEdit& edit, const CSourcePacker* additions,
                            IOperationCallback& callback);

// Files and folders to add to an archive, and how to name them.
struct AddRequest
{
    std::vector<std::string> sources;  // files (each under its own name) and folders (what is below)
    std::string prefix;                // put before every name with a '\' between; may be empty
    std::string name;                  // the one file source stored under this name; may be empty
    bool compress = false;             // each added file as a RefPack stream where that is smaller
    bool gameNames = false;            // replace by name as the game looks it up (letter case left out)
};

// Adds the sources to the archive at `path` (open in `archive`), replacing the entries of the
// same name in place: collects them (CSourceCollector), packs them when asked, and applies the
// edit. Anything refused is reported and then "PATH: not changed", and the archive stays as
// it was.
EditResult AddToArchive(const std::string& path, COpenedArchive& archive, const AddRequest& request,
                        IOperationCallback& callback);
