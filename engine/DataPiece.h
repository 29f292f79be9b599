#pragma once

#include "engine/RangeCopy.h"
#include "platform/OutputFile.h"
#include "platform/ReadOnlyFileMapping.h"

#include <cstdint>
#include <string>

class CProgressTracker;
class CSourcePacker;

// The data of one entry of an archive being written: a file's bytes, or a range of the
// archive being edited.
struct DataPiece
{
    const std::string* path = nullptr;  // the file; null for a range of an archive
    uint64_t offset = 0;                // start of the range in the old archive (or `archive`)
    // Set: the range is of this archive rather than of the one being edited (a patch draws
    // its entries from the layers of a stack).
    const CReadOnlyFileMapping* archive = nullptr;
    uint64_t size = 0;
    const CSourcePacker* packer = nullptr;  // set: the file's RefPack stream from the packer
    size_t packedFile = 0;                  // which of the packer's files
};

// Writes the piece's bytes to `out` at its position: the packer's stream, the file's bytes or
// the archive range (`source` for ranges of the archive being edited), moving `progress` on.
// Failed with the reason in `error` (a file's reason names the file).
CopyResult WriteDataPiece(platform::COutputFile& out, const CReadOnlyFileMapping* source,
                          const DataPiece& piece, CProgressTracker& progress, std::string& error);
