#include "engine/OpenedArchive.h"

#include "archive/ArchiveLayout.h"
#include "archive/ByteOrder.h"
#include "archive/IndexDiagnosis.h"
#include "engine/RecoverArchive.h"
#include "platform/FileLock.h"

#include <algorithm>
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

// The reader goes through every record at once: a large index is read in as one copy rather
// than page by page through the view. How far it reaches is what the header's word at 12 says
// (the first data offset minus one, as the family's writers put it); a word out of place
// copies nothing, and the pages come in as they are read. Capped, the word being the file's.
void CopyIndexIn(CReadOnlyFileMapping& mapping)
{
    constexpr uint64_t kMostCopied = uint64_t(64) << 20;
    if (mapping.Length() < kHeaderSize)
        return;
    const uint64_t indexEnd = uint64_t(ReadBigEndian32(mapping.Data() + kFirstDataWordOffset)) + 1;
    if (indexEnd > kHeaderSize && indexEnd <= mapping.Length())
        mapping.CopyHead(std::min(indexEnd, kMostCopied));
}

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
    CopyIndexIn(archive.mapping);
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
    if (length == 0) {
        reason = "an empty file (0 bytes), not an archive";
        return false;
    }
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
