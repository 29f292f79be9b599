#include "engine/DataPiece.h"

#include "engine/ProgressTracker.h"
#include "engine/SourcePacker.h"

CopyResult WriteDataPiece(platform::COutputFile& out, const CReadOnlyFileMapping* source,
                          const DataPiece& piece, CProgressTracker& progress, std::string& error)
{
    if (piece.packer) {
        if (!piece.packer->WriteStream(piece.packedFile, out, error))
            return CopyResult::Failed;
        progress.Advance(piece.size, 0);
        return CopyResult::Copied;
    }
    if (piece.path) {
        if (!out.AppendFile(*piece.path, piece.size, error)) {
            error = *piece.path + ": " + error;
            return CopyResult::Failed;
        }
        progress.Advance(piece.size, 0);
        return CopyResult::Copied;
    }
    return CopyArchiveRange(out, piece.archive ? *piece.archive : *source, piece.offset, piece.size,
                            progress, error);
}
