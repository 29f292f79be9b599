#include "editor/SaveEntries.h"

#include "archive/ArchiveShape.h"
#include "archive/EditPlan.h"
#include "engine/AtomicArchiveWriter.h"
#include "engine/OpenedArchive.h"
#include "engine/PackedEntry.h"
#include "engine/SourcePacker.h"
#include "platform/FileSystem.h"
#include "platform/OutputFile.h"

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

}  // namespace

OperationStatus SaveEntries(const CEntryTable& table, const SaveRequest& request,
                            IOperationCallback& callback)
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
            const uint8_t* data = archive.mapping.Data() + entry.offset;
            std::vector<uint8_t> plain;
            if (table.Original(entry.origin).compressed) {
                if (!UnpackEntryBytes(data, static_cast<size_t>(entry.storedSize), plain, error))
                    return fail(entry.name + ": " + error);
                data = plain.data();
            }
            const size_t size = plain.empty() ? static_cast<size_t>(entry.storedSize) : plain.size();
            source.fromArchive = false;
            if (!scratch.Write(data, size, source.path, error))
                return fail(error);
            source.size = size;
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
        if (shape.firstData >= shape.indexEnd && shape.firstData - shape.indexEnd <= kMaxKeptBlock)
            block.assign(reinterpret_cast<const char*>(archive.mapping.Data() + shape.indexEnd),
                         static_cast<size_t>(shape.firstData - shape.indexEnd));
    }
    ArchivePlan plan;
    if (!PlanArchive(planned, request.format, block, plan))
        return fail("the archive would reach 4 GiB (" + std::to_string(plan.totalSize) + " bytes)");

    const bool overSource = !request.source.empty() && SameFile(request.source, request.target);
    return WriteArchiveBeside(request.target, plan, pieces, overSource ? &archive.mapping : nullptr,
                              callback);
}
