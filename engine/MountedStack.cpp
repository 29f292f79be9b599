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

// The same file, size and modification time as the stack's view of it was opened with.
bool OpenedAsMapped(const CMountedFile& file, const platform::PathInfo& mapped)
{
    const struct stat& opened = file.File().OpenedStatus();
    const uint64_t modified = static_cast<uint64_t>(opened.st_mtim.tv_sec) * 1000000000u +
                              static_cast<uint64_t>(opened.st_mtim.tv_nsec);
    return static_cast<uint64_t>(opened.st_dev) == mapped.volume &&
           static_cast<uint64_t>(opened.st_ino) == mapped.fileId &&
           static_cast<uint64_t>(opened.st_size) == mapped.size && modified == mapped.modified;
}

// Collects what opening the stack again says, for the report.
class CReopenNotes : public IOperationCallback
{
public:
    explicit CReopenNotes(const std::function<void(const std::string&)>& report) : m_report(report) {}
    void OnMessage(MessageKind kind, const std::string& text) override
    {
        if (kind == MessageKind::Error && m_report)
            m_report(text);
    }

private:
    const std::function<void(const std::string&)>& m_report;
};

// Opening again goes round this often while layers keep changing under it.
constexpr int kReopenAttempts = 3;

}  // namespace

bool CMountedStack::Open(const CArchiveStack& stack, bool decompress, const Reporter& report)
{
    m_decompress = decompress;
    bool asOpened = true;
    bool dated = false;
    // Every archive layer's shared lock until the copies' first bytes are read.
    std::vector<std::unique_ptr<platform::CFileLock>> locks;
    for (size_t i = 0; i < stack.LayerCount(); ++i) {
        const StackLayer& layer = stack.Layer(i);
        m_layerPaths.push_back(layer.path);
        m_sources.push_back({layer.kind, layer.kind == LayerKind::Archive ? AbsoluteArchivePath(layer.path)
                                                                         : AbsoluteFilePath(layer.path)});
        m_archives.emplace_back();
        if (layer.readable && !dated && ::stat(layer.path.c_str(), &m_status) == 0)
            dated = true;
        if (!layer.readable || layer.kind != LayerKind::Archive)
            continue;
        std::unique_ptr<CMountedFile> file(new CMountedFile);
        locks.emplace_back(new platform::CFileLock);
        std::string error;
        if (!file->Open(layer.path, *locks.back(), error)) {
            report(layer.path + ": cannot open again for the mount: " + error);
        } else if (!OpenedAsMapped(*file, layer.archive.opened)) {
            report(layer.path + ": changed while it was opened; its copies are left out");
            asOpened = false;
        } else {
            m_archives.back() = std::move(file);
        }
    }
    for (size_t name = 0; name < stack.NameCount(); ++name)
        AddWinner(stack, stack.Winner(name), decompress, report);
    for (const LeftOutEntry& left : m_tree.LeftOut())
        report(Message(m_shown[static_cast<size_t>(left.entry)], "left out: " + left.reason));
    uint64_t bytes = 0;
    for (uint32_t id = 0; id < m_tree.NodeCount(); ++id)
        bytes += m_tree.Node(id).size;
    m_status.st_size = static_cast<off_t>(bytes);
    return asOpened;
}

MountFreshness CMountedStack::Freshness() const
{
    MountFreshness worst = MountFreshness::Current;
    for (const std::unique_ptr<CMountedFile>& archive : m_archives) {
        const MountFreshness freshness = archive ? archive->Freshness() : MountFreshness::Current;
        if (freshness == MountFreshness::Interrupted)
            return freshness;
        if (freshness == MountFreshness::Changed)
            worst = freshness;
    }
    return worst;
}

// The layers as given at first, opened again: an archive that a rename replaced is the new
// file, a layer that can no longer be read is reported and holds nothing.
std::unique_ptr<IMountSource> CMountedStack::ReadAgain(std::string& reason) const
{
    for (int attempt = 0; attempt < kReopenAttempts; ++attempt) {
        CArchiveStack stack;
        CReopenNotes notes(m_report);
        if (stack.Open(m_sources, notes) == 0) {
            reason = (m_layerPaths.empty() ? std::string("the stack") : m_layerPaths[0]) +
                     ": no layer of the stack can be read";
            return nullptr;
        }
        std::unique_ptr<CMountedStack> next(new CMountedStack);
        next->m_report = m_report;
        const Reporter quiet = [](const std::string&) {};
        const bool asOpened = next->Open(stack, m_decompress, attempt + 1 < kReopenAttempts ? quiet : m_report);
        if (asOpened || attempt + 1 == kReopenAttempts) {
            next->m_layerPaths = m_layerPaths;
            return next;
        }
    }
    return nullptr;
}

std::vector<std::string> CMountedStack::ArchivePaths() const
{
    std::vector<std::string> paths;
    for (const std::unique_ptr<CMountedFile>& archive : m_archives)
        if (archive)
            paths.push_back(archive->Path());
    return paths;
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
        const CMountedFile* mounted = m_archives[copy.layer].get();
        if (!mounted)
            return;
        const CPositionedFile* file = &mounted->File();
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
    const CMountedFile* archive = m_archives[shown.layer].get();
    if (!archive)
        return PlanLooseRead(shown, offset, plan);
    const int locked = archive->LockForRead(plan.lock);
    if (locked != 0)
        return locked;
    if (shown.packed) {
        int error = 0;
        const auto broken = [&](const std::string& problem) {
            if (m_report)
                m_report(Message(shown, problem));
        };
        plan.bytes = m_unpacked.Get(id, archive->File(), shown.offset, shown.size, broken, error);
        if (!plan.bytes)
            return error;
        plan.bytesOffset = static_cast<size_t>(offset);
        return 0;
    }
    plan.descriptor = archive->File().Descriptor();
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
