#pragma once

#include "archive/IndexReader.h"
#include "archive/ReadOnlyFileMapping.h"

#include <string>

// An archive mapped and its index read, for the subcommands that read one.
struct COpenedArchive
{
    CReadOnlyFileMapping mapping;
    ArchiveIndex index;
    ArchiveFormat format = ArchiveFormat::Bigf;
};

// Maps the file at `path` and reads its index, of either signature. On failure prints why
// (cannot open, not an archive of the family, or where the index breaks) and returns false.
bool OpenArchiveForReading(const std::string& path, COpenedArchive& archive);

// Reads the index of the whole archive file `path` held in `view`, of either signature; on
// failure prints why, as OpenArchiveForReading does, and returns false.
bool ReadIndexOrReport(const std::string& path, const unsigned char* view, uint64_t length,
                       ArchiveIndex& index, ArchiveFormat& format);
