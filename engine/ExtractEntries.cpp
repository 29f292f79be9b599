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
#include "platform/TemporaryFileGuard.h"
#include "platform/ZoneMark.h"

namespace {

// What extraction needs while it runs, so each entry's steps read as one function.
struct ExtractRun
{
    const COpenedArchive& archive;
    const ExtractOptions& options;
    COutputTree tree;
    platform::PathInfo archiveIdentity;  // with overwrite, an entry could name the archive itself
    std::vector<uint8_t> unpacked;        // one buffer for every decoded entry
    bool marked = false;                  // the archive came from another computer, and
    std::string zoneMark;                 // this is how its mark says so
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

// True when something (a file, a folder, a link, even a broken one) has the name `path`.
bool NameTaken(const std::string& path)
{
    platform::PathInfo info;
    std::string ignored;
    return !platform::QueryPath(path, info, ignored) || info.kind != platform::PathKind::Missing || info.isLink;
}

// Creates the file that an output's bytes are written to before it takes the output's name:
// OUTPUT.part, or OUTPUT.part1 and on where that name is taken.
bool CreatePartFile(const std::string& output, platform::COutputFile& file, std::string& part,
                    std::string& error)
{
    constexpr int kPartNames = 100;
    for (int attempt = 0; attempt < kPartNames; ++attempt) {
        part = output + ".part" + (attempt == 0 ? std::string() : std::to_string(attempt));
        if (file.CreateNew(part, error))
            return true;
        if (!NameTaken(part))
            return false;
    }
    return false;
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

    const auto exists = [&]() {
        outcome.outputExists = true;
        return Skip(outcome, output + " exists");
    };
    if (!run.options.overwrite && NameTaken(output))
        return exists();
    // The bytes go to a name of their own beside the file, which takes the file's name only once
    // they are all written: under its own name a file is always whole, whatever stops this.
    platform::COutputFile file;
    std::string part;
    if (!CreatePartFile(output, file, part, error))
        return Fail(outcome, "cannot create " + output + ": " + error);
    const CTemporaryFileGuard guard(part);
    CopyResult copied = CopyResult::Copied;
    if (unpack) {
        if (!file.Write(run.unpacked.data(), run.unpacked.size(), error))
            copied = CopyResult::Failed;
        else
            progress.Advance(entry.size, 0);
    } else {
        copied = CopyArchiveRange(file, run.archive.mapping, entry.offset, entry.size, progress, error);
    }
    if (copied == CopyResult::Copied && file.Close(error)) {
        const platform::MoveResult moved = platform::MoveToName(part, output, run.options.overwrite, error);
        if (moved == platform::MoveResult::Moved) {
            // The system's warnings about the downloaded archive hold for what came out of it.
            // A disk that cannot hold the mark (FAT) still gets the file.
            if (run.marked)
                platform::WriteZoneMark(output, run.zoneMark);
            return true;
        }
        platform::RemoveFileQuietly(part);
        if (moved == platform::MoveResult::Exists)
            return exists();
        return Fail(outcome, "cannot write " + output + ": " + error);
    }
    std::string ignored;
    file.Close(ignored);
    platform::RemoveFileQuietly(part);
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

    ExtractRun run{archive, options, COutputTree(options.folder, options.flat), {}, {}, false, {}};
    std::string error;
    if (!platform::QueryPath(path, run.archiveIdentity, error))
        run.archiveIdentity = platform::PathInfo();
    run.marked = platform::ReadZoneMark(path, run.zoneMark);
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
