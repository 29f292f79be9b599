#include "engine/MountTree.h"

#include "engine/EntryNameRules.h"
#include "engine/EntryText.h"
#include "operations/OutputPath.h"

CMountTree::CMountTree()
{
    m_nodes.emplace_back();
    m_nodes[kRoot].folder = true;
}

void CMountTree::Build(const ArchiveEntry* entries, int32_t count, uint64_t fileLength)
{
    m_nodes.resize(1);
    m_nodes[kRoot].children.clear();
    m_nodes[kRoot].subfolders = 0;
    m_children.clear();
    m_leftOut.clear();
    m_nodes.reserve(static_cast<size_t>(count) + 1);
    m_children.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
        PlaceEntry(i, entries[i], fileLength);
}

uint32_t CMountTree::AddNode(uint32_t parent, std::string_view name, bool folder)
{
    const uint32_t id = static_cast<uint32_t>(m_nodes.size());
    m_nodes.emplace_back();
    MountNode& node = m_nodes.back();
    node.parent = parent;
    node.name = name;
    node.folder = folder;
    m_nodes[parent].children.push_back(id);
    if (folder)
        ++m_nodes[parent].subfolders;
    m_children.emplace(ChildKey{parent, name}, id);
    return id;
}

// The checks in extract's order: the name, the data range, then the folders and the file as
// each is made.
uint32_t CMountTree::PlaceEntry(int32_t index, const ArchiveEntry& entry, uint64_t fileLength)
{
    const std::string refusal = EntryNameRefusal(entry.name);
    if (!refusal.empty()) {
        m_leftOut.push_back({index, refusal});
        return kNone;
    }
    if (!EntryDataFits(entry.offset, entry.size, fileLength)) {
        m_leftOut.push_back({index, DataOutsideFileText(entry.offset, entry.size, fileLength)});
        return kNone;
    }
    const std::vector<std::string_view> components = EntryNameComponentViews(entry.name);
    uint32_t folder = kRoot;
    for (size_t c = 0; c < components.size(); ++c) {
        const std::string_view component = components[c];
        const bool last = c + 1 == components.size();
        if (component.size() > kMaxComponentBytes) {
            m_leftOut.push_back({index, "a name component longer than " +
                                            std::to_string(kMaxComponentBytes) + " bytes"});
            return kNone;
        }
        const uint32_t existing = Child(folder, component);
        if (existing == kNone) {
            const uint32_t id = AddNode(folder, component, !last);
            if (last) {
                m_nodes[id].entry = index;
                m_nodes[id].size = entry.size;
                return id;
            }
            folder = id;
            continue;
        }
        const MountNode& node = m_nodes[existing];
        if (last) {
            m_leftOut.push_back(
                {index, node.folder ? "the path is a folder of earlier entries"
                                    : "the same path as entry " + std::to_string(node.entry) +
                                          ", which is shown"});
            return kNone;
        }
        if (!node.folder) {
            m_leftOut.push_back({index, "a folder of the path is the file of entry " +
                                            std::to_string(node.entry)});
            return kNone;
        }
        folder = existing;
    }
    return kNone;
}

uint32_t CMountTree::Child(uint32_t folder, std::string_view name) const
{
    const auto found = m_children.find(ChildKey{folder, name});
    return found == m_children.end() ? kNone : found->second;
}

uint32_t CMountTree::Find(std::string_view path) const
{
    uint32_t id = kRoot;
    while (!path.empty() && id != kNone) {
        const size_t slash = path.find('/');
        id = Child(id, path.substr(0, slash));
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    }
    return id;
}
