#pragma once

#include "archive/IndexReader.h"
#include "engine/MountSource.h"
#include "engine/MountTree.h"
#include "engine/MountedFile.h"
#include "engine/UnpackedCache.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// An archive as a mount serves it, one version of it: the file open for positioned reads, its
// index read into memory through them (never mapped) under the archive's shared lock, and the
// tree of what it shows. With decompression, entries that start with a RefPack header show
// their unpacked size and bytes, decoded whole on first read and kept in a small cache. Reads
// are safe from any number of threads at once. POSIX only.
class CMountedArchive : public IMountSource
{
public:
    // Opens the archive, reads its index and builds the tree (Tree().LeftOut() tells what it
    // leaves out and why); with `decompress`, reads each file's first bytes, so that entries
    // stored RefPack-compressed show their unpacked size and bytes. False with the reason
    // ("cannot open: ...", a broken index, an interrupted edit, ...).
    bool Open(const std::string& path, bool decompress, std::string& reason);
    // Where a stream found broken while serving is reported ("ARCHIVE: entry N "NAME": ..."),
    // once per entry, called from the reading thread; and the entries a new version leaves out.
    void SetReporter(std::function<void(const std::string&)> report) { m_report = std::move(report); }

    const CMountTree& Tree() const override { return m_tree; }
    const char* EntryName(int32_t entry) const { return m_index.entries[entry].name; }
    // The archive file's status when opened.
    const struct stat& SourceStatus() const override { return m_file.File().OpenedStatus(); }

    // A compressed entry's bytes come unpacked; any other's at their place in the archive.
    int PlanRead(uint32_t id, uint64_t offset, size_t size, ReadPlan& plan) const override;

    MountFreshness Freshness() const override { return m_file.Freshness(); }
    std::unique_ptr<IMountSource> ReadAgain(std::string& reason) const override;
    std::vector<std::string> ArchivePaths() const override { return {m_file.Path()}; }

private:
    bool ReadIndex(std::string& reason);
    bool ShowUnpacked(std::string& reason);

    CMountedFile m_file;
    std::unique_ptr<unsigned char[]> m_indexBytes;  // the file's start; entry names point here
    ArchiveIndex m_index;
    ArchiveFormat m_format = ArchiveFormat::Bigf;
    CMountTree m_tree;
    std::string m_path;          // as given, for messages
    bool m_decompress = false;
    std::vector<bool> m_packed;  // by node id
    std::function<void(const std::string&)> m_report;
    CUnpackedCache m_unpacked;
};
