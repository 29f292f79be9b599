#include "engine/CreateArchive.h"

#include "archive/ArchiveLayout.h"
#include "archive/ArchiveWriter.h"
#include "engine/AtomicArchiveWriter.h"
#include "engine/SourceCollector.h"
#include "engine/SourcePacker.h"
#include "platform/FileSystem.h"
#include "platform/ReadOnlyFileMapping.h"

OperationStatus CreateArchive(const CreateRequest& request, IOperationCallback& callback,
                              CreatedArchive* created)
{
    const std::string& target = request.target;
    platform::PathInfo targetInfo;
    std::string error;
    if (!platform::QueryPath(target, targetInfo, error)) {
        callback.OnMessage(MessageKind::Error, target + ": " + error);
        return OperationStatus::Failed;
    }
    if (targetInfo.kind != platform::PathKind::Missing && targetInfo.kind != platform::PathKind::File) {
        callback.OnMessage(MessageKind::Error, target + ": exists and is not a file");
        return OperationStatus::Failed;
    }

    CSourceCollector collector(targetInfo, callback);
    collector.Exclude(request.exclude,
                      request.defaultExclusions ? DefaultExclusions() : std::vector<std::string>());
    for (const std::string& source : request.sources)
        collector.AddOperand(source, std::string(), std::string());
    if (!collector.Finish()) {
        if (collector.Stopped())
            return OperationStatus::Cancelled;
        callback.OnMessage(MessageKind::Error, target + ": not written");
        return OperationStatus::Failed;
    }

    const std::vector<SourceFile>& files = collector.Files();
    CSourcePacker sources(files);
    if (request.compress) {
        const OperationStatus packed = sources.Pack(callback);
        if (packed == OperationStatus::Failed)
            callback.OnMessage(MessageKind::Error, target + ": not written");
        if (packed != OperationStatus::Done)
            return packed;
    }
    std::vector<PlannedEntry> planned;
    std::vector<DataPiece> pieces;
    planned.reserve(files.size());
    pieces.reserve(files.size());
    for (size_t i = 0; i < files.size(); ++i) {
        pieces.push_back(sources.PieceFor(i));
        planned.push_back({files[i].name, pieces.back().size});
    }
    ArchivePlan plan;
    if (!PlanArchive(planned, request.format, DefaultIndexDataBlock(request.format), plan)) {
        callback.OnMessage(MessageKind::Error,
                           target + ": would be " + std::to_string(plan.totalSize) +
                               " bytes, and archives stop short of 4 GiB (4294967296 bytes); not written");
        return OperationStatus::Failed;
    }
    const OperationStatus status = WriteArchiveBeside(target, plan, pieces, nullptr, callback);
    if (status == OperationStatus::Done && created != nullptr) {
        *created = CreatedArchive();
        created->entries = files.size();
        created->bytes = plan.totalSize;
        for (size_t i = 0; i < files.size(); ++i)
            created->packed += sources.IsPacked(i) ? 1 : 0;
        created->excluded = collector.Excluded();
        created->excludedByDefault = collector.ExcludedWhileWalking();
    }
    return status;
}

bool IsFileOtherThanArchive(const std::string& path)
{
    platform::PathInfo info;
    std::string ignored;
    if (!platform::QueryPath(path, info, ignored) || info.kind != platform::PathKind::File)
        return false;
    CReadOnlyFileMapping file;
    if (info.size < kSignatureSize || !file.Open(path, ignored))
        return true;
    const std::string start(reinterpret_cast<const char*>(file.Data()) + kSignatureOffset, kSignatureSize);
    return start != FormatSignature(ArchiveFormat::Bigf) && start != FormatSignature(ArchiveFormat::Big4);
}
