#pragma once

#include "engine/MountSource.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

// One version of what a mount shows (a mount source read at one moment) and the inode numbers
// the kernel knows its nodes by. A folder keeps its number from version to version while its
// path stays a folder (the root is always 1); every file of a new version has a new number, so
// that the kernel's pages of a file are always one version's bytes and a file open before an
// edit keeps its version.
class CMountVersion
{
public:
    CMountVersion(std::unique_ptr<IMountSource> source, uint64_t firstInode);
    CMountVersion(const CMountVersion&) = delete;
    CMountVersion& operator=(const CMountVersion&) = delete;

    const IMountSource& Source() const { return *m_source; }
    const CMountTree& Tree() const { return m_source->Tree(); }
    uint64_t InodeOf(uint32_t node) const { return m_inodes[node]; }
    // The node that `inode` is in this version, or CMountTree::kNone.
    uint32_t NodeOf(uint64_t inode) const;

private:
    friend class CMountVersions;

    std::unique_ptr<IMountSource> m_source;
    uint64_t m_firstInode;                                  // node N is m_firstInode + N...
    std::vector<uint64_t> m_inodes;                         // ...unless kept from before: by node
    std::unordered_map<uint64_t, uint32_t> m_keptFolders;   // inode of a kept folder, its node
    std::unique_ptr<std::atomic<bool>[]> m_lookedUp;        // by node: the kernel may hold its name
    std::atomic<uint64_t> m_fileLookups{0};                 // files' lookups not yet forgotten
};

// Every version the kernel may still ask about: the current one, which names and folders are
// looked up in, and the earlier ones whose files the kernel still holds (an open file, say),
// kept until it forgets the last of them. A request reads them through a CReading, which a
// change of version waits for, so every reply from an earlier version reaches the kernel
// before what the change tells it to drop.
class CMountVersions
{
public:
    explicit CMountVersions(std::unique_ptr<IMountSource> first);

    class CReading
    {
    public:
        explicit CReading(CMountVersions& versions) : m_hold(versions.EnterShared()), m_versions(versions) {}
        CMountVersion& Current() const { return *m_versions.m_current; }
        // The version of `inode`, and its node there: the current one, or for a file one still
        // held; null for an inode no version has. A read keeps the version it found and lets
        // the reading go, so that a read waiting for an edit holds up no change of version.
        std::shared_ptr<CMountVersion> Find(uint64_t inode, uint32_t& node) const;

    private:
        std::shared_lock<std::shared_mutex> m_hold;
        CMountVersions& m_versions;
    };

    // Called while reading, before the reply: the kernel gets node's entry of the current
    // version, or a miss of `name` in folder `parent` (false: too many misses are kept
    // already, so this one is to be sent uncached).
    static void NoteEntry(CMountVersion& version, uint32_t node);
    bool NoteMiss(uint64_t parent, std::string_view name);
    // The kernel has forgotten `count` lookups of `inode`.
    static void Forget(const CReading& reading, uint64_t inode, uint64_t count);

    // What the kernel must drop once a new version is current: the attributes and listings of
    // the folders that stay, and the names it may hold that now mean something else.
    struct Invalidations
    {
        std::vector<uint64_t> inodes;
        std::vector<std::pair<uint64_t, std::string>> entries;
    };
    Invalidations Replace(std::unique_ptr<IMountSource> next);

    // The current version, to be compared with the disk outside any request.
    std::shared_ptr<const CMountVersion> Current();
    // Lets go of the earlier versions whose files the kernel has all forgotten.
    void Prune();

private:
    std::shared_mutex& EnterShared();
    void PruneHeld();

    // A change of version waits at m_swap holding m_turnstile, which requests pass before
    // they read: they then wait for it rather than keep it waiting for ever.
    std::mutex m_turnstile;
    std::shared_mutex m_swap;
    std::shared_ptr<CMountVersion> m_current;
    std::vector<std::shared_ptr<CMountVersion>> m_held;  // earlier versions with files in use
    uint64_t m_nextInode;
    std::mutex m_missLock;
    std::unordered_set<std::string> m_misses;  // parent inode's 8 bytes, then the name
};
