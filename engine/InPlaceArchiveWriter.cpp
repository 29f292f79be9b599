#include "engine/InPlaceArchiveWriter.h"

#include "engine/EditJournal.h"
#include "engine/ProgressTracker.h"
#include "platform/DeferredStop.h"
#include "platform/FileLock.h"
#include "platform/FileSystem.h"
#include "platform/OutputFile.h"

#include <algorithm>

namespace {

bool ReadsTheArchive(const DataPiece& piece)
{
    return !piece.path && !piece.packer && !piece.archive;
}

}  // namespace

std::vector<ByteRange> OverwrittenRanges(const InPlaceLayout& layout,
                                         const std::vector<DataPiece>& placed, uint64_t oldLength)
{
    std::vector<ByteRange> ranges = layout.regionWrites;
    for (size_t i = 0; i < layout.placed.size(); ++i)
        ranges.push_back({layout.placed[i].offset, placed[i].size});
    return MergedRanges(std::move(ranges), oldLength);
}

bool CopiesBeforeOverwriting(const InPlaceLayout& layout, const std::vector<DataPiece>& placed)
{
    std::vector<ByteRange> sources;
    size_t copies = 0;
    for (size_t i = 0; i < placed.size(); ++i) {
        if (!ReadsTheArchive(placed[i]))
            continue;
        if (i != copies++)
            return false;  // a copy after a write of other data
        sources.push_back({placed[i].offset, placed[i].size});
    }
    sources = MergedRanges(std::move(sources));
    for (size_t i = 0; i < copies; ++i) {
        const uint64_t start = layout.placed[i].offset;
        const uint64_t end = start + placed[i].size;
        const auto after = std::upper_bound(sources.begin(), sources.end(), start,
                                            [](uint64_t at, const ByteRange& r) { return at < r.offset + r.size; });
        if (placed[i].size > 0 && after != sources.end() && after->offset < end)
            return false;
    }
    return true;
}

namespace {

// Writes the placed data, then the changed parts of the header and index, and flushes.
// A failure's reason names the file it is about.
CopyResult WriteEdit(const std::string& target, platform::COutputFile& out,
                     const COpenedArchive& archive, const InPlaceLayout& layout,
                     const std::vector<DataPiece>& placed, IOperationCallback& callback,
                     std::string& error)
{
    const auto failed = [&]() {
        error = target + ": " + error;
        return CopyResult::Failed;
    };
    uint64_t total = 0;
    for (const DataPiece& piece : placed)
        total += piece.size;
    for (const ByteRange& range : layout.regionWrites)
        total += range.size;
    CProgressTracker progress(callback, OperationStage::Writing, total, placed.size());
    for (size_t i = 0; i < placed.size(); ++i) {
        if (progress.StopRequested())
            return CopyResult::Stopped;
        if (!out.SeekTo(layout.placed[i].offset, error))
            return failed();
        const CopyResult copied = WriteDataPiece(out, &archive.mapping, placed[i], progress, error);
        if (copied == CopyResult::Failed && !placed[i].path)
            return failed();
        if (copied != CopyResult::Copied)
            return copied;
        progress.Advance(0, 1);
    }
    const unsigned char* bytes = layout.regionBytes.data();
    for (const ByteRange& range : layout.regionWrites) {
        if (!out.SeekTo(range.offset, error) || !out.Write(bytes, range.size, error))
            return failed();
        bytes += range.size;
        progress.Advance(range.size, 0);
    }
    return out.Flush(error) ? CopyResult::Copied : failed();
}

}  // namespace

OperationStatus WriteArchiveInPlace(const std::string& target, COpenedArchive& archive,
                                    const InPlaceLayout& layout,
                                    const std::vector<DataPiece>& placed,
                                    IOperationCallback& callback)
{
    const auto fail = [&](const std::string& what) {
        callback.OnMessage(MessageKind::Error, what + "; " + target + " not changed");
        return OperationStatus::Failed;
    };
    // Ctrl-C and the like while the archive changes roll it back before the program ends.
    const platform::CDeferredStop deferred;
    platform::CFileLock lock;
    std::string error;
    if (!lock.Lock(target, platform::CFileLock::Mode::Exclusive, error))
        return fail(target + ": cannot lock: " + error);
    if (!StillAsOpened(target, archive, error))
        return fail(target + ": " + error);

    if (!CopiesBeforeOverwriting(layout, placed))
        return fail(target + ": the edit would write over data it has yet to copy");
    // Opened for writing before any journal exists: an archive that cannot be written is left
    // with nothing beside it.
    platform::COutputFile out;
    if (!out.OpenForUpdate(target, error))
        return fail(target + (platform::IsReadOnlyFile(target) ? ": read-only" : ": cannot write: " + error));
    const uint64_t oldLength = archive.mapping.Length();
    const std::string journal = JournalPathOf(target);
    if (!WriteEditJournal(journal, archive.mapping.Data(), oldLength, layout.length,
                          OverwrittenRanges(layout, placed, oldLength), error)) {
        std::string ignored;
        out.Close(ignored);
        return fail(error);
    }
    CopyResult written = WriteEdit(target, out, archive, layout, placed, callback, error);
    // The last chance to stop: after this the edit is committed.
    if (written == CopyResult::Copied && (callback.ShouldStop() || platform::CDeferredStop::Requested()))
        written = CopyResult::Stopped;
    std::string closeError;
    if (!out.Close(closeError) && written == CopyResult::Copied) {
        error = target + ": " + closeError;
        written = CopyResult::Failed;
    }
    if (written == CopyResult::Copied) {
        // The commit: once the journal's name is gone from the disk, the edit stays.
        if (platform::RemoveFile(journal, error)) {
            if (!platform::FlushFolderOf(journal, error))
                callback.OnMessage(MessageKind::Note, target + ": changed, but the removal of " + journal +
                                                          " could not be put on the disk: " + error);
            return OperationStatus::Done;
        }
        error = journal + ": cannot remove: " + error;
        written = CopyResult::Failed;
    }
    // Windows cuts no file short while a view of it is mapped: the archive is let go for the
    // rollback, then opened again as it is back to its old bytes.
    std::string rollBackError;
    archive.mapping.Close();
    const RollBack rolledBack = RollBackEdit(target, rollBackError);
    lock.Unlock();  // opening takes the lock too
    std::string reason;
    if (!OpenArchiveForReading(target, archive, reason) && rolledBack == RollBack::Done)
        callback.OnMessage(MessageKind::Note, target + ": rolled back, but cannot be opened again: " + reason);
    if (rolledBack != RollBack::Done && rolledBack != RollBack::Untouched) {
        callback.OnMessage(MessageKind::Error,
                           (written == CopyResult::Stopped ? std::string("stopped") : error) +
                               "; and the rollback failed: " + rollBackError + "; " + target +
                               " is rolled back by the next command that opens it");
        return OperationStatus::Failed;
    }
    if (written == CopyResult::Stopped)
        return OperationStatus::Cancelled;
    return fail(error);
}
