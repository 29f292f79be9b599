#pragma once

#include "archive/ArchiveWriter.h"
#include "engine/OperationCallback.h"
#include "platform/ReadOnlyFileMapping.h"

#include <cstdint>
#include <string>
#include <vector>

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

// Writes the archive of `plan` to a new file beside `target`, with each piece's data in turn
// (the Writing stage: the pieces' bytes and count), flushes it to the disk, and only then
// renames it over `target`. `source`, the archive being edited (or null), is closed before
// the rename, since Windows renames nothing over a mapped file. On any failure, on a stop
// asked for between pieces, or when a signal stops the program, `target` is unchanged and the
// new file is gone; a failure is reported as "WHAT FAILED; TARGET not written".
OperationStatus WriteArchiveBeside(const std::string& target, const ArchivePlan& plan,
                                   const std::vector<DataPiece>& pieces,
                                   CReadOnlyFileMapping* source, IOperationCallback& callback);
