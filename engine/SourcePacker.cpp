#include "engine/SourcePacker.h"

#include "archive/RefPackEncoder.h"
#include "engine/ProgressTracker.h"
#include "platform/ReadOnlyFileMapping.h"

#include <new>

CSourcePacker::CSourcePacker(const std::vector<SourceFile>& files, uint64_t keptBudget)
    : m_nKeptBudget(keptBudget), m_files(files), m_packed(files.size())
{
    for (size_t i = 0; i < files.size(); ++i)
        m_packed[i].storedSize = files[i].size;
}

namespace {

// Reports a file's bytes as they are encoded, hears a stop, and gives up on a large file whose
// stream keeps up with its input.
class CPackingWatcher : public IRefPackEncodeWatcher
{
public:
    explicit CPackingWatcher(CProgressTracker& progress) : m_progress(progress) {}

    bool OnEncoded(size_t encodedBytes, size_t streamBytes) override
    {
        m_progress.Advance(encodedBytes - m_nReported, 0);
        m_nReported = encodedBytes;
        if (m_progress.StopRequested()) {
            m_bStopped = true;
            return false;
        }
        if (encodedBytes >= CSourcePacker::kJudgedAfter && streamBytes >= encodedBytes) {
            m_bIncompressible = true;
            return false;
        }
        return true;
    }

    uint64_t Reported() const { return m_nReported; }
    bool Stopped() const { return m_bStopped; }
    bool Incompressible() const { return m_bIncompressible; }

private:
    CProgressTracker& m_progress;
    uint64_t m_nReported = 0;
    bool m_bStopped = false;
    bool m_bIncompressible = false;
};

}  // namespace

bool CSourcePacker::Encode(const SourceFile& file, std::vector<uint8_t>& stream, std::string& error,
                           IRefPackEncodeWatcher* watcher) const
{
    CReadOnlyFileMapping source;
    if (!source.Open(file.path, error))
        return false;
    if (source.Length() != file.size) {
        error = "changed size while being packed";
        return false;
    }
    try {
        const size_t size = static_cast<size_t>(source.Length());
        stream = watcher != nullptr ? EncodeRefPack(source.Data(), size, *watcher)
                                    : EncodeRefPack(source.Data(), size);
    } catch (const std::bad_alloc&) {
        error = "not enough memory to compress it";
        return false;
    }
    return true;
}

OperationStatus CSourcePacker::Pack(IOperationCallback& callback, const std::vector<bool>* which)
{
    const auto wanted = [&](size_t i) { return which == nullptr || (*which)[i]; };
    uint64_t totalBytes = 0;
    size_t totalFiles = 0;
    for (size_t i = 0; i < m_files.size(); ++i) {
        if (wanted(i)) {
            totalBytes += m_files[i].size;
            ++totalFiles;
        }
    }
    // Nothing to pack is no stage: a front end would say it compresses while it does not.
    if (totalFiles == 0)
        return OperationStatus::Done;
    uint64_t kept = 0;
    CProgressTracker progress(callback, OperationStage::Packing, totalBytes, totalFiles);
    for (size_t i = 0; i < m_files.size(); ++i) {
        if (!wanted(i))
            continue;
        if (progress.StopRequested())
            return OperationStatus::Cancelled;
        const SourceFile& file = m_files[i];
        Packed& packed = m_packed[i];
        CPackingWatcher watcher(progress);
        if (file.size > 0 && file.size <= kRefPackMaxUnpackedSize) {
            std::string error;
            std::vector<uint8_t> stream;
            if (!Encode(file, stream, error, &watcher)) {
                callback.OnMessage(MessageKind::Error, file.path + ": " + error);
                return OperationStatus::Failed;
            }
            if (watcher.Stopped())
                return OperationStatus::Cancelled;
            if (!watcher.Incompressible() && stream.size() < file.size) {
                packed.packed = true;
                packed.storedSize = stream.size();
                if (kept + stream.size() <= m_nKeptBudget) {
                    kept += stream.size();
                    packed.stream.swap(stream);
                }
            }
        }
        progress.Advance(file.size - watcher.Reported(), 1);
    }
    return OperationStatus::Done;
}

uint64_t CSourcePacker::StoredSize(size_t file) const
{
    return m_packed[file].storedSize;
}

DataPiece CSourcePacker::PieceFor(size_t file) const
{
    DataPiece piece;
    piece.path = &m_files[file].path;
    piece.size = m_packed[file].storedSize;
    if (m_packed[file].packed) {
        piece.packer = this;
        piece.packedFile = file;
    }
    return piece;
}

bool CSourcePacker::WriteStream(size_t file, platform::COutputFile& out, std::string& error) const
{
    const Packed& packed = m_packed[file];
    const SourceFile& source = m_files[file];
    std::vector<uint8_t> again;
    if (packed.stream.empty()) {
        if (!Encode(source, again, error, nullptr)) {
            error = source.path + ": " + error;
            return false;
        }
        if (again.size() != packed.storedSize) {
            error = source.path + ": changed while being packed";
            return false;
        }
    }
    const std::vector<uint8_t>& stream = packed.stream.empty() ? again : packed.stream;
    if (!out.Write(stream.data(), stream.size(), error)) {
        error = source.path + ": " + error;
        return false;
    }
    return true;
}
