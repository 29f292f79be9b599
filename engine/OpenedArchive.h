#pragma once

#include "archive/IndexReader.h"
#include "platform/ReadOnlyFileMapping.h"

#include <string>

// An archive mapped and its index read, for every operation that reads one.
struct COpenedArchive
{
    CReadOnlyFileMapping mapping;
    ArchiveIndex index;
    ArchiveFormat format = ArchiveFormat::Bigf;
};

// Maps the file at `path` and reads its index, of either signature. False with the reason
// otherwise: "cannot open: ...", not an archive of the family, or where the index breaks.
bool OpenArchiveForReading(const std::string& path, COpenedArchive& archive, std::string& reason);

// Reads the index of a whole archive file held in `view`, of either signature; false with the
// reason, as OpenArchiveForReading gives it, otherwise.
bool ReadIndexOrDiagnose(const unsigned char* view, uint64_t length, ArchiveIndex& index,
                         ArchiveFormat& format, std::string& reason);
