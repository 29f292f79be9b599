#include "editor/SaveEntries.h"

#include "archive/ArchiveShape.h"
#include "archive/EditPlan.h"
#include "archive/RefPackFormat.h"
#include "editor/EntryView.h"
#include "engine/AtomicArchiveWriter.h"
#include "engine/EditArchive.h"
#include "engine/OpenedArchive.h"
#include "engine/PackedEntry.h"
#include "engine/SourcePacker.h"
#include "platform/FileSystem.h"
#include "platform/OutputFile.h"
#include "platform/ReadOnlyFileMapping.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>

namespace {

// Scratch files for entries whose packing changes, in the system's folder for temporary
// files; removed when the save ends, however it ends.
class CScratchFiles
{
public:
    ~CScratchFiles()
    {
        for (const std::string& path : m_paths)
            platform::RemoveFileQuietly(path);
    }
    bool Write(const uint8_t* data, size_t size, std::string& path, std::string& error)
    {
        const char* folder = std::getenv("TEMP");
        if (folder == nullptr || *folder == '\0')
            folder = std::getenv("TMPDIR");
        std::string base = folder != nullptr && *folder != '\0' ? folder : "/tmp";
        const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
        path = base + "/TarnquilEditor-" + std::to_string(stamp) + "-" + std::to_string(m_paths.size()) + ".tmp";
        platform::COutputFile out;
        if (!out.CreateNew(path, error))
            return false;
        m_paths.push_back(path);
        return out.Write(data, size, error) && out.Close(error);
    }

private:
    std::vector<std::string> m_paths;
};

// Where the bytes of one entry to be written come from.
struct Source
{
    size_t slot;
    bool fromArchive;     // a range of the source archive, as it is stored
    std::string path;     // else this file, plain
    uint64_t size = 0;    // the file's size
    bool pack = false;    // stored as a RefPack stream where that is smaller
    size_t packed = 0;    // its place among the packer's files
};

bool SameFile(const std::string& a, const std::string& b)
{
    platform::PathInfo one, other;
    std::string ignored;
    return platform::QueryPath(a, one, ignored) && platform::QueryPath(b, other, ignored) &&
           platform::IsSameFile(one, other);
}

bool FileSize(const std::string& path, uint64_t& size, std::string& error)
{
    platform::PathInfo info;
    if (!platform::QueryPath(path, info, error))
        return false;
    if (info.kind != platform::PathKind::File) {
        error = path + ": no longer a file";
        return false;
    }
    size = info.size;
    return true;
}


// The plain bytes of an archive entry whose packing changes, into a scratch file.
bool UnpackToScratch(const COpenedArchive& archive, const CEntryTable& table, const EditorEntry& entry,
                     CScratchFiles& scratch, std::string& path, uint64_t& size, std::string& error)
{
    const uint8_t* data = archive.mapping.Data() + entry.offset;
    std::vector<uint8_t> plain;
    if (table.Original(entry.origin).compressed) {
        if (!UnpackEntryBytes(data, static_cast<size_t>(entry.storedSize), plain, error)) {
            error = entry.name + ": " + error;
            return false;
        }
        data = plain.data();
    }
    size = plain.empty() ? entry.storedSize : plain.size();
    return scratch.Write(data, static_cast<size_t>(size), path, error);
}

// An entry kept with its bytes as the archive on disk has them: packed as it was found there.
SavedPlace Kept(size_t slot, uint32_t offset, const EditorEntry& was)
{
    SavedPlace place{slot, offset, was.storedSize, was.compressed ? was.size : was.storedSize, was.compressed};
    return place;
}

// An entry written from the file at `path` (`plainSize` bytes) as `storedSize` bytes, a RefPack
// stream the packer made or the file's own bytes, marked as FindPackedEntries finds it in the
// saved archive: a file stored plain may start with a RefPack header too. `known` turns false
// when the file cannot be looked at.
SavedPlace Written(size_t slot, uint32_t offset, uint64_t storedSize, bool packed,
                   const std::string& path, uint64_t plainSize, bool& known)
{
    SavedPlace place{slot, offset, storedSize, packed ? plainSize : storedSize, packed};
    if (packed || storedSize == 0)
        return place;
    CReadOnlyFileMapping file;
    std::string ignored;
    RefPackHeader header;
    if (!file.Open(path, ignored) || file.Length() != storedSize) {
        known = false;
        return place;
    }
    if (ReadRefPackHeader(file.Data(), static_cast<size_t>(file.Length()), header)) {
        place.compressed = true;
        place.size = header.unpackedSize;
    }
    return place;
}

// The order a read of the saved archive tells, by the names of the slots saved (`sorted`: known
// to be sorted already), and which entries were saved as they were.
void FinishSaved(const CEntryTable& table, SavedArchive& saved, ArchiveFormat format, bool sorted)
{
    saved.format = format;
    saved.sorted = true;
    for (size_t i = 1; !sorted && i < saved.entries.size() && saved.sorted; ++i)
        saved.sorted = NameBefore(table.Slot(saved.entries[i - 1].slot).name.c_str(),
                                  table.Slot(saved.entries[i].slot).name.c_str());
    saved.carried.assign(table.SlotCount(), CEntryView::kGone);
    for (size_t i = 0; i < saved.entries.size(); ++i)
        if (table.ChangeOf(saved.entries[i].slot) == EntryChange::None)
            saved.carried[saved.entries[i].slot] = static_cast<uint32_t>(i);
}

// The table's changes as an edit of the archive it was read from, so that saving over it costs
// what changed (the engine writes the edit in place where it can).
struct TableEdit
{
    ArchiveEdit edit;
    std::vector<SourceFile> files;  // the additions' bytes, in the order of edit.additions
    std::vector<bool> pack;         // each to be stored compressed
    std::vector<size_t> slots;      // the slot each addition comes from
    std::vector<size_t> keptSlots;  // by old index: the slot that keeps its bytes, else SIZE_MAX
    int64_t replaced = 0;           // additions meant to take the place of an entry of their name
};

enum class EditFit
{
    Fits,
    DoesNot,  // the changes are the table's own to write: written anew
    Failed,   // a file could not be read or written; `error` says which
};

EditFit TableAsEdit(const CEntryTable& table, const COpenedArchive& archive, CScratchFiles& scratch,
                    TableEdit& out, std::string& error)
{
    std::vector<bool> seen(table.OriginalCount(), false);
    out.keptSlots.assign(table.OriginalCount(), SIZE_MAX);
    const auto add = [&](size_t slot, const std::string& path, uint64_t size) {
        const EditorEntry& entry = table.Slot(slot);
        out.edit.additions.push_back({entry.name, size});
        out.files.push_back({entry.name, path, size});
        out.pack.push_back(entry.compressed);
        out.slots.push_back(slot);
    };
    for (size_t slot = 0; slot < table.SlotCount(); ++slot) {
        const EditorEntry& entry = table.Slot(slot);
        if (!entry.live)
            continue;
        if (entry.origin < 0) {
            uint64_t size = 0;
            if (!FileSize(entry.sourcePath, size, error))
                return EditFit::Failed;
            add(slot, entry.sourcePath, size);
            continue;
        }
        if (seen[static_cast<size_t>(entry.origin)])
            return EditFit::DoesNot;
        seen[static_cast<size_t>(entry.origin)] = true;
        const EditorEntry& was = table.Original(entry.origin);
        const bool renamed = entry.name != was.name;
        const bool newBytes = !entry.sourcePath.empty() || entry.compressed != was.compressed;
        if (!newBytes) {
            if (renamed)
                out.edit.renames.push_back({entry.origin, entry.name});
            out.keptSlots[static_cast<size_t>(entry.origin)] = slot;
            continue;
        }
        std::string path = entry.sourcePath;
        uint64_t size = 0;
        if (path.empty() ? !UnpackToScratch(archive, table, entry, scratch, path, size, error)
                         : !FileSize(path, size, error))
            return EditFit::Failed;
        if (renamed)
            out.edit.deletions.push_back(entry.origin);
        else
            ++out.replaced;
        add(slot, path, size);
    }
    for (size_t origin = 0; origin < seen.size(); ++origin)
        if (!seen[origin])
            out.edit.deletions.push_back(static_cast<int32_t>(origin));

    return EditFit::Fits;
}

// An addition replaces every entry of its name, and a name may be held twice in an archive read
// from elsewhere: the edit fits only when its plan does just what the table says.
bool PlanFitsTable(EditVerdict verdict, const EditLayout& layout, const TableEdit& change)
{
    const int64_t fresh = static_cast<int64_t>(change.edit.additions.size()) - change.replaced;
    return verdict == EditVerdict::Planned && layout.replaced == change.replaced && layout.added == fresh &&
           layout.deleted == static_cast<int64_t>(change.edit.deletions.size()) &&
           layout.renamed == static_cast<int64_t>(change.edit.renames.size());
}

// The archive the edit `change` of `table` wrote: `layout` as planned, its entries now at
// `offsets`. A kept entry goes on under its slot's name, which is the name the edit gave it,
// and a replacing one under its own, which is the name of the entry it replaced.
void DescribeEdit(const CEntryTable& table, const TableEdit& change, const CSourcePacker& packer,
                  const EditLayout& layout, const std::vector<uint32_t>& offsets, SavedArchive& saved)
{
    saved.entries.reserve(layout.entries.size());
    saved.packingKnown = table.PackingKnown();
    for (size_t i = 0; i < layout.entries.size(); ++i) {
        const EditedEntry& from = layout.entries[i];
        if (from.fromArchive) {
            saved.entries.push_back(Kept(change.keptSlots[from.source], offsets[i],
                                         table.Original(static_cast<int32_t>(from.source))));
        } else {
            const SourceFile& file = change.files[from.source];
            saved.entries.push_back(Written(change.slots[from.source], offsets[i], from.size,
                                            packer.IsPacked(from.source), file.path, file.size,
                                            saved.packingKnown));
        }
    }
}
}  // namespace

OperationStatus SaveEntries(const CEntryTable& table, const SaveRequest& request,
                            IOperationCallback& callback, SavedArchive* saved)
{
    const std::string notWritten = "; " + request.target + " not written";
    const auto fail = [&](const std::string& text) {
        callback.OnMessage(MessageKind::Error, text + notWritten);
        return OperationStatus::Failed;
    };

    COpenedArchive archive;
    if (!request.source.empty()) {
        std::string reason;
        if (!OpenArchiveForReading(request.source, archive, reason))
            return fail(request.source + ": " + reason);
        // The kept entries' bytes are read where the index said when the archive was read.
        bool same = static_cast<size_t>(archive.index.count) == table.OriginalCount();
        for (size_t i = 0; same && i < table.OriginalCount(); ++i) {
            const ArchiveEntry& record = archive.index.entries[i];
            const EditorEntry& original = table.Original(static_cast<int32_t>(i));
            same = record.offset == original.offset && record.size == original.storedSize &&
                   original.name == record.name;
        }
        if (!same)
            return fail(request.source + ": changed by another program since it was read");
    }

    // Saved over the archive it was read from, in its own signature: as an edit of it.
    const bool overSource = !request.source.empty() && SameFile(request.source, request.target);
    if (overSource && archive.format == request.format) {
        CScratchFiles scratch;
        TableEdit change;
        std::string error;
        const EditFit fit = TableAsEdit(table, archive, scratch, change, error);
        if (fit == EditFit::Failed)
            return fail(error);
        if (fit == EditFit::Fits) {
            CSourcePacker packer(change.files);
            const OperationStatus packed = packer.Pack(callback, &change.pack);
            if (packed != OperationStatus::Done) {
                if (packed == OperationStatus::Failed)
                    callback.OnMessage(MessageKind::Error, request.target + " not written");
                return packed;
            }
            for (size_t i = 0; i < change.files.size(); ++i)
                change.edit.additions[i].size = packer.StoredSize(i);
            // Planned once, with the sizes as stored; an edit that does not fit (rare: a name
            // held twice) is packed again below, written anew.
            EditLayout layout;
            std::string problem;
            const EditVerdict verdict = PlanEdit(archive.mapping.Data(), archive.mapping.Length(), archive.index,
                                                 archive.format, change.edit, layout, problem);
            if (PlanFitsTable(verdict, layout, change)) {
                std::vector<uint32_t> offsets;
                const OperationStatus status =
                    WritePlannedEdit(request.target, archive, layout, change.edit.rewrite, &packer, callback,
                                     &offsets)
                        .status;
                if (status == OperationStatus::Done && saved != nullptr) {
                    *saved = SavedArchive();
                    DescribeEdit(table, change, packer, layout, offsets, *saved);
                    // A sorted archive stays sorted: new names go in order (PlanEdit).
                    FinishSaved(table, *saved, request.format, layout.sorted);
                }
                return status;
            }
        }
    }

    std::vector<size_t> slots;
    for (size_t i = 0; i < table.SlotCount(); ++i)
        if (table.Slot(i).live)
            slots.push_back(i);
    if (table.Sorted())
        std::stable_sort(slots.begin(), slots.end(), [&](size_t a, size_t b) {
            return NameBefore(table.Slot(a).name.c_str(), table.Slot(b).name.c_str());
        });

    CScratchFiles scratch;
    std::vector<Source> sources;
    std::vector<SourceFile> packFiles;
    sources.reserve(slots.size());
    for (const size_t slot : slots) {
        if (callback.ShouldStop())
            return OperationStatus::Cancelled;
        const EditorEntry& entry = table.Slot(slot);
        Source source{slot, true, std::string()};
        std::string error;
        if (!entry.sourcePath.empty()) {
            source.fromArchive = false;
            source.path = entry.sourcePath;
            if (!FileSize(source.path, source.size, error))
                return fail(error);
            source.pack = entry.compressed;
        } else if (entry.compressed != table.Original(entry.origin).compressed) {
            // Packing changes: the plain bytes go to a scratch file, packed from there if asked.
            source.fromArchive = false;
            if (!UnpackToScratch(archive, table, entry, scratch, source.path, source.size, error))
                return fail(error);
            source.pack = entry.compressed;
        }
        if (source.pack) {
            source.packed = packFiles.size();
            packFiles.push_back({entry.name, source.path, source.size});
        }
        sources.push_back(std::move(source));
    }

    CSourcePacker packer(packFiles);
    if (!packFiles.empty()) {
        const OperationStatus packed = packer.Pack(callback);
        if (packed != OperationStatus::Done) {
            if (packed == OperationStatus::Failed)
                callback.OnMessage(MessageKind::Error, request.target + " not written");
            return packed;
        }
    }

    std::vector<PlannedEntry> planned;
    std::vector<DataPiece> pieces;
    planned.reserve(sources.size());
    for (const Source& source : sources) {
        const EditorEntry& entry = table.Slot(source.slot);
        DataPiece piece;
        if (source.fromArchive) {
            piece.offset = entry.offset;
            piece.size = entry.storedSize;
            piece.archive = &archive.mapping;
        } else if (source.pack) {
            piece = packer.PieceFor(source.packed);
        } else {
            piece.path = &source.path;
            piece.size = source.size;
        }
        planned.push_back({entry.name, piece.size});
        // Ranges that lie back to back in the old file go as one copy.
        if (source.fromArchive && !pieces.empty() && pieces.back().archive &&
            pieces.back().offset + pieces.back().size == piece.offset) {
            pieces.back().size += piece.size;
            continue;
        }
        pieces.push_back(piece);
    }

    // The block between index and data stays as the archive had it, as the command line's
    // edits keep it; a new archive, another signature or a long gap gets the format's own.
    std::string block = DefaultIndexDataBlock(request.format);
    if (archive.mapping.IsOpen() && archive.format == request.format) {
        const ArchiveShape shape =
            DescribeArchiveShape(archive.mapping.Data(), archive.mapping.Length(), archive.index);
        if (shape.firstData >= shape.indexEnd)
            block = KeptIndexDataBlock(archive.mapping.Data(), shape, request.format);
    }
    ArchivePlan plan;
    if (!PlanArchive(planned, request.format, block, plan))
        return fail("the archive would reach 4 GiB (" + std::to_string(plan.totalSize) + " bytes)");

    const OperationStatus status = WriteArchiveBeside(
        request.target, plan, pieces, overSource ? &archive.mapping : nullptr, callback);
    if (status != OperationStatus::Done || saved == nullptr)
        return status;
    *saved = SavedArchive();
    saved->entries.reserve(sources.size());
    saved->packingKnown = table.PackingKnown();
    for (size_t i = 0; i < sources.size(); ++i) {
        const Source& source = sources[i];
        if (source.fromArchive)
            saved->entries.push_back(Kept(source.slot, plan.offsets[i], table.Original(table.Slot(source.slot).origin)));
        else
            saved->entries.push_back(Written(source.slot, plan.offsets[i], planned[i].size,
                                             source.pack && packer.IsPacked(source.packed), source.path,
                                             source.size, saved->packingKnown));
    }
    FinishSaved(table, *saved, request.format, false);
    return status;
}
