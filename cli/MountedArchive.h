#pragma once

#include "archive/IndexReader.h"
#include "cli/MountTree.h"
#include "cli/PositionedFile.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// An archive as a mount serves it: the file open for positioned reads, its index read into
// memory through them (never mapped), and the tree of what it shows. Reads are safe from any
// number of threads at once. POSIX only.
class CMountedArchive
{
public:
    // Opens the archive, reads its index and builds the tree; each entry left out is reported
    // once on stderr. On failure prints why and returns false.
    bool Open(const std::string& path);

    const CMountTree& Tree() const { return m_tree; }
    const struct stat& ArchiveStatus() const { return m_file.OpenedStatus(); }

    // Where up to `size` bytes of file node `id` from `offset` are: `count` bytes (0 past the
    // end) at `archiveOffset` of Descriptor(). 0, or EIO once the archive has changed since
    // it was opened: its bytes may no longer be the entries'.
    struct ReadPlan
    {
        uint64_t archiveOffset = 0;
        size_t count = 0;
    };
    int PlanRead(uint32_t id, uint64_t offset, size_t size, ReadPlan& plan) const;
    int Descriptor() const { return m_file.Descriptor(); }

private:
    bool ReadIndex(const std::string& path);

    CPositionedFile m_file;
    std::unique_ptr<unsigned char[]> m_indexBytes;  // the file's start; entry names point here
    ArchiveIndex m_index;
    ArchiveFormat m_format = ArchiveFormat::Bigf;
    CMountTree m_tree;
};
