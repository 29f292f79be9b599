#include "RandomEdits.h"

#include "engine/CreateArchive.h"
#include "engine/EditArchive.h"
#include "engine/OpenedArchive.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace {

class CErrors : public IOperationCallback
{
public:
    void OnMessage(MessageKind kind, const std::string& text) override
    {
        if (kind == MessageKind::Error)
            errors += (errors.empty() ? "" : "; ") + text;
    }
    std::string errors;
};

std::string Contents(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool Succeeded(OperationStatus status, const CErrors& callback, std::string& failure)
{
    if (status == OperationStatus::Done && callback.errors.empty())
        return true;
    failure = "the engine refused: " + (callback.errors.empty() ? std::string("no reason given") : callback.errors);
    return false;
}

}  // namespace

CRandomEdits::CRandomEdits(std::string archive, std::string sources, IEditChoices& choices)
    : m_archive(std::move(archive)), m_sources(std::move(sources)), m_choices(choices)
{
}

std::string CRandomEdits::WriteSource(const std::string& name, const std::string& bytes)
{
    const std::string staging = m_sources + "/" + std::to_string(m_step);
    std::string relative = name;
    std::replace(relative.begin(), relative.end(), '\\', '/');
    const fs::path path = fs::path(staging) / relative;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    return staging;
}

bool CRandomEdits::Start(std::string& failure)
{
    fs::remove_all(m_sources);
    const uint32_t files = 1 + m_choices.Below(8);
    std::vector<std::string> names;
    std::string staging;
    for (uint32_t i = 0; i < files; ++i) {
        const std::string name = RandomEntryName(m_choices);
        if (m_model.count(name) || ClashesAsFolder(name, m_model, names))
            continue;
        ModelEntry entry{RandomEntryBytes(m_choices), true};
        staging = WriteSource(name, entry.bytes);
        m_model[name] = std::move(entry);
        names.push_back(name);
    }
    CreateRequest request;
    request.target = ArchivePath();
    request.sources = {staging};
    request.format = m_choices.Below(2) ? ArchiveFormat::Big4 : ArchiveFormat::Bigf;
    request.compress = m_choices.Below(2) == 0;
    if (request.compress)
        for (auto& entry : m_model)
            entry.second.storedPlain = false;
    CErrors callback;
    if (!Succeeded(CreateArchive(request, callback), callback, failure))
        return false;
    ++m_step;
    return ImageHoldsModel(Contents(ArchivePath()), m_model, failure);
}

ChosenEdit CRandomEdits::Choose()
{
    ++m_step;
    fs::remove_all(m_sources);
    ChosenEdit edit;
    edit.after = m_model;
    std::vector<std::string> names;
    for (const auto& entry : m_model)
        names.push_back(entry.first);
    const auto pick = [&]() { return names[m_choices.Below(static_cast<uint32_t>(names.size()))]; };
    const bool rewrite = m_choices.Below(6) == 0;
    const std::string path = ArchivePath();
    const uint32_t kind = names.empty() ? 0 : m_choices.Below(10);

    if (kind <= 4) {
        // Additions and replacements, through `add` as the command line makes them.
        AddRequest request;
        request.compress = m_choices.Below(3) == 0;
        request.rewrite = rewrite;
        const uint32_t count = 1 + m_choices.Below(3);
        std::vector<std::string> chosen;
        std::string staging;
        for (uint32_t i = 0; i < count; ++i) {
            const bool replace = !names.empty() && (kind >= 3 || m_choices.Below(3) == 0);
            const std::string name = replace ? pick() : RandomEntryName(m_choices);
            if (std::find(chosen.begin(), chosen.end(), name) != chosen.end() ||
                (!replace && (m_model.count(name) || ClashesAsFolder(name, m_model, chosen))))
                continue;
            std::string bytes;
            if (replace) {
                // Bigger, smaller, the same size, or empty.
                const std::string& old = m_model.at(name).bytes;
                switch (m_choices.Below(4)) {
                case 0: bytes = RandomEntryBytes(m_choices); break;
                case 1: bytes = RandomEntryBytes(m_choices).substr(0, old.size() / 2); break;
                case 2: bytes = RandomEntryBytes(m_choices); bytes.resize(old.size(), 'r'); break;
                default: bytes = old + RandomEntryBytes(m_choices); break;
                }
                if (bytes.size() > 1 && static_cast<unsigned char>(bytes[1]) == 0xFB)
                    bytes[1] = 'x';
            } else {
                bytes = RandomEntryBytes(m_choices);
            }
            staging = WriteSource(name, bytes);
            edit.after[name] = {bytes, !request.compress};
            chosen.push_back(name);
            edit.what += std::string(edit.what.empty() ? "" : ", ") + (replace ? "replace " : "add ") + name +
                         " (" + std::to_string(bytes.size()) + " bytes)";
        }
        if (request.compress && !chosen.empty())
            edit.what += ", packed";
        request.sources = {staging};
        edit.run = [path, request](std::string& failure) {
            COpenedArchive archive;
            std::string reason;
            if (!OpenArchiveForReading(path, archive, reason)) {
                failure = "cannot open: " + reason;
                return false;
            }
            CErrors callback;
            return Succeeded(AddToArchive(path, archive, request, callback).status, callback, failure);
        };
    } else {
        ArchiveEdit archiveEdit;
        archiveEdit.rewrite = rewrite;
        std::vector<std::string> deleted;
        std::vector<std::pair<std::string, std::string>> renamed;
        if (kind <= 6) {
            const uint32_t count = 1 + m_choices.Below(2);
            for (uint32_t i = 0; i < count; ++i) {
                const std::string name = pick();
                if (!edit.after.count(name))
                    continue;
                edit.after.erase(name);
                deleted.push_back(name);
                edit.what += std::string(edit.what.empty() ? "" : ", ") + "delete " + name;
            }
        } else if (kind <= 8) {
            const std::string from = pick();
            std::string to = m_choices.Below(2) ? from + "_" + RandomEntryName(m_choices) : RandomEntryName(m_choices);
            if (m_choices.Below(2) && from.size() > 2)
                to = from.substr(0, 1 + m_choices.Below(static_cast<uint32_t>(from.size() - 1)));
            // Windows drops a name's last dots from a file it makes.
            while (!to.empty() && (to.back() == '\\' || to.back() == '.'))
                to.pop_back();
            edit.after.erase(from);
            if (!to.empty() && !edit.after.count(to) && !ClashesAsFolder(to, edit.after, {}) && to != from) {
                edit.after[to] = m_model.at(from);
                renamed.push_back({from, to});
                edit.what = "rename " + from + " to " + to;
            } else {
                edit.after = m_model;
            }
        } else {
            archiveEdit.rewrite = true;
            edit.what = "compact";
        }
        if (archiveEdit.rewrite && edit.what != "compact")
            edit.what += ", written anew";
        edit.run = [path, archiveEdit, deleted, renamed](std::string& failure) mutable {
            COpenedArchive archive;
            std::string reason;
            if (!OpenArchiveForReading(path, archive, reason)) {
                failure = "cannot open: " + reason;
                return false;
            }
            // The entries by their place in the index as the archive has it now.
            for (int32_t i = 0; i < archive.index.count; ++i) {
                const std::string name = archive.index.entries[i].name;
                if (std::find(deleted.begin(), deleted.end(), name) != deleted.end())
                    archiveEdit.deletions.push_back(i);
                for (const auto& rename : renamed)
                    if (rename.first == name)
                        archiveEdit.renames.push_back({i, rename.second});
            }
            CErrors callback;
            return Succeeded(ApplyArchiveEdit(path, archive, archiveEdit, nullptr, callback).status, callback,
                             failure);
        };
    }
    if (edit.what.empty()) {
        edit.what = "nothing";
        edit.run = nullptr;
    }
    return edit;
}

bool CRandomEdits::Step(std::string& failure)
{
    const ChosenEdit edit = Choose();
    if (!edit.run)
        return true;
    if (!edit.run(failure)) {
        failure = "step " + std::to_string(m_step) + " (" + edit.what + "): " + failure;
        return false;
    }
    Accept(edit);
    if (!ImageHoldsModel(Contents(ArchivePath()), m_model, failure)) {
        failure = "step " + std::to_string(m_step) + " (" + edit.what + "): " + failure;
        return false;
    }
    return true;
}
