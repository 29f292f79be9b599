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
    bool inPlace = false;      // changed in place, else written anew
    uint64_t unusedBytes = 0;  // in the edited archive
};

// An edit in place that would leave more unused bytes than this share of the archive (one in
// kMaxUnusedShare) writes the archive anew instead.
constexpr uint64_t kMaxUnusedShare = 4;

// Plans `edit` of the archive at `path` (open in `archive`) and writes it, the additions'
// bytes from `additions` (its files in the order of edit.additions; null when there are none).
// In place where it can (WriteArchiveInPlace: the entries that stay keep their bytes, new data
// goes into unused space or at the end, under an undo journal); written anew beside it and
// renamed over it (WriteArchiveBeside) when edit.rewrite asks, when the edit would leave more
// unused space than kMaxUnusedShare allows, or when a file that is not a journal of ours lies
// where the journal goes. A plan that cannot be made is an error, "PATH: PROBLEM; not
// changed". On success `archive` is closed, since the file it maps has changed or been
// replaced; on any failure or stop it stays open and the archive on disk is as it was.
EditResult ApplyArchiveEdit(const std::string& path, COpenedArchive& archive,
                            const ArchiveEdit& edit, const CSourcePacker* additions,
                            IOperationCallback& callback);

// The same for an edit already planned by PlanEdit from `archive` (`rewrite` as the edit's),
// for a caller that looks at the plan first. With `offsets`, a caller that goes on with the
// edited archive learns where each entry of layout.entries now lies, without reading it
// back: filled on success. The layout's names point into the archive's view, which is closed
// on success.
EditResult WritePlannedEdit(const std::string& path, COpenedArchive& archive, EditLayout& layout,
                            bool rewrite, const CSourcePacker* additions,
                            IOperationCallback& callback, std::vector<uint32_t>* offsets = nullptr);

// Files and folders to add to an archive, and how to name them.
struct AddRequest
{
    std::vector<std::string> sources;  // files (each under its own name) and folders (what is below)
    // Each file source is stored under its path as given, below `folder` (SourceCollector.h,
    // AddOperandWithPath), rather than under its own name.
    bool keepPaths = false;
    std::string folder;                // with keepPaths: where the sources are; empty: here
    std::string prefix;                // put before every name with a '\' between; may be empty
    std::string name;                  // the one file source stored under this name; may be empty
    bool compress = false;             // each added file as a RefPack stream where that is smaller
    bool gameNames = false;            // replace by name as the game looks it up (letter case left out)
    bool rewrite = false;              // write the archive anew rather than in place
    char separator = '\\';              // between the folders of the names stored (as collected: '\\')
};

// Adds the sources to the archive at `path` (open in `archive`), replacing the entries of the
// same name in place: collects them (CSourceCollector), packs them when asked, and applies the
// edit. Anything refused is reported and then "PATH: not changed", and the archive stays as
// it was.
EditResult AddToArchive(const std::string& path, COpenedArchive& archive, const AddRequest& request,
                        IOperationCallback& callback);
