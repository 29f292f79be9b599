#include "engine/ArchiveStack.h"

#include "engine/GameName.h"
#include "operations/OutputPath.h"
#include "platform/FileSystem.h"

#include <cstring>

LayerSource LayerSourceFor(const std::string& path)
{
    platform::PathInfo info;
    std::string ignored;
    const bool folder = platform::QueryPath(path, info, ignored) &&
                        info.kind == platform::PathKind::Folder;
    return LayerSource{folder ? LayerKind::Folder : LayerKind::Archive, path};
}

uint32_t StackLayer::Count() const
{
    if (!readable)
        return 0;
    return kind == LayerKind::Archive ? static_cast<uint32_t>(archive.index.count)
                                      : static_cast<uint32_t>(files.size());
}

const char* StackLayer::Name(uint32_t entry) const
{
    return kind == LayerKind::Archive ? archive.index.entries[entry].name : files[entry].name.c_str();
}

uint64_t StackLayer::Size(uint32_t entry) const
{
    return kind == LayerKind::Archive ? archive.index.entries[entry].size : files[entry].size;
}

size_t CArchiveStack::Open(const std::vector<LayerSource>& sources, IOperationCallback& callback)
{
    m_layers.clear();
    size_t readable = 0;
    for (const LayerSource& source : sources) {
        std::unique_ptr<StackLayer> layer(new StackLayer);
        layer->kind = source.kind;
        layer->path = source.path;
        std::string reason;
        if (source.kind == LayerKind::Archive) {
            layer->readable = OpenArchiveForReading(source.path, layer->archive, reason);
        } else {
            FolderContents contents;
            layer->readable = ListFolderContents(source.path, contents, reason);
            layer->files = std::move(contents.looseFiles);
        }
        if (layer->readable)
            ++readable;
        else
            callback.OnMessage(MessageKind::Error, source.path + ": " + reason);
        m_layers.push_back(std::move(layer));
    }
    if (!IndexNames(callback))
        return 0;
    return readable;
}

bool CArchiveStack::IndexNames(IOperationCallback& callback)
{
    uint64_t total = 0;
    for (const auto& layer : m_layers)
        total += layer->Count();
    // Copy and group numbers are 32 bits, and the slots at most half full.
    if (total >= (uint64_t(1) << 30)) {
        callback.OnMessage(MessageKind::Error, "the stack holds too many entries to index");
        return false;
    }
    size_t slots = 16;
    while (slots < total * 2)
        slots *= 2;
    m_copies.clear();
    m_groups.clear();
    m_copies.reserve(static_cast<size_t>(total));
    m_slots.assign(slots, 0);
    for (uint32_t layer = 0; layer < m_layers.size(); ++layer) {
        const StackLayer& source = *m_layers[layer];
        const uint32_t count = source.Count();
        for (uint32_t entry = 0; entry < count; ++entry)
            AddCopy(StackCopy{layer, entry}, GameNameHash(source.Name(entry)));
    }
    return true;
}

void CArchiveStack::AddCopy(StackCopy copy, uint32_t hash)
{
    const char* name = NameOf(copy);
    const size_t mask = m_slots.size() - 1;
    size_t slot = hash & mask;
    for (; m_slots[slot] != 0; slot = (slot + 1) & mask) {
        Group& group = m_groups[m_slots[slot] - 1];
        if (group.hash != hash || !SameGameName(NameOf(m_copies[group.head].copy), name))
            continue;
        const uint32_t added = static_cast<uint32_t>(m_copies.size());
        const uint32_t tailLayer = m_copies[group.tail].copy.layer;
        ++group.copies;
        if (tailLayer != copy.layer) {
            // A lower layer: after every copy so far.
            m_copies.push_back(CopyRecord{copy, kNone});
            m_copies[group.tail].next = added;
            group.beforeTailRun = group.tail;
            group.tail = added;
            ++group.layers;
        } else {
            // The same archive again: its later entry goes before its earlier ones.
            const uint32_t first =
                group.beforeTailRun == kNone ? group.head : m_copies[group.beforeTailRun].next;
            m_copies.push_back(CopyRecord{copy, first});
            if (group.beforeTailRun == kNone)
                group.head = added;
            else
                m_copies[group.beforeTailRun].next = added;
        }
        return;
    }
    const uint32_t added = static_cast<uint32_t>(m_copies.size());
    m_copies.push_back(CopyRecord{copy, kNone});
    m_groups.push_back(Group{hash, added, added, kNone, 1, 1});
    m_slots[slot] = static_cast<uint32_t>(m_groups.size());
}

void CArchiveStack::Copies(size_t name, std::vector<StackCopy>& copies) const
{
    copies.clear();
    for (uint32_t at = m_groups[name].head; at != kNone; at = m_copies[at].next)
        copies.push_back(m_copies[at].copy);
}

bool CArchiveStack::Find(const char* text, size_t& name) const
{
    if (m_slots.empty())
        return false;
    const uint32_t hash = GameNameHash(text);
    const size_t mask = m_slots.size() - 1;
    for (size_t slot = hash & mask; m_slots[slot] != 0; slot = (slot + 1) & mask) {
        const Group& group = m_groups[m_slots[slot] - 1];
        if (group.hash == hash && SameGameName(NameOf(m_copies[group.head].copy), text)) {
            name = m_slots[slot] - 1;
            return true;
        }
    }
    return false;
}

bool CArchiveStack::OpenBytes(StackCopy copy, CCopyBytes& bytes, std::string& problem) const
{
    const StackLayer& layer = Layer(copy.layer);
    if (layer.kind == LayerKind::Archive) {
        const ArchiveEntry& entry = layer.archive.index.entries[copy.entry];
        const uint64_t length = layer.archive.mapping.Length();
        if (!EntryDataFits(entry.offset, entry.size, length)) {
            problem = layer.path + ": entry " + std::to_string(copy.entry) +
                      ": its data lies outside the file";
            return false;
        }
        bytes.m_pData = entry.size == 0 ? nullptr : layer.archive.mapping.Data() + entry.offset;
        bytes.m_nSize = entry.size;
        return true;
    }
    const FolderFile& file = layer.files[copy.entry];
    std::string error;
    if (!bytes.m_file.Open(file.path, error)) {
        problem = file.path + ": " + error;
        return false;
    }
    bytes.m_pData = bytes.m_file.Data();
    bytes.m_nSize = bytes.m_file.Length();
    return true;
}
