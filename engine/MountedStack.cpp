#include "engine/MountedStack.h"

#include "engine/EntryText.h"
#include "operations/OutputPath.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include <cstdlib>

#include <sys/stat.h>

namespace {

// A loose file's path as it is opened at each read: absolute, since serving may go on in
// another working folder (FUSE's daemon goes to "/"); as given when it cannot be resolved.
std::string AbsoluteFilePath(const std::string& path)
{
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved)
        return path;
    const std::string result = resolved;
    std::free(resolved);
    return result;
}

}  // namespace

void CMountedStack::Open(const CArchiveStack& stack, bool decompress, const Reporter& report)
{
    bool dated = false;
    for (size_t i = 0; i < stack.LayerCount(); ++i) {
        const StackLayer& layer = stack.Layer(i);
        m_layerPaths.push_back(layer.path);
        m_archives.emplace_back();
        if (layer.readable && !dated && ::stat(layer.path.c_str(), &m_status) == 0)
            dated = true;
        if (!layer.readable || layer.kind != LayerKind::Archive)
            continue;
        std::unique_ptr<CPositionedFile> file(new CPositionedFile);
        std::string error;
        if (!file->Open(layer.path, error))
            report(layer.path + ": cannot open again for the mount: " + error);
        else if (file->Length() != layer.archive.mapping.Length())
            report(layer.path + ": changed while it was opened; its copies are left out");
        else
            m_archives.back() = std::move(file);
    }
    for (size_t name = 0; name < stack.NameCount(); ++name)
        AddWinner(stack, stack.Winner(name), decompress, report);
    for (const LeftOutEntry& left : m_tree.LeftOut())
        report(Message(m_shown[static_cast<size_t>(left.entry)], "left out: " + left.reason));
    uint64_t bytes = 0;
    for (uint32_t id = 0; id < m_tree.NodeCount(); ++id)
        bytes += m_tree.Node(id).size;
    m_status.st_size = static_cast<off_t>(bytes);
}

// The winner goes to the tree as an entry of its own file: its range checked against its
// archive, or a loose file as a range that covers it.
void CMountedStack::AddWinner(const CArchiveStack& stack, StackCopy copy, bool decompress,
                              const Reporter& report)
{
    const StackLayer& layer = stack.Layer(copy.layer);
    Shown shown;
    shown.layer = copy.layer;
    shown.entry = copy.entry;
    uint64_t fileLength = 0;
    uint32_t unpackedSize = 0;
    std::string loosePath;
    if (layer.kind == LayerKind::Archive) {
        const CPositionedFile* file = m_archives[copy.layer].get();
        if (!file)
            return;
        const ArchiveEntry& entry = layer.archive.index.entries[copy.entry];
        shown.offset = entry.offset;
        shown.size = entry.size;
        fileLength = file->Length();
        int errorNumber = 0;
        shown.packed = decompress && EntryDataFits(entry.offset, entry.size, fileLength) &&
                       ReadPackedSizeAt(*file, entry.offset, entry.size, unpackedSize, errorNumber);
    } else {
        const FolderFile& file = layer.files[copy.entry];
        if (file.size > UINT32_MAX) {
            report(EntryMessage(layer.path, static_cast<int32_t>(copy.entry), file.name.c_str(),
                                "left out: a loose file of 4 GiB or more"));
            return;
        }
        shown.size = static_cast<uint32_t>(file.size);
        fileLength = file.size;
        loosePath = AbsoluteFilePath(file.path);
    }
    const int32_t place = static_cast<int32_t>(m_shown.size());
    m_shown.push_back(shown);
    m_loosePaths.push_back(loosePath);
    m_names.emplace_back(stack.NameOf(copy));
    const ArchiveEntry entry{static_cast<uint32_t>(shown.offset), shown.size, m_names.back().c_str()};
    const uint32_t id = m_tree.Add(place, entry, fileLength);
    if (id != CMountTree::kNone && shown.packed)
        m_tree.SetSize(id, unpackedSize);
}

std::string CMountedStack::Message(const Shown& shown, const std::string& text) const
{
    const size_t place = static_cast<size_t>(&shown - m_shown.data());
    return EntryMessage(m_layerPaths[shown.layer], static_cast<int32_t>(shown.entry),
                        m_names[place].c_str(), text);
}

int CMountedStack::PlanRead(uint32_t id, uint64_t offset, size_t size, ReadPlan& plan) const
{
    const MountNode& node = m_tree.Node(id);
    if (!PlanCount(node, offset, size, plan))
        return 0;
    const Shown& shown = m_shown[static_cast<size_t>(node.entry)];
    const CPositionedFile* archive = m_archives[shown.layer].get();
    if (!archive)
        return PlanLooseRead(shown, offset, plan);
    if (shown.packed) {
        int error = 0;
        const auto broken = [&](const std::string& problem) {
            if (m_report)
                m_report(Message(shown, problem));
        };
        plan.bytes = m_unpacked.Get(id, *archive, shown.offset, shown.size, broken, error);
        if (!plan.bytes)
            return error;
        plan.bytesOffset = static_cast<size_t>(offset);
        return 0;
    }
    if (!archive->Unchanged())
        return EIO;
    plan.descriptor = archive->Descriptor();
    plan.fileOffset = shown.offset + offset;
    return 0;
}

// A loose file is opened for each read, so a mount of many files holds no descriptor of
// theirs; the kernel keeps the pages it was given.
int CMountedStack::PlanLooseRead(const Shown& shown, uint64_t offset, ReadPlan& plan) const
{
    const std::string& path = m_loosePaths[static_cast<size_t>(&shown - m_shown.data())];
    CPositionedFile file;
    std::string error;
    if (!file.Open(path, error) || file.Length() != shown.size)
        return EIO;
    try {
        std::shared_ptr<std::vector<uint8_t>> bytes = std::make_shared<std::vector<uint8_t>>(plan.count);
        int errorNumber = 0;
        if (!file.ReadAt(offset, bytes->data(), bytes->size(), errorNumber))
            return EIO;
        plan.bytes = std::move(bytes);
    } catch (const std::bad_alloc&) {
        return ENOMEM;
    }
    return 0;
}
