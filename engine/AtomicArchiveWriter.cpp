#include "engine/AtomicArchiveWriter.h"

#include "engine/ProgressTracker.h"
#include "engine/RangeCopy.h"
#include "engine/RecoverArchive.h"
#include "engine/SourcePacker.h"
#include "platform/FileLock.h"
#include "platform/FileSystem.h"
#include "platform/OutputFile.h"
#include "platform/TemporaryFileGuard.h"

#include <memory>

OperationStatus WriteArchiveBeside(const std::string& target, const ArchivePlan& plan,
                                   const std::vector<DataPiece>& pieces,
                                   CReadOnlyFileMapping* source, IOperationCallback& callback,
                                   const COpenedArchive* opened)
{
    const Recovery recovered = RecoverInterruptedWrites(target, callback);
    if (recovered == Recovery::Refused)
        return OperationStatus::Failed;
    // A journal left beside the archive would be taken for the new archive's.
    if (recovered == Recovery::ReadOnly) {
        callback.OnMessage(MessageKind::Error, target + ": an edit's journal is left beside it; not changed");
        return OperationStatus::Failed;
    }
    // The system may let a read-only file be renamed over; its mark says it is not to change.
    if (platform::IsReadOnlyFile(target)) {
        callback.OnMessage(MessageKind::Error, target + ": read-only; not changed");
        return OperationStatus::Failed;
    }
    platform::CFileLock lock;
    std::string lockError;
    // Shared, as readers take it: they go on reading the old file meanwhile, while an edit in
    // place (which takes it exclusively) waits until the old file is gone from the path and then
    // finds it changed. None when there is no archive yet.
    lock.Lock(target, platform::CFileLock::Mode::Shared, lockError);
    if (opened && !StillAsOpened(target, *opened, lockError)) {
        callback.OnMessage(MessageKind::Error, target + ": " + lockError + "; not changed");
        return OperationStatus::Failed;
    }
    // A new file beside the target, so the final rename stays on one volume.
    std::string temporary;
    std::string error;
    platform::COutputFile out;
    std::unique_ptr<CTemporaryFileGuard> guard;
    for (int attempt = 0;; ++attempt) {
        temporary = TemporaryArchiveName(target, attempt);
        if (out.CreateNew(temporary, error)) {
            // Only a file of our own is ever removed by the guard.
            guard.reset(new CTemporaryFileGuard(temporary));
            break;
        }
        platform::PathInfo existing;
        std::string ignored;
        if (attempt + 1 >= kTemporaryArchiveNames || !platform::QueryPath(temporary, existing, ignored) ||
            existing.kind == platform::PathKind::Missing) {
            callback.OnMessage(MessageKind::Error, temporary + ": cannot create: " + error);
            return OperationStatus::Failed;
        }
    }

    uint64_t totalData = 0;
    for (const DataPiece& piece : pieces)
        totalData += piece.size;
    bool written = out.Write(plan.headerAndIndex.data(), plan.headerAndIndex.size(), error);
    if (!written)
        error = temporary + ": " + error;
    bool stopped = false;
    {
        CProgressTracker progress(callback, OperationStage::Writing, totalData, pieces.size());
        for (size_t i = 0; written && i < pieces.size(); ++i) {
            if (progress.StopRequested()) {
                stopped = true;
                break;
            }
            const CopyResult copied = WriteDataPiece(out, source, pieces[i], progress, error);
            if (copied == CopyResult::Stopped) {
                stopped = true;
                break;
            }
            if (copied == CopyResult::Failed) {
                if (!pieces[i].path)
                    error = temporary + ": " + error;
                written = false;
            }
            progress.Advance(0, 1);
        }
    }
    if (written && !stopped && source && !out.TakePermissionsOf(target, error)) {
        error = temporary + ": cannot take the permissions of " + target + ": " + error;
        written = false;
    }
    if (written && !stopped && (!out.Flush(error) || !out.Close(error))) {
        error = temporary + ": " + error;
        written = false;
    }
    // The last chance to stop before the archive is replaced.
    if (written && !stopped && callback.ShouldStop())
        stopped = true;
    if (source && written && !stopped)
        source->Close();
    if (platform::kLockKeepsRenamesOut && written && !stopped)
        lock.Unlock();
    if (written && !stopped && !platform::MoveOverFile(temporary, target, error)) {
        error = target + ": cannot rename " + temporary + " to it: " + error;
        written = false;
    }
    // Without this a power cut can bring the old archive back after success was reported.
    if (written && !stopped && !platform::FlushFolderOf(target, error))
        callback.OnMessage(MessageKind::Note, target + ": written, but its folder could not be put on the disk: " + error);
    if (!written || stopped) {
        std::string ignored;
        out.Close(ignored);
        platform::RemoveFileQuietly(temporary);
        if (stopped)
            return OperationStatus::Cancelled;
        callback.OnMessage(MessageKind::Error, error + "; " + target + " not written");
        return OperationStatus::Failed;
    }
    return OperationStatus::Done;
}
