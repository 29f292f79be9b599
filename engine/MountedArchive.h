#pragma once

#include "archive/IndexReader.h"
#include "engine/MountTree.h"
#include "platform/PositionedFile.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

// An archive as a mount serves it: the file open for positioned reads, its index read into
// memory through them (never mapped), and the tree of what it shows. With decompression,
// entries that start with a RefPack header show their unpacked size and bytes, decoded whole
// on first read and kept in a small cache. Reads are safe from any number of threads at once.
// POSIX only.
class CMountedArchive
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

    const CMountTree& Tree() const { return m_tree; }
    const char* EntryName(int32_t entry) const { return m_index.entries[entry].name; }
    const struct stat& ArchiveStatus() const { return m_file.OpenedStatus(); }

    // Where up to `size` bytes of file node `id` from `offset` are: `count` bytes (0 past the
    // end), in `unpacked` from `unpackedOffset` for a compressed entry, else at
    // `archiveOffset` of Descriptor(). 0, or EIO once the archive has changed since it was
    // opened (its bytes may no longer be the entries') or for a broken stream.
    struct ReadPlan
    {
        size_t count = 0;
        uint64_t archiveOffset = 0;
        std::shared_ptr<const std::vector<uint8_t>> unpacked;
        size_t unpackedOffset = 0;
    };
    int PlanRead(uint32_t id, uint64_t offset, size_t size, ReadPlan& plan) const;
    int Descriptor() const { return m_file.Descriptor(); }

private:
    using Bytes = std::shared_ptr<const std::vector<uint8_t>>;

    bool ReadIndex(std::string& reason);
    // The unpacked bytes of a compressed node, or null with the errno value.
    Bytes Unpacked(uint32_t id, int& error) const;

    CPositionedFile m_file;
    std::unique_ptr<unsigned char[]> m_indexBytes;  // the file's start; entry names point here
    ArchiveIndex m_index;
    ArchiveFormat m_format = ArchiveFormat::Bigf;
    CMountTree m_tree;
    std::string m_path;
    std::vector<bool> m_packed;  // by node id
    std::function<void(const std::string&)> m_report;

    mutable std::mutex m_cacheLock;
    mutable std::list<std::pair<uint32_t, Bytes>> m_recent;  // most recently used first
    mutable std::unordered_map<uint32_t, std::list<std::pair<uint32_t, Bytes>>::iterator> m_cached;
    mutable size_t m_cachedBytes = 0;
    mutable std::unordered_set<uint32_t> m_broken;
};
