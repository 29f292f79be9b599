#include "cli/OpenedArchive.h"

#include "archive/IndexDiagnosis.h"
#include "cli/Messages.h"

#include <new>

bool OpenArchiveForReading(const std::string& path, COpenedArchive& archive)
{
    std::string error;
    if (!archive.mapping.Open(path, error)) {
        cli::PrintArchiveError(path, "cannot open: " + error);
        return false;
    }
    return ReadIndexOrReport(path, archive.mapping.Data(), archive.mapping.Length(),
                             archive.index, archive.format);
}

bool ReadIndexOrReport(const std::string& path, const unsigned char* view, uint64_t length,
                       ArchiveIndex& index, ArchiveFormat& format)
{
    IndexOutcome outcome;
    try {
        outcome = ReadArchiveIndex(view, length, index, nullptr, AcceptedSignatures::BigfAndBig4,
                                   &format);
    } catch (const std::bad_alloc&) {
        cli::PrintArchiveError(path, "not enough memory for the index");
        return false;
    }
    if (outcome == IndexOutcome::WrongSignature) {
        cli::PrintArchiveError(path, "not a BIGF or BIG4 archive (the file starts with neither \"BIGF\" nor \"BIG4\")");
        return false;
    }
    if (outcome == IndexOutcome::Malformed) {
        IndexBreak broken = DiagnoseIndex(view, length);
        if (broken.problem.empty())
            broken.problem = "the file is too large to be read whole here";
        std::string where = broken.record >= 0
                                ? "record " + std::to_string(broken.record) + " at byte " +
                                      std::to_string(broken.offset)
                                : "header at byte " + std::to_string(broken.offset);
        cli::PrintArchiveError(path, "malformed index: " + where + ": " + broken.problem);
        return false;
    }
    return true;
}
