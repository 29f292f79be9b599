#pragma once

#include "engine/MountTree.h"
#include "engine/MountedFile.h"
#include "platform/FileLock.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// What a mount serves, whatever it is made from (one archive: MountedArchive.h; a stack:
// MountedStack.h): one version of it, read at one moment: the tree it shows, and where each
// file's bytes are. It never changes; once its archives have, a new version is read. Reads
// are safe from any number of threads at once. POSIX only.
class IMountSource
{
public:
    virtual ~IMountSource() = default;

    virtual const CMountTree& Tree() const = 0;
    // Owner and dates of every node, and in st_size the bytes behind the tree, for statfs.
    virtual const struct stat& SourceStatus() const = 0;

    // Where up to `size` bytes of file node `id` from `offset` are: `count` bytes (0 past the
    // end), in `bytes` from `bytesOffset` when they are held in memory (an unpacked entry, a
    // loose file's read), else at `fileOffset` of `descriptor`, to be read while `lock` (the
    // archive's shared lock) is held. 0, or the errno value: EIO once the file behind the node
    // has changed since it was opened (its bytes may no longer be the node's), while an
    // interrupted edit's journal lies beside it, or for a broken stream.
    struct ReadPlan
    {
        size_t count = 0;
        int descriptor = -1;
        uint64_t fileOffset = 0;
        std::shared_ptr<const std::vector<uint8_t>> bytes;
        size_t bytesOffset = 0;
        std::unique_ptr<platform::CFileLock> lock;
    };
    virtual int PlanRead(uint32_t id, uint64_t offset, size_t size, ReadPlan& plan) const = 0;

    // How the archives behind this version stand now: Changed when one must be read again,
    // Interrupted while an interrupted edit's journal lies beside one. Waits for a running edit.
    virtual MountFreshness Freshness() const = 0;
    // A new version, read from the archives as they are now, reporting where this one does;
    // null with the reason ("ARCHIVE: ...") when it cannot be read.
    virtual std::unique_ptr<IMountSource> ReadAgain(std::string& reason) const = 0;
    // The archive files to watch for changes, absolute.
    virtual std::vector<std::string> ArchivePaths() const = 0;

protected:
    // Starts `plan` for a read of up to `size` bytes of file `node` from `offset`: false when
    // nothing is left from there.
    static bool PlanCount(const MountNode& node, uint64_t offset, size_t size, ReadPlan& plan)
    {
        plan = ReadPlan();
        if (offset >= node.size)
            return false;
        plan.count = static_cast<size_t>(std::min<uint64_t>(size, node.size - offset));
        return true;
    }
};
