#include "PowerCutModel.h"

#include <algorithm>

namespace {

constexpr uint64_t kSector = 512;

}  // namespace

CPowerCutModel::CPowerCutModel(std::string folder, FolderImage before)
    : m_folder(std::move(folder)), m_before(std::move(before))
{
}

bool CPowerCutModel::Inside(const std::string& path, std::string& name) const
{
    if (path.size() <= m_folder.size() + 1 || path.compare(0, m_folder.size(), m_folder) != 0 ||
        path[m_folder.size()] != '/')
        return false;
    name = path.substr(m_folder.size() + 1);
    return name.find('/') == std::string::npos;
}

CPowerCutModel::Replay CPowerCutModel::Run(const std::vector<platform::FileEvent>& events,
                                           size_t count) const
{
    using platform::FileEventKind;
    Replay replay;
    for (const auto& file : m_before) {
        replay.files.push_back({file.second, {}});
        replay.onDisk[file.first] = replay.current[file.first] = static_cast<int>(replay.files.size() - 1);
    }
    for (size_t i = 0; i < count && i < events.size(); ++i) {
        const platform::FileEvent& event = events[i];
        std::string name;
        if (!Inside(event.path, name))
            continue;
        const auto found = replay.current.find(name);
        const int file = found == replay.current.end() ? -1 : found->second;
        switch (event.kind) {
        case FileEventKind::Create: {
            replay.files.push_back({});
            const int created = static_cast<int>(replay.files.size() - 1);
            replay.current[name] = created;
            replay.pending.push_back({FolderChange::Link, name, std::string(), created});
            break;
        }
        case FileEventKind::Write:
        case FileEventKind::Truncate:
            if (file >= 0)
                replay.files[file].pending.push_back(
                    {event.kind == FileEventKind::Truncate, event.offset, event.bytes});
            break;
        case FileEventKind::Flush:
            if (file >= 0) {
                File& flushed = replay.files[file];
                for (const FileChange& change : flushed.pending)
                    Apply(flushed.onDisk, change, nullptr, true);
                flushed.pending.clear();
            }
            break;
        case FileEventKind::Rename: {
            std::string target;
            if (!Inside(event.target, target))
                break;
            const FolderChange change{FolderChange::Rename, name, target, -1};
            Apply(replay.current, change);
            replay.pending.push_back(change);
            break;
        }
        case FileEventKind::Remove: {
            const FolderChange change{FolderChange::Unlink, name, std::string(), -1};
            Apply(replay.current, change);
            replay.pending.push_back(change);
            break;
        }
        case FileEventKind::FlushFolder:
            for (const FolderChange& change : replay.pending)
                Apply(replay.onDisk, change);
            replay.pending.clear();
            break;
        }
    }
    return replay;
}

void CPowerCutModel::Apply(std::map<std::string, int>& names, const FolderChange& change)
{
    switch (change.kind) {
    case FolderChange::Link:
        names[change.name] = change.file;
        break;
    case FolderChange::Unlink:
        names.erase(change.name);
        break;
    case FolderChange::Rename: {
        const auto from = names.find(change.name);
        if (from == names.end())
            break;
        const int file = from->second;
        names.erase(from);
        names[change.target] = file;
        break;
    }
    }
}

void CPowerCutModel::Apply(std::string& bytes, const FileChange& change,
                           const std::vector<bool>* sectors, bool extend)
{
    if (change.truncate) {
        bytes.resize(static_cast<size_t>(change.offset), '\0');
        return;
    }
    const uint64_t end = change.offset + change.bytes.size();
    if (extend && bytes.size() < end)
        bytes.resize(static_cast<size_t>(end), '\0');
    size_t sector = 0;
    for (uint64_t at = change.offset; at < end; ++sector) {
        const uint64_t next = std::min(end, (at / kSector + 1) * kSector);
        if (!sectors || (*sectors)[sector]) {
            if (bytes.size() < next)
                bytes.resize(static_cast<size_t>(next), '\0');
            std::copy(change.bytes.begin() + static_cast<ptrdiff_t>(at - change.offset),
                      change.bytes.begin() + static_cast<ptrdiff_t>(next - change.offset),
                      bytes.begin() + static_cast<ptrdiff_t>(at));
        }
        at = next;
    }
}

std::vector<FolderImage> CPowerCutModel::StatesAfter(const std::vector<platform::FileEvent>& events,
                                                     size_t count, int randomStates,
                                                     std::mt19937& random) const
{
    const Replay replay = Run(events, count);
    std::vector<FolderImage> states;
    const auto image = [&](const std::map<std::string, int>& names, const std::vector<std::string>& contents) {
        FolderImage state;
        for (const auto& name : names)
            state[name.first] = contents[static_cast<size_t>(name.second)];
        states.push_back(std::move(state));
    };

    // Nothing unflushed reached the disk.
    std::vector<std::string> contents;
    for (const File& file : replay.files)
        contents.push_back(file.onDisk);
    image(replay.onDisk, contents);

    // All of it did, in order.
    std::map<std::string, int> names = replay.onDisk;
    for (const FolderChange& change : replay.pending)
        Apply(names, change);
    for (size_t i = 0; i < replay.files.size(); ++i)
        for (const FileChange& change : replay.files[i].pending)
            Apply(contents[i], change, nullptr, true);
    image(names, contents);

    std::bernoulli_distribution coin(0.5);
    std::bernoulli_distribution tear(0.3);
    for (int n = 0; n < randomStates; ++n) {
        names = replay.onDisk;
        for (const FolderChange& change : replay.pending)
            if (coin(random))
                Apply(names, change);
        for (size_t i = 0; i < replay.files.size(); ++i) {
            contents[i] = replay.files[i].onDisk;
            std::vector<const FileChange*> kept;
            for (const FileChange& change : replay.files[i].pending)
                if (coin(random))
                    kept.push_back(&change);
            std::shuffle(kept.begin(), kept.end(), random);
            for (const FileChange* change : kept) {
                if (change->truncate || !tear(random)) {
                    Apply(contents[i], *change, nullptr, true);
                    continue;
                }
                const uint64_t first = change->offset / kSector;
                const uint64_t last = (change->offset + change->bytes.size() + kSector - 1) / kSector;
                std::vector<bool> sectors(static_cast<size_t>(last - first));
                for (size_t s = 0; s < sectors.size(); ++s)
                    sectors[s] = coin(random);
                Apply(contents[i], *change, &sectors, coin(random));
            }
        }
        image(names, contents);
    }
    return states;
}
