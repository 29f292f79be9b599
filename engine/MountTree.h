#pragma once

#include "archive/ArchiveEntry.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// One file or folder of a mounted archive. Names are views into the entry names, which must
// outlive the tree.
struct MountNode
{
    uint32_t parent = 0;             // the root is its own parent
    std::string_view name;           // empty for the root
    bool folder = false;
    int32_t entry = -1;              // files: the entry's place in the index
    uint64_t size = 0;               // files: the bytes the file shows
    std::vector<uint32_t> children;  // folders: files and folders in the order first named
    uint32_t subfolders = 0;
};

// An entry the tree leaves out, and why, as extract would skip it.
struct LeftOutEntry
{
    int32_t entry;
    std::string reason;
};

// The folder tree a mounted archive shows: exactly the files and folders that extraction
// (ExtractEntries, into folders, without overwriting) writes into an empty folder. '\' and '/'
// make folders, with empty and "." components dropped; the entries extraction refuses or skips
// are left out: refused names, data outside the file, a component longer than a Linux file name
// may be, a name whose folder is a file of an earlier entry or whose file is an earlier folder,
// and the later of two entries that make one path (the first in index order is shown, as
// extraction keeps the first and skips the rest as existing). Folders made before an entry is
// left out stay, as they do on disk.
//
// Built once in one pass over the index; a child is found through one hash table keyed by
// its folder and name.
class CMountTree
{
public:
    static constexpr uint32_t kRoot = 0;
    static constexpr uint32_t kNone = UINT32_MAX;
    static constexpr size_t kMaxComponentBytes = 255;

    CMountTree();

    // `entries` in index order; `fileLength` is the archive's size.
    void Build(const ArchiveEntry* entries, int32_t count, uint64_t fileLength);
    // One more entry, numbered `index`, whose data lies in a file of `fileLength` bytes, for a
    // tree whose entries come from several files: its node, or kNone when it is left out.
    uint32_t Add(int32_t index, const ArchiveEntry& entry, uint64_t fileLength)
    {
        return PlaceEntry(index, entry, fileLength);
    }

    size_t NodeCount() const { return m_nodes.size(); }
    const MountNode& Node(uint32_t id) const { return m_nodes[id]; }
    void SetSize(uint32_t id, uint64_t size) { m_nodes[id].size = size; }

    // The child of `folder` called `name`, or kNone.
    uint32_t Child(uint32_t folder, std::string_view name) const;
    // The node at a '/'-separated path below the root ("" is the root), or kNone.
    uint32_t Find(std::string_view path) const;

    const std::vector<LeftOutEntry>& LeftOut() const { return m_leftOut; }

private:
    struct ChildKey
    {
        uint32_t folder;
        std::string_view name;
        bool operator==(const ChildKey& other) const
        {
            return folder == other.folder && name == other.name;
        }
    };
    struct ChildKeyHash
    {
        size_t operator()(const ChildKey& key) const
        {
            return std::hash<std::string_view>()(key.name) ^
                   (static_cast<size_t>(key.folder) * 0x9E3779B97F4A7C15ull);
        }
    };

    uint32_t AddNode(uint32_t parent, std::string_view name, bool folder);
    uint32_t PlaceEntry(int32_t index, const ArchiveEntry& entry, uint64_t fileLength);

    std::vector<MountNode> m_nodes;
    std::unordered_map<ChildKey, uint32_t, ChildKeyHash> m_children;
    std::vector<LeftOutEntry> m_leftOut;
};
