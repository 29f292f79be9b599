#include "engine/MakePatch.h"

#include "archive/ArchiveWriter.h"
#include "engine/AtomicArchiveWriter.h"
#include "operations/OutputPath.h"

PatchContents PatchContentsOf(const StackComparison& comparison)
{
    PatchContents contents;
    for (const StackDifference& difference : comparison.differences) {
        if (difference.kind != DifferenceKind::Removed)
            contents.entries.push_back(difference.newCopy);
        if (difference.kind == DifferenceKind::Removed || difference.kind == DifferenceKind::Renamed)
            contents.removals.push_back(difference.oldCopy);
    }
    return contents;
}

ArchiveFormat PatchFormatFor(const CArchiveStack& oldStack)
{
    for (size_t i = 0; i < oldStack.LayerCount(); ++i) {
        const StackLayer& layer = oldStack.Layer(i);
        if (layer.kind == LayerKind::Archive && layer.readable)
            return layer.archive.format;
    }
    return ArchiveFormat::Bigf;
}

OperationStatus WritePatch(const CArchiveStack& newStack, const PatchContents& contents,
                           const std::string& target, ArchiveFormat format,
                           IOperationCallback& callback)
{
    std::vector<PlannedEntry> planned;
    std::vector<DataPiece> pieces;
    planned.reserve(contents.entries.size());
    pieces.reserve(contents.entries.size());
    for (const StackCopy copy : contents.entries) {
        const StackLayer& layer = newStack.Layer(copy.layer);
        DataPiece piece;
        if (layer.kind == LayerKind::Archive) {
            const ArchiveEntry& entry = layer.archive.index.entries[copy.entry];
            if (!EntryDataFits(entry.offset, entry.size, layer.archive.mapping.Length())) {
                callback.OnMessage(MessageKind::Error,
                                   layer.path + ": entry " + std::to_string(copy.entry) +
                                       ": its data lies outside the file; " + target +
                                       " not written");
                return OperationStatus::Failed;
            }
            piece.archive = &layer.archive.mapping;
            piece.offset = entry.offset;
            piece.size = entry.size;
        } else {
            piece.path = &layer.files[copy.entry].path;
            piece.size = layer.files[copy.entry].size;
        }
        pieces.push_back(piece);
        planned.push_back({newStack.NameOf(copy), piece.size});
    }
    ArchivePlan plan;
    if (!PlanArchive(planned, format, DefaultIndexDataBlock(format), plan)) {
        callback.OnMessage(MessageKind::Error,
                           target + ": would be " + std::to_string(plan.totalSize) +
                               " bytes, and archives stop short of 4 GiB (4294967296 bytes); not written");
        return OperationStatus::Failed;
    }
    return WriteArchiveBeside(target, plan, pieces, nullptr, callback);
}
