#pragma once

#include "archive/IndexReader.h"
#include "engine/OperationCallback.h"
#include "platform/FileSystem.h"
#include "platform/ReadOnlyFileMapping.h"

#include <string>

// An archive mapped and its index read, for every operation that reads one.
struct COpenedArchive
{
    CReadOnlyFileMapping mapping;
    ArchiveIndex index;
    ArchiveFormat format = ArchiveFormat::Bigf;
    platform::PathInfo opened;  // the file as it was when opened, to tell a later change
};

// Puts right what an interrupted write left beside the archive (RecoverInterruptedWrites,
// its notes to `callback` when given), maps the file at `path` and reads its index, of either
// signature, under the archive's shared lock, so an edit in place is never seen half done.
// False with the reason otherwise: "cannot open: ...", not an archive of the family, where the
// index breaks, or an interrupted edit that cannot be rolled back.
bool OpenArchiveForReading(const std::string& path, COpenedArchive& archive, std::string& reason,
                           IOperationCallback* callback = nullptr);

// True while the file at `path` is still the one `archive` opened, unchanged since (same file,
// size and time of last write); otherwise false with the reason.
bool StillAsOpened(const std::string& path, const COpenedArchive& archive, std::string& error);

// Reads the index of a whole archive file held in `view`, of either signature; false with the
// reason, as OpenArchiveForReading gives it, otherwise.
bool ReadIndexOrDiagnose(const unsigned char* view, uint64_t length, ArchiveIndex& index,
                         ArchiveFormat& format, std::string& reason);
