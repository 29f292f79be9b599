#include "fuse/MountVersions.h"

#include <algorithm>
#include <cstring>

namespace {

// Misses the kernel may keep for a day; past this many, misses go uncached.
constexpr size_t kMaxKeptMisses = 100000;

std::string MissKey(uint64_t parent, std::string_view name)
{
    std::string key(sizeof parent, '\0');
    std::memcpy(&key[0], &parent, sizeof parent);
    key.append(name.data(), name.size());
    return key;
}

}  // namespace

CMountVersion::CMountVersion(std::unique_ptr<IMountSource> source, uint64_t firstInode)
    : m_source(std::move(source)), m_firstInode(firstInode)
{
    const size_t count = Tree().NodeCount();
    m_inodes.resize(count);
    for (size_t id = 0; id < count; ++id)
        m_inodes[id] = firstInode + id;
    m_lookedUp.reset(new std::atomic<bool>[count]);
    for (size_t id = 0; id < count; ++id)
        m_lookedUp[id].store(false, std::memory_order_relaxed);
}

uint32_t CMountVersion::NodeOf(uint64_t inode) const
{
    if (inode >= m_firstInode && inode - m_firstInode < m_inodes.size()) {
        const uint32_t node = static_cast<uint32_t>(inode - m_firstInode);
        if (m_inodes[node] == inode)
            return node;
    }
    const auto kept = m_keptFolders.find(inode);
    return kept == m_keptFolders.end() ? CMountTree::kNone : kept->second;
}

CMountVersions::CMountVersions(std::unique_ptr<IMountSource> first)
    : m_current(std::make_shared<CMountVersion>(std::move(first), 1))
{
    m_nextInode = 1 + m_current->Tree().NodeCount();
}

std::shared_mutex& CMountVersions::EnterShared()
{
    const std::lock_guard<std::mutex> pass(m_turnstile);
    return m_swap;
}

std::shared_ptr<CMountVersion> CMountVersions::CReading::Find(uint64_t inode, uint32_t& node) const
{
    node = m_versions.m_current->NodeOf(inode);
    if (node != CMountTree::kNone)
        return m_versions.m_current;
    for (const std::shared_ptr<CMountVersion>& held : m_versions.m_held) {
        node = held->NodeOf(inode);
        if (node != CMountTree::kNone && !held->Tree().Node(node).folder)
            return held;
    }
    node = CMountTree::kNone;
    return nullptr;
}

void CMountVersions::NoteEntry(CMountVersion& version, uint32_t node)
{
    version.m_lookedUp[node].store(true, std::memory_order_relaxed);
    if (!version.Tree().Node(node).folder)
        version.m_fileLookups.fetch_add(1, std::memory_order_relaxed);
}

bool CMountVersions::NoteMiss(uint64_t parent, std::string_view name)
{
    const std::lock_guard<std::mutex> hold(m_missLock);
    if (m_misses.size() >= kMaxKeptMisses)
        return false;
    m_misses.insert(MissKey(parent, name));
    return true;
}

// Only files keep an earlier version: a folder's number is the current version's while its
// path is a folder, and an earlier version's folders are not served.
void CMountVersions::Forget(const CReading& reading, uint64_t inode, uint64_t count)
{
    uint32_t node = CMountTree::kNone;
    const std::shared_ptr<CMountVersion> version = reading.Find(inode, node);
    if (!version || version->Tree().Node(node).folder)
        return;
    std::atomic<uint64_t>& lookups = version->m_fileLookups;
    uint64_t now = lookups.load(std::memory_order_relaxed);
    while (!lookups.compare_exchange_weak(now, now - std::min(now, count), std::memory_order_relaxed)) {
    }
}

CMountVersions::Invalidations CMountVersions::Replace(std::unique_ptr<IMountSource> next)
{
    Invalidations out;
    const std::lock_guard<std::mutex> turn(m_turnstile);
    const std::unique_lock<std::shared_mutex> hold(m_swap);
    const CMountVersion& old = *m_current;
    std::shared_ptr<CMountVersion> version = std::make_shared<CMountVersion>(std::move(next), m_nextInode);
    const CMountTree& tree = version->Tree();
    const CMountTree& oldTree = old.Tree();
    m_nextInode += tree.NodeCount();

    // Folders by path, parents before children (a node's parent always has a lower id).
    std::vector<uint32_t> oldFolderOf(tree.NodeCount(), CMountTree::kNone);
    std::vector<bool> kept(oldTree.NodeCount(), false);
    const auto keep = [&](uint32_t id, uint32_t was) {
        oldFolderOf[id] = was;
        kept[was] = true;
        const uint64_t inode = old.InodeOf(was);
        version->m_inodes[id] = inode;
        version->m_keptFolders.emplace(inode, id);
        version->m_lookedUp[id].store(old.m_lookedUp[was].load(std::memory_order_relaxed),
                                      std::memory_order_relaxed);
        out.inodes.push_back(inode);
    };
    keep(CMountTree::kRoot, CMountTree::kRoot);
    for (uint32_t id = 1; id < tree.NodeCount(); ++id) {
        const MountNode& node = tree.Node(id);
        const uint32_t oldParent = oldFolderOf[node.parent];
        if (!node.folder || oldParent == CMountTree::kNone)
            continue;
        const uint32_t was = oldTree.Child(oldParent, node.name);
        if (was != CMountTree::kNone && oldTree.Node(was).folder)
            keep(id, was);
    }
    for (uint32_t was = 1; was < oldTree.NodeCount(); ++was)
        if (!kept[was] && old.m_lookedUp[was].load(std::memory_order_relaxed))
            out.entries.emplace_back(old.InodeOf(oldTree.Node(was).parent), std::string(oldTree.Node(was).name));
    {
        const std::lock_guard<std::mutex> misses(m_missLock);
        for (const std::string& key : m_misses) {
            uint64_t parent = 0;
            std::memcpy(&parent, key.data(), sizeof parent);
            out.entries.emplace_back(parent, key.substr(sizeof parent));
        }
        m_misses.clear();
    }

    if (old.m_fileLookups.load(std::memory_order_relaxed) > 0)
        m_held.push_back(m_current);
    m_current = std::move(version);
    PruneHeld();
    return out;
}

std::shared_ptr<const CMountVersion> CMountVersions::Current()
{
    const CReading reading(*this);
    return m_current;
}

void CMountVersions::Prune()
{
    {
        const CReading reading(*this);
        if (m_held.empty())
            return;
    }
    const std::lock_guard<std::mutex> turn(m_turnstile);
    const std::unique_lock<std::shared_mutex> hold(m_swap);
    PruneHeld();
}

void CMountVersions::PruneHeld()
{
    m_held.erase(std::remove_if(m_held.begin(), m_held.end(),
                                [](const std::shared_ptr<CMountVersion>& held) {
                                    return held->m_fileLookups.load(std::memory_order_relaxed) == 0;
                                }),
                 m_held.end());
}
