#pragma once

#include "archive/IndexReader.h"
#include "engine/MountSource.h"
#include "engine/MountTree.h"
#include "engine/UnpackedCache.h"
#include "platform/PositionedFile.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// An archive as a mount serves it: the file open for positioned reads, its index read into
// memory through them (never mapped), and the tree of what it shows. With decompression,
// entries that start with a RefPack header show their unpacked size and bytes, decoded whole
// on first read and kept in a small cache. Reads are safe from any number of threads at once.
// POSIX only.
class CMountedArchive : public IMountSource
{
public:
    // Opens the archive, reads its index and builds the tree (Tree().LeftOut() tells what it
    // leaves out and why). False with the reason ("cannot open: ...", a broken index, ...).
    bool Open(const std::string& path, std::string& reason);
    // Reads each file's first bytes, so that entries stored RefPack-compressed show their
    // unpacked size and bytes from then on. False with the reason when the archive cannot be read.
    bool ShowUnpacked(std::string& reason);
    // Where a stream found broken while serving is reported ("ARCHIVE: entry N "NAME": ..."),
    // once per entry; called from the reading thread.
    void SetReporter(std::function<void(const std::string&)> report) { m_report = std::move(report); }

    const CMountTree& Tree() const override { return m_tree; }
    const char* EntryName(int32_t entry) const { return m_index.entries[entry].name; }
    // The archive file's status when opened.
    const struct stat& SourceStatus() const override { return m_file.OpenedStatus(); }

    // A compressed entry's bytes come unpacked; any other's at their place in the archive.
    int PlanRead(uint32_t id, uint64_t offset, size_t size, ReadPlan& plan) const override;

private:
    bool ReadIndex(std::string& reason);

    CPositionedFile m_file;
    std::unique_ptr<unsigned char[]> m_indexBytes;  // the file's start; entry names point here
    ArchiveIndex m_index;
    ArchiveFormat m_format = ArchiveFormat::Bigf;
    CMountTree m_tree;
    std::string m_path;
    std::vector<bool> m_packed;  // by node id
    std::function<void(const std::string&)> m_report;
    CUnpackedCache m_unpacked;
};
