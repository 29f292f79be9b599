#include "engine/OpenedArchive.h"

#include "archive/IndexDiagnosis.h"
#include "engine/RecoverArchive.h"
#include "platform/FileLock.h"

#include <new>

namespace {

// Collects what recovery says, for a caller that gave no callback: an error becomes the reason.
class CRecoveryNotes : public IOperationCallback
{
public:
    void OnMessage(MessageKind kind, const std::string& text) override
    {
        if (kind == MessageKind::Error)
            error = text;
    }
    std::string error;
};

}  // namespace

bool OpenArchiveForReading(const std::string& path, COpenedArchive& archive, std::string& reason,
                           IOperationCallback* callback)
{
    CRecoveryNotes notes;
    if (RecoverInterruptedWrites(path, callback ? *callback : notes) == Recovery::Refused) {
        reason = notes.error.empty() ? "not read until the interrupted edit is rolled back" : notes.error;
        return false;
    }
    std::string error;
    platform::CFileLock lock;
    lock.Lock(path, platform::CFileLock::Mode::Shared, error);  // none on a file that will not open
    if (!archive.mapping.Open(path, error)) {
        reason = "cannot open: " + error;
        return false;
    }
    if (!platform::QueryPath(path, archive.opened, error)) {
        reason = "cannot open: " + error;
        return false;
    }
    return ReadIndexOrDiagnose(archive.mapping.Data(), archive.mapping.Length(), archive.index,
                               archive.format, reason);
}

bool StillAsOpened(const std::string& path, const COpenedArchive& archive, std::string& error)
{
    platform::PathInfo now;
    if (!platform::QueryPath(path, now, error))
        return false;
    if (now.kind != platform::PathKind::File || !platform::IsSameFile(now, archive.opened) ||
        now.size != archive.opened.size || now.modified != archive.opened.modified) {
        error = "changed by another program since it was opened";
        return false;
    }
    return true;
}

bool ReadIndexOrDiagnose(const unsigned char* view, uint64_t length, ArchiveIndex& index,
                         ArchiveFormat& format, std::string& reason)
{
    IndexOutcome outcome;
    try {
        outcome = ReadArchiveIndex(view, length, index, nullptr, AcceptedSignatures::BigfAndBig4,
                                   &format, EntryBlockMemory::LargePages);
    } catch (const std::bad_alloc&) {
        reason = "not enough memory for the index";
        return false;
    }
    if (outcome == IndexOutcome::WrongSignature) {
        reason = "not a BIGF or BIG4 archive (the file starts with neither \"BIGF\" nor \"BIG4\")";
        return false;
    }
    if (outcome == IndexOutcome::Malformed) {
        IndexBreak broken = DiagnoseIndex(view, length);
        if (broken.problem.empty())
            broken.problem = "the file is too large to be read whole here";
        const std::string where = broken.record >= 0
                                      ? "record " + std::to_string(broken.record) + " at byte " +
                                            std::to_string(broken.offset)
                                      : "header at byte " + std::to_string(broken.offset);
        reason = "malformed index: " + where + ": " + broken.problem;
        return false;
    }
    return true;
}
