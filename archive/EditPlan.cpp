// Plans an edit of an archive in place: which entries stay, which come in, in what order
// and at what offsets, and the new header, index and block. The file work is the caller's.

#include "archive/EditPlan.h"

#include "archive/ArchiveShape.h"
#include "archive/NameFold.h"

#include <algorithm>
#include <unordered_map>

namespace {

// The name as the edit compares it, into `key` (whose buffer a loop over a large index reuses).
void NameKeyInto(std::string_view view, bool gameNames, std::string& key)
{
    key.assign(view.data(), view.size());
    if (gameNames) {
        for (char& c : key)
            c = FoldNameByte(c);
        return;
    }
    std::replace(key.begin(), key.end(), '/', '\\');
}

std::string NameKey(std::string_view view, bool gameNames = false)
{
    std::string key;
    NameKeyInto(view, gameNames, key);
    return key;
}

// Old names may hold any byte: the caller names the entry, the number is enough here.
std::string Entry(size_t entry)
{
    return "entry " + std::to_string(entry);
}

}  // namespace

bool SameEntryName(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && NameKey(a) == NameKey(b);
}

EditVerdict PlanEdit(const unsigned char* view, uint64_t length, const ArchiveIndex& index,
                     ArchiveFormat format, const ArchiveEdit& edit, EditLayout& layout,
                     std::string& problem)
{
    layout = EditLayout();
    problem.clear();
    const size_t count = static_cast<size_t>(index.count);
    layout.shape = DescribeArchiveShape(view, length, index);
    const ArchiveShape& shape = layout.shape;
    layout.sorted = shape.namesSorted;

    std::vector<bool> gone(count, false);
    for (const int32_t entry : edit.deletions) {
        if (entry < 0 || static_cast<size_t>(entry) >= count) {
            problem = "entry " + std::to_string(entry) + " is not in the archive";
            return EditVerdict::BadRequest;
        }
        if (!gone[entry])
            ++layout.deleted;
        gone[entry] = true;
    }

    // The names the old entries carry after the renames; only the renamed ones are copied, so
    // memory grows with the edit, not with the names of a large index.
    std::unordered_map<size_t, std::string> newNames;
    for (const ArchiveEdit::Rename& rename : edit.renames) {
        if (rename.entry < 0 || static_cast<size_t>(rename.entry) >= count || gone[rename.entry] ||
            newNames.count(static_cast<size_t>(rename.entry))) {
            problem = "entry " + std::to_string(rename.entry) + " cannot be renamed";
            return EditVerdict::BadRequest;
        }
        newNames.emplace(static_cast<size_t>(rename.entry), rename.name);
        ++layout.renamed;
    }
    const auto nameOf = [&](size_t i) -> std::string_view {
        const auto renamed = newNames.find(i);
        return renamed == newNames.end() ? std::string_view(index.entries[i].name)
                                         : std::string_view(renamed->second);
    };

    // The entries that hold each name an addition or a rename asks for, in index order.
    std::unordered_map<std::string, std::vector<size_t>> byKey;
    for (const ArchiveEdit::Addition& addition : edit.additions)
        byKey.emplace(NameKey(addition.name, edit.gameNames), std::vector<size_t>());
    for (const ArchiveEdit::Rename& rename : edit.renames)
        byKey.emplace(NameKey(rename.name, edit.gameNames), std::vector<size_t>());
    if (!byKey.empty()) {
        // A key is as long as its name: only names of a length asked for need one.
        std::vector<bool> lengthAsked;
        for (const auto& asked : byKey) {
            if (asked.first.size() >= lengthAsked.size())
                lengthAsked.resize(asked.first.size() + 1, false);
            lengthAsked[asked.first.size()] = true;
        }
        std::string key;
        for (size_t i = 0; i < count; ++i) {
            if (gone[i])
                continue;
            const std::string_view name = nameOf(i);
            if (name.size() >= lengthAsked.size() || !lengthAsked[name.size()])
                continue;
            NameKeyInto(name, edit.gameNames, key);
            const auto holders = byKey.find(key);
            if (holders != byKey.end())
                holders->second.push_back(i);
        }
    }
    for (const ArchiveEdit::Rename& rename : edit.renames) {
        const std::vector<size_t>& holders = byKey[NameKey(rename.name, edit.gameNames)];
        if (holders.size() > 1) {
            const size_t other = holders[0] == static_cast<size_t>(rename.entry) ? holders[1] : holders[0];
            problem = "\"" + rename.name + "\" is the name of " + Entry(other);
            return EditVerdict::NameTaken;
        }
    }

    // Additions: in place of the first entry of the same name (the others of that name go),
    // or new.
    std::vector<int64_t> replacedBy(count, -1);
    std::vector<size_t> fresh;
    std::unordered_map<std::string, size_t> additionKeys;
    for (size_t a = 0; a < edit.additions.size(); ++a) {
        const std::string key = NameKey(edit.additions[a].name, edit.gameNames);
        if (!additionKeys.emplace(key, a).second) {
            problem = "\"" + edit.additions[a].name + "\" is added twice";
            return EditVerdict::NameTwice;
        }
        const auto holders = byKey.find(key);
        if (holders == byKey.end() || holders->second.empty()) {
            fresh.push_back(a);
            continue;
        }
        for (const size_t i : holders->second) {
            if (newNames.count(i)) {
                problem = "\"" + edit.additions[a].name + "\" is both added and a new name";
                return EditVerdict::NameTwice;
            }
            if (i == holders->second.front()) {
                replacedBy[i] = static_cast<int64_t>(a);
            } else {
                gone[i] = true;
            }
            ++layout.replaced;
        }
    }
    layout.added = static_cast<int64_t>(fresh.size());

    std::vector<EditedEntry> kept;   // in old order
    std::vector<EditedEntry> moved;  // renamed entries of a sorted archive, and new ones
    kept.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        if (gone[i])
            continue;
        const ArchiveEntry& entry = index.entries[i];
        EditedEntry out;
        const auto renamed = newNames.find(i);
        if (renamed == newNames.end()) {
            out.name = entry.name;
        } else {
            layout.names.push_back(renamed->second);
            out.name = layout.names.back();
        }
        if (replacedBy[i] >= 0) {
            const ArchiveEdit::Addition& addition = edit.additions[static_cast<size_t>(replacedBy[i])];
            out.size = addition.size;
            out.fromArchive = false;
            out.source = static_cast<uint64_t>(replacedBy[i]);
        } else {
            if (uint64_t(entry.offset) + entry.size > length) {
                problem = Entry(i) + ": data at offset " +
                          std::to_string(entry.offset) + " of size " + std::to_string(entry.size) +
                          " lies outside the file (" + std::to_string(length) + " bytes)";
                return EditVerdict::DataOutsideFile;
            }
            out.size = entry.size;
            out.source = i;
            out.sourceOffset = entry.offset;
        }
        (layout.sorted && newNames.count(i) ? moved : kept).push_back(std::move(out));
    }
    for (const size_t a : fresh) {
        EditedEntry out;
        layout.names.push_back(edit.additions[a].name);
        out.name = layout.names.back();
        out.size = edit.additions[a].size;
        out.fromArchive = false;
        out.source = a;
        moved.push_back(std::move(out));
    }

    // By their bytes, unsigned, as NameBefore compares.
    const auto byName = [](const EditedEntry& x, const EditedEntry& y) { return x.name < y.name; };
    if (layout.sorted && !moved.empty()) {
        std::stable_sort(moved.begin(), moved.end(), byName);
        layout.entries.resize(kept.size() + moved.size());
        std::merge(std::make_move_iterator(kept.begin()), std::make_move_iterator(kept.end()),
                   std::make_move_iterator(moved.begin()), std::make_move_iterator(moved.end()),
                   layout.entries.begin(), byName);
    } else {
        layout.entries = std::move(kept);
        for (EditedEntry& entry : moved)
            layout.entries.push_back(std::move(entry));
    }

    const uint64_t blockSize = shape.firstData - shape.indexEnd;
    if (blockSize <= kMaxKeptBlock) {
        layout.block.assign(reinterpret_cast<const char*>(view + shape.indexEnd), static_cast<size_t>(blockSize));
    } else {
        layout.block = DefaultIndexDataBlock(format);
        layout.keptBlock = false;
    }
    return EditVerdict::Planned;
}

bool PlanRewrite(EditLayout& layout, ArchiveFormat format, std::string& problem)
{
    std::vector<PlannedEntry> planned(layout.entries.size());
    for (size_t i = 0; i < planned.size(); ++i)
        planned[i] = {layout.entries[i].name, layout.entries[i].size};
    if (!PlanArchive(planned, format, layout.block, layout.plan)) {
        problem = "would be " + std::to_string(layout.plan.totalSize) +
                  " bytes, and archives stop short of 4 GiB (4294967296 bytes)";
        return false;
    }
    return true;
}
