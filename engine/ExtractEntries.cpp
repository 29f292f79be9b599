#include "engine/ExtractEntries.h"

#include "engine/EntryNameRules.h"
#include "engine/EntryText.h"
#include "engine/OutputTree.h"
#include "engine/PackedEntry.h"
#include "engine/ProgressTracker.h"
#include "engine/RangeCopy.h"
#include "operations/OutputPath.h"
#include "platform/FileSystem.h"
#include "platform/OutputFile.h"

namespace {

// What extraction needs while it runs, so each entry's steps read as one function.
struct ExtractRun
{
    const COpenedArchive& archive;
    const ExtractOptions& options;
    COutputTree tree;
    platform::PathInfo archiveIdentity;  // with overwrite, an entry could name the archive itself
    std::vector<uint8_t> unpacked;        // one buffer for every decoded entry
};

bool Skip(EntryOutcome& outcome, const std::string& reason)
{
    outcome.result = EntryResult::Skipped;
    outcome.reason = "skipped: " + reason;
    return false;
}

bool Fail(EntryOutcome& outcome, const std::string& reason)
{
    outcome.result = EntryResult::Failed;
    outcome.reason = reason;
    return false;
}

bool NamesTheArchive(const std::string& output, const platform::PathInfo& archive)
{
    platform::PathInfo info;
    std::string ignored;
    return platform::QueryPath(output, info, ignored) && platform::IsSameFile(info, archive);
}

// Writes entry `i`; false with `outcome` saying why not. Sets `stopped` when a stop cut the
// entry off (its file is then gone and `outcome` is left as Done).
bool ExtractEntry(ExtractRun& run, int32_t i, CProgressTracker& progress, EntryOutcome& outcome,
                  bool& stopped)
{
    const ArchiveEntry& entry = run.archive.index.entries[i];
    const uint64_t fileLength = run.archive.mapping.Length();
    const std::string refusal = EntryNameRefusal(entry.name);
    if (!refusal.empty())
        return Skip(outcome, refusal);
    if (!EntryDataFits(entry.offset, entry.size, fileLength))
        return Skip(outcome, DataOutsideFileText(entry.offset, entry.size, fileLength));

    std::string error;
    std::string& output = outcome.outputPath;
    if (!run.tree.PathFor(entry.name, output, error))
        return Skip(outcome, error);
    // Truncating the archive would pull the bytes out from under the mapping.
    if (run.options.overwrite && NamesTheArchive(output, run.archiveIdentity))
        return Skip(outcome, output + " is the archive itself");
    // Decoded before the file is made, so a broken stream leaves no file behind.
    RefPackHeader header;
    const bool unpack = run.options.decompress && ReadPackedHeader(run.archive, i, header);
    if (unpack && !UnpackEntry(run.archive, i, run.unpacked, error))
        return Skip(outcome, error);

    platform::COutputFile file;
    const platform::COutputFile::CreateResult created = file.Create(output, run.options.overwrite, error);
    if (created == platform::COutputFile::CreateResult::Exists) {
        outcome.outputExists = true;
        return Skip(outcome, output + " exists");
    }
    if (created == platform::COutputFile::CreateResult::Failed)
        return Fail(outcome, "cannot create " + output + ": " + error);
    CopyResult copied = CopyResult::Copied;
    if (unpack) {
        if (!file.Write(run.unpacked.data(), run.unpacked.size(), error))
            copied = CopyResult::Failed;
        else
            progress.Advance(entry.size, 0);
    } else {
        copied = CopyArchiveRange(file, run.archive.mapping, entry.offset, entry.size, progress, error);
    }
    if (copied == CopyResult::Copied && file.Close(error))
        return true;
    std::string ignored;
    file.Close(ignored);
    platform::RemoveFileQuietly(output);
    if (copied == CopyResult::Stopped) {
        stopped = true;
        return false;
    }
    return Fail(outcome, "cannot write " + output + ": " + error);
}

}  // namespace

ExtractResult ExtractEntries(const std::string& path, const COpenedArchive& archive,
                             const std::vector<int32_t>& entries, const ExtractOptions& options,
                             IOperationCallback& callback)
{
    ExtractResult result;
    const uint64_t fileLength = archive.mapping.Length();
    uint64_t totalBytes = 0;
    for (const int32_t i : entries) {
        const ArchiveEntry& entry = archive.index.entries[i];
        if (EntryDataFits(entry.offset, entry.size, fileLength))
            totalBytes += entry.size;
    }

    ExtractRun run{archive, options, COutputTree(options.folder, options.flat), {}, {}};
    std::string error;
    if (!platform::QueryPath(path, run.archiveIdentity, error))
        run.archiveIdentity = platform::PathInfo();
    if (!run.tree.MakeRoot(error)) {
        result.status = OperationStatus::Failed;
        result.problem = "cannot make the output folder " + error;
        return result;
    }

    CProgressTracker progress(callback, OperationStage::Extracting, totalBytes, entries.size());
    for (const int32_t i : entries) {
        if (progress.StopRequested()) {
            result.status = OperationStatus::Cancelled;
            break;
        }
        const ArchiveEntry& entry = archive.index.entries[i];
        EntryOutcome outcome;
        outcome.index = i;
        outcome.name = entry.name;
        bool stopped = false;
        const uint64_t before = progress.DoneBytes();
        ExtractEntry(run, i, progress, outcome, stopped);
        if (stopped) {
            result.status = OperationStatus::Cancelled;
            break;
        }
        if (outcome.result != EntryResult::Done)
            ++result.failures;
        callback.OnEntry(outcome);
        // Whatever became of the entry, its share of the bytes is done.
        const uint64_t share = EntryDataFits(entry.offset, entry.size, fileLength) ? entry.size : 0;
        progress.Advance(before + share - progress.DoneBytes(), 1);
    }
    return result;
}
