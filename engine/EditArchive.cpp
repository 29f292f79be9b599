#include "engine/EditArchive.h"

#include "archive/InPlacePlan.h"
#include "engine/AtomicArchiveWriter.h"
#include "engine/EditJournal.h"
#include "engine/InPlaceArchiveWriter.h"
#include "engine/NameSeparator.h"
#include "engine/SourceCollector.h"
#include "engine/SourcePacker.h"
#include "platform/FileSystem.h"

namespace {

// An edit that keeps every record of the index where it is, made in place from the index as
// read, without a planned entry for every record of a large archive. False when it cannot be
// made that way (an entry to keep has data outside the file, or too much space would go
// unused): the general plan then decides, and reports what it refuses.
bool EditKeepingRecords(const std::string& path, COpenedArchive& archive, const ArchiveEdit& edit,
                        const CSourcePacker& additions, IOperationCallback& callback,
                        EditResult& result)
{
    RecordKeepingEdit keeping;
    if (!FindRecordKeepingEdit(archive.mapping.Data(), archive.mapping.Length(), archive.index,
                               edit, keeping))
        return false;
    InPlaceLayout inPlace;
    std::string problem;
    if (!PlanRecordKeepingInPlace(archive.mapping.Data(), archive.mapping.Length(), archive.index,
                                  archive.format, edit, keeping, inPlace, problem) ||
        inPlace.unusedBytes > inPlace.length / kMaxUnusedShare)
        return false;
    const size_t count = static_cast<size_t>(archive.index.count);
    std::vector<DataPiece> placed;
    placed.reserve(inPlace.placed.size());
    for (const PlacedData& data : inPlace.placed) {
        if (data.entry >= count) {
            placed.push_back(additions.PieceFor(keeping.appended[data.entry - count]));
            continue;
        }
        if (const Replacement* replacement = ReplacementOf(keeping, data.entry)) {
            placed.push_back(additions.PieceFor(replacement->addition));
            continue;
        }
        DataPiece piece;  // an old entry moved out of the grown index's way
        piece.offset = archive.index.entries[data.entry].offset;
        piece.size = archive.index.entries[data.entry].size;
        placed.push_back(piece);
    }
    result.status = WriteArchiveInPlace(path, archive, inPlace, placed, callback);
    if (result.status == OperationStatus::Done) {
        archive.mapping.Close();
        result.replaced = static_cast<int64_t>(keeping.replacements.size());
        result.added = static_cast<int64_t>(keeping.appended.size());
        result.entries = count + keeping.appended.size();
        result.inPlace = true;
        result.unusedBytes = inPlace.unusedBytes;
    }
    return true;
}

}  // namespace

EditResult ApplyArchiveEdit(const std::string& path, COpenedArchive& archive,
                            const ArchiveEdit& edit, const CSourcePacker* additions,
                            IOperationCallback& callback)
{
    EditResult kept;
    if (!edit.rewrite && additions && JournalPlaceOf(path) == JournalPlace::Free &&
        EditKeepingRecords(path, archive, edit, *additions, callback, kept))
        return kept;
    EditLayout layout;
    std::string problem;
    const EditVerdict verdict = PlanEdit(archive.mapping.Data(), archive.mapping.Length(),
                                         archive.index, archive.format, edit, layout, problem);
    if (verdict != EditVerdict::Planned) {
        callback.OnMessage(MessageKind::Error, path + ": " + problem + "; not changed");
        EditResult result;
        result.status = OperationStatus::Failed;
        return result;
    }
    return WritePlannedEdit(path, archive, layout, edit.rewrite, additions, callback);
}

EditResult WritePlannedEdit(const std::string& path, COpenedArchive& archive, EditLayout& layout,
                            bool rewrite, const CSourcePacker* additions,
                            IOperationCallback& callback, std::vector<uint32_t>* offsets)
{
    EditResult result;
    std::string problem;
    const auto finish = [&](OperationStatus status, bool inPlace, uint64_t unused,
                            const std::vector<uint32_t>& written) {
        result.status = status;
        if (status != OperationStatus::Done)
            return result;
        if (inPlace)
            archive.mapping.Close();
        result.added = layout.added;
        result.replaced = layout.replaced;
        result.deleted = layout.deleted;
        result.renamed = layout.renamed;
        result.entries = layout.entries.size();
        result.inPlace = inPlace;
        result.unusedBytes = unused;
        if (offsets != nullptr)
            *offsets = written;
        return result;
    };
    const auto pieceOf = [&](const EditedEntry& entry) {
        DataPiece piece;
        if (entry.fromArchive) {
            piece.offset = entry.sourceOffset;
            piece.size = entry.size;
        } else {
            piece = additions->PieceFor(static_cast<size_t>(entry.source));
        }
        return piece;
    };

    // A file where the journal goes that recovery left there is no journal of ours: an edit in
    // place would have nowhere to keep its own.
    if (!rewrite && JournalPlaceOf(path) == JournalPlace::Free) {
        // An archive that would reach 4 GiB in place may still fit when written anew.
        InPlaceLayout inPlace;
        if (PlanInPlace(archive.mapping.Data(), archive.mapping.Length(), archive.format, layout,
                        inPlace, problem) &&
            inPlace.unusedBytes <= inPlace.length / kMaxUnusedShare) {
            std::vector<DataPiece> placed;
            placed.reserve(inPlace.placed.size());
            for (const PlacedData& data : inPlace.placed)
                placed.push_back(pieceOf(layout.entries[data.entry]));
            return finish(WriteArchiveInPlace(path, archive, inPlace, placed, callback), true,
                          inPlace.unusedBytes, inPlace.offsets);
        }
    }

    if (!PlanRewrite(layout, archive.format, problem)) {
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
        pieces.push_back(pieceOf(entry));
    }
    return finish(WriteArchiveBeside(path, layout.plan, pieces, &archive.mapping, callback, &archive),
                  false, 0, layout.plan.offsets);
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
    for (const std::string& source : request.sources) {
        if (request.keepPaths)
            collector.AddOperandWithPath(request.folder, source, request.prefix);
        else
            collector.AddOperand(source, request.prefix, request.name);
    }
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
    edit.rewrite = request.rewrite;
    for (size_t i = 0; i < files.size(); ++i)
        edit.additions.push_back({WithSeparator(files[i].name, request.separator), sources.StoredSize(i)});
    return ApplyArchiveEdit(path, archive, edit, &sources, callback);
}
