#include "cli/ArchiveOutput.h"

#include "cli/FileSystem.h"
#include "cli/Messages.h"
#include "cli/ProgressBar.h"
#include "cli/RangeCopy.h"
#include "cli/SourcePacker.h"
#include "cli/TemporaryFileGuard.h"

#include <memory>

namespace {

bool WritePiece(cli::COutputFile& out, const CReadOnlyFileMapping* source, const DataPiece& piece,
                CProgressBar& bar, std::string& error)
{
    if (piece.packer) {
        if (!piece.packer->WriteStream(piece.packedFile, out, error))
            return false;
        bar.Advance(piece.size, 0);
        return true;
    }
    if (piece.path) {
        if (!out.AppendFile(*piece.path, piece.size, error)) {
            error = *piece.path + ": " + error;
            return false;
        }
        bar.Advance(piece.size, 0);
        return true;
    }
    return CopyArchiveRange(out, *source, piece.offset, piece.size, bar, error);
}

}  // namespace

bool WriteArchiveBeside(const char* command, const std::string& target, const ArchivePlan& plan,
                        const std::vector<DataPiece>& pieces, CReadOnlyFileMapping* source)
{
    const std::string name = command;
    // A new file beside the target, so the final rename stays on one volume.
    std::string temporary;
    std::string error;
    cli::COutputFile out;
    std::unique_ptr<CTemporaryFileGuard> guard;
    for (int attempt = 0;; ++attempt) {
        temporary = target + ".tmp" + std::to_string(attempt);
        if (out.CreateNew(temporary, error)) {
            // Only a file of our own is ever removed by the guard.
            guard.reset(new CTemporaryFileGuard(temporary));
            break;
        }
        cli::PathInfo existing;
        std::string ignored;
        if (attempt >= 100 || !cli::QueryPath(temporary, existing, ignored) ||
            existing.kind == cli::PathKind::Missing) {
            cli::PrintError(name + ": " + temporary + ": cannot create: " + error);
            return false;
        }
    }

    uint64_t totalData = 0;
    for (const DataPiece& piece : pieces)
        totalData += piece.size;
    bool written = out.Write(plan.headerAndIndex.data(), plan.headerAndIndex.size(), error);
    if (!written)
        error = temporary + ": " + error;
    CProgressBar bar(totalData, pieces.size(), cli::StderrIsTerminal());
    cli::SetProgressBarForMessages(&bar);
    for (size_t i = 0; written && i < pieces.size(); ++i) {
        if (!WritePiece(out, source, pieces[i], bar, error)) {
            if (!pieces[i].path)
                error = temporary + ": " + error;
            written = false;
        }
        bar.Advance(0, 1);
    }
    bar.Clear();
    cli::SetProgressBarForMessages(nullptr);
    if (written && source && !out.TakePermissionsOf(target, error)) {
        error = temporary + ": cannot take the permissions of " + target + ": " + error;
        written = false;
    }
    if (written && (!out.Flush(error) || !out.Close(error))) {
        error = temporary + ": " + error;
        written = false;
    }
    if (source)
        source->Close();
    if (written && !cli::MoveOverFile(temporary, target, error)) {
        error = target + ": cannot rename " + temporary + " to it: " + error;
        written = false;
    }
    if (!written) {
        std::string ignored;
        out.Close(ignored);
        cli::RemoveFileQuietly(temporary);
        cli::PrintError(name + ": " + error + "; " + target + " not written");
        return false;
    }
    return true;
}
