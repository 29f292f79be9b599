#pragma once

#include "archive/RefPackEncoder.h"
#include "engine/AtomicArchiveWriter.h"
#include "engine/OperationCallback.h"
#include "engine/SourceCollector.h"
#include "platform/OutputFile.h"

#include <cstdint>
#include <string>
#include <vector>

// The files that creating an archive and adding to one store: as they are, or after Pack() as
// RefPack streams. Each file is encoded once before the archive is planned, since the index needs
// every stored size first. Stored plain: empty files, files above the decoder's limit, and
// files whose stream comes out no smaller, or, for a large file, whose stream is no smaller
// than the bytes it has encoded once kJudgedAfter of them are (incompressible data, such as a
// sound or an archive that is compressed already, is told in a moment, not after the whole). Streams are kept in memory up to a budget; past it
// a stream is encoded again when it is written (the encoder gives the same bytes for the same
// input), so memory stays bounded whatever the files add up to.
class CSourcePacker
{
public:
    // How many bytes of streams are kept between packing and writing, by default.
    static constexpr uint64_t kKeptBudget = 256u << 20;
    // How much of a file is encoded before it may be judged incompressible.
    static constexpr size_t kJudgedAfter = 8u << 20;

    // `files` must outlive the packer; until Pack() each is stored as it is.
    explicit CSourcePacker(const std::vector<SourceFile>& files, uint64_t keptBudget = kKeptBudget);

    // Encodes every file (or those that `which` marks), as the Packing stage (their bytes and
    // count, the bytes also as a large file is encoded). Failed, with an error message, when one
    // cannot be read; Cancelled when a stop is asked for, between files or within one.
    OperationStatus Pack(IOperationCallback& callback, const std::vector<bool>* which = nullptr);

    bool IsPacked(size_t file) const { return m_packed[file].packed; }
    // What file `file` takes in the archive: its stream's size, or the file's own.
    uint64_t StoredSize(size_t file) const;
    // Where file `file`'s stored bytes come from, for the archive writer.
    DataPiece PieceFor(size_t file) const;
    // Appends file `file`'s stream to `out`.
    bool WriteStream(size_t file, platform::COutputFile& out, std::string& error) const;

private:
    struct Packed
    {
        bool packed = false;
        uint64_t storedSize = 0;
        std::vector<uint8_t> stream;  // empty when it went over the budget
    };
    bool Encode(const SourceFile& file, std::vector<uint8_t>& stream, std::string& error,
                IRefPackEncodeWatcher* watcher) const;

    uint64_t m_nKeptBudget;
    const std::vector<SourceFile>& m_files;
    std::vector<Packed> m_packed;
};
