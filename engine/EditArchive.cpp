#include "engine/EditArchive.h"

#include "engine/AtomicArchiveWriter.h"
#include "engine/SourceCollector.h"
#include "engine/SourcePacker.h"
#include "platform/FileSystem.h"

EditResult ApplyArchiveEdit(const std::string& path, COpenedArchive& archive,
                            const ArchiveEdit& edit, const CSourcePacker* additions,
                            IOperationCallback& callback)
{
    EditResult result;
    EditLayout layout;
    std::string problem;
    const EditVerdict verdict = PlanEdit(archive.mapping.Data(), archive.mapping.Length(),
                                         archive.index, archive.format, edit, layout, problem);
    if (verdict != EditVerdict::Planned) {
        callback.OnMessage(MessageKind::Error, path + ": " + problem + "; not changed");
        result.status = OperationStatus::Failed;
        return result;
    }
    // Entries that lie back to back in the old file and stay so go as one range: one in-kernel
    // copy for all the untouched entries before a change, not one per entry.
    std::vector<DataPiece> pieces;
    for (const EditedEntry& entry : layout.entries) {
        if (entry.fromArchive && !pieces.empty() && !pieces.back().path &&
            pieces.back().offset + pieces.back().size == entry.sourceOffset) {
            pieces.back().size += entry.size;
            continue;
        }
        DataPiece piece;
        if (entry.fromArchive) {
            piece.offset = entry.sourceOffset;
            piece.size = entry.size;
        } else {
            piece = additions->PieceFor(static_cast<size_t>(entry.source));
        }
        pieces.push_back(piece);
    }
    result.status = WriteArchiveBeside(path, layout.plan, pieces, &archive.mapping, callback);
    if (result.status != OperationStatus::Done)
        return result;
    result.added = layout.added;
    result.replaced = layout.replaced;
    result.deleted = layout.deleted;
    result.renamed = layout.renamed;
    result.entries = layout.entries.size();
    return result;
}

EditResult AddToArchive(const std::string& path, COpenedArchive& archive, const AddRequest& request,
                        IOperationCallback& callback)
{
    EditResult result;
    result.status = OperationStatus::Failed;
    platform::PathInfo target;
    std::string error;
    if (!platform::QueryPath(path, target, error)) {
        callback.OnMessage(MessageKind::Error, path + ": " + error);
        return result;
    }
    CSourceCollector collector(target, callback);
    for (const std::string& source : request.sources)
        collector.AddOperand(source, request.prefix, request.name);
    if (!collector.Finish()) {
        if (collector.Stopped()) {
            result.status = OperationStatus::Cancelled;
            return result;
        }
        callback.OnMessage(MessageKind::Error, path + ": not changed");
        return result;
    }
    const std::vector<SourceFile>& files = collector.Files();
    CSourcePacker sources(files);
    if (request.compress) {
        const OperationStatus packed = sources.Pack(callback);
        if (packed != OperationStatus::Done) {
            if (packed == OperationStatus::Failed)
                callback.OnMessage(MessageKind::Error, path + ": not changed");
            result.status = packed;
            return result;
        }
    }
    ArchiveEdit edit;
    edit.gameNames = request.gameNames;
    for (size_t i = 0; i < files.size(); ++i)
        edit.additions.push_back({files[i].name, sources.StoredSize(i)});
    return ApplyArchiveEdit(path, archive, edit, &sources, callback);
}
