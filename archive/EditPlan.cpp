// Plans an edit of an archive in place: which entries stay, which come in, in what order
// and at what offsets, and the new header, index and block. The file work is the caller's.

#include "archive/EditPlan.h"

#include "archive/ArchiveShape.h"
#include "archive/NameFold.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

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

// What an edit does to an old entry, as bits.
enum : uint8_t
{
    kKept = 0,
    kGone = 1,
    kRenamed = 2,
    kReplaced = 4,
};

// Tells, from a name's length and last bytes alone, the names that cannot be one of the names
// asked for, so that a search for a few names through a large index compares almost none:
// the names of an archive are often all about as long, and they mostly differ at their end.
class CNameSieve
{
public:
    explicit CNameSieve(bool gameNames) : m_gameNames(gameNames) {}

    void Ask(std::string_view key)
    {
        if (key.size() >= m_lengths.size())
            m_lengths.resize(key.size() + 1, 0);
        m_lengths[key.size()] = 1;
        m_tails.insert(TailOf(key));
    }

    bool MayBeAsked(std::string_view name) const
    {
        return name.size() < m_lengths.size() && m_lengths[name.size()] &&
               m_tails.count(TailOf(name)) != 0;
    }

private:
    // The length and the last eight bytes of a name as the edit compares it.
    uint64_t TailOf(std::string_view name) const
    {
        uint64_t tail = name.size();
        const size_t from = name.size() > 8 ? name.size() - 8 : 0;
        for (size_t i = from; i < name.size(); ++i) {
            const char c = m_gameNames ? FoldNameByte(name[i]) : (name[i] == '/' ? '\\' : name[i]);
            tail = tail * 0x100000001B3ull ^ static_cast<unsigned char>(c);
        }
        return tail;
    }

    bool m_gameNames;
    std::vector<uint8_t> m_lengths;  // by length: 1 where a name of that length is asked for
    std::unordered_set<uint64_t> m_tails;
};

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
    if (edit.additions.size() > UINT32_MAX) {
        problem = "would hold more entries than an archive can";
        return EditVerdict::TooLarge;
    }
    layout.shape = DescribeArchiveShape(view, length, index);
    const ArchiveShape& shape = layout.shape;
    layout.sorted = shape.namesSorted;

    // What the edit does to each old entry, a byte each: the edit's own tables are looked up
    // only for the entries it touches, so a small edit of a large index costs little per entry.
    std::vector<uint8_t> fate(count, kKept);
    for (const int32_t entry : edit.deletions) {
        if (entry < 0 || static_cast<size_t>(entry) >= count) {
            problem = "entry " + std::to_string(entry) + " is not in the archive";
            return EditVerdict::BadRequest;
        }
        if (!(fate[entry] & kGone))
            ++layout.deleted;
        fate[entry] |= kGone;
    }

    // The names the old entries carry after the renames; only the renamed ones are copied, so
    // memory grows with the edit, not with the names of a large index.
    std::unordered_map<size_t, std::string> newNames;
    for (const ArchiveEdit::Rename& rename : edit.renames) {
        if (rename.entry < 0 || static_cast<size_t>(rename.entry) >= count || fate[rename.entry] != kKept) {
            problem = "entry " + std::to_string(rename.entry) + " cannot be renamed";
            return EditVerdict::BadRequest;
        }
        newNames.emplace(static_cast<size_t>(rename.entry), rename.name);
        fate[rename.entry] |= kRenamed;
        ++layout.renamed;
    }
    const auto nameOf = [&](size_t i) -> std::string_view {
        return fate[i] & kRenamed ? std::string_view(newNames.find(i)->second)
                                  : std::string_view(index.entries[i].name);
    };

    // The entries that hold each name an addition or a rename asks for, in index order.
    std::unordered_map<std::string, std::vector<size_t>> byKey;
    for (const ArchiveEdit::Addition& addition : edit.additions)
        byKey.emplace(NameKey(addition.name, edit.gameNames), std::vector<size_t>());
    for (const ArchiveEdit::Rename& rename : edit.renames)
        byKey.emplace(NameKey(rename.name, edit.gameNames), std::vector<size_t>());
    if (!byKey.empty()) {
        CNameSieve sieve(edit.gameNames);
        for (const auto& asked : byKey)
            sieve.Ask(asked.first);
        std::string key;
        for (size_t i = 0; i < count; ++i) {
            if (fate[i] & kGone)
                continue;
            const std::string_view name = nameOf(i);
            if (!sieve.MayBeAsked(name))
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
    std::unordered_map<size_t, uint32_t> replacedBy;
    std::vector<uint32_t> fresh;
    std::unordered_map<std::string, size_t> additionKeys;
    for (size_t a = 0; a < edit.additions.size(); ++a) {
        const std::string key = NameKey(edit.additions[a].name, edit.gameNames);
        if (!additionKeys.emplace(key, a).second) {
            problem = "\"" + edit.additions[a].name + "\" is added twice";
            return EditVerdict::NameTwice;
        }
        const auto holders = byKey.find(key);
        if (holders == byKey.end() || holders->second.empty()) {
            fresh.push_back(static_cast<uint32_t>(a));
            continue;
        }
        for (const size_t i : holders->second) {
            if (fate[i] & kRenamed) {
                problem = "\"" + edit.additions[a].name + "\" is both added and a new name";
                return EditVerdict::NameTwice;
            }
            if (i == holders->second.front()) {
                replacedBy.emplace(i, static_cast<uint32_t>(a));
                fate[i] |= kReplaced;
            } else {
                fate[i] |= kGone;
            }
            ++layout.replaced;
        }
    }
    layout.added = static_cast<int64_t>(fresh.size());

    std::vector<EditedEntry> kept;   // in old order
    std::vector<EditedEntry> moved;  // renamed entries of a sorted archive, and new ones
    kept.reserve(count + fresh.size());  // and room for the moved ones, appended below
    for (size_t i = 0; i < count; ++i) {
        const uint8_t what = fate[i];
        if (what & kGone)
            continue;
        const ArchiveEntry& entry = index.entries[i];
        EditedEntry out;
        if (what & kRenamed) {
            layout.names.push_back(newNames.find(i)->second);
            out.name = layout.names.back();
        } else {
            out.name = entry.name;
        }
        if (what & kReplaced) {
            const uint32_t a = replacedBy.find(i)->second;
            out.size = edit.additions[a].size;
            out.fromArchive = false;
            out.source = a;
        } else {
            if (uint64_t(entry.offset) + entry.size > length) {
                problem = Entry(i) + ": data at offset " +
                          std::to_string(entry.offset) + " of size " + std::to_string(entry.size) +
                          " lies outside the file (" + std::to_string(length) + " bytes)";
                return EditVerdict::DataOutsideFile;
            }
            out.size = entry.size;
            out.source = static_cast<uint32_t>(i);
            out.sourceOffset = entry.offset;
        }
        if (layout.sorted && (what & kRenamed))
            moved.push_back(out);
        else
            kept.push_back(out);
    }
    for (const uint32_t a : fresh) {
        EditedEntry out;
        layout.names.push_back(edit.additions[a].name);
        out.name = layout.names.back();
        out.size = edit.additions[a].size;
        out.fromArchive = false;
        out.source = a;
        moved.push_back(out);
    }

    // By their bytes, unsigned, as NameBefore compares.
    const auto byName = [](const EditedEntry& x, const EditedEntry& y) { return x.name < y.name; };
    // Merged where they stand: the new ones after the kept, then into place (a buffer as large
    // as the new ones, not a second copy of a large index).
    const size_t keptCount = kept.size();
    if (layout.sorted)
        std::stable_sort(moved.begin(), moved.end(), byName);
    kept.insert(kept.end(), moved.begin(), moved.end());
    if (layout.sorted && !moved.empty())
        std::inplace_merge(kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(keptCount), kept.end(), byName);
    layout.entries = std::move(kept);

    layout.block = KeptIndexDataBlock(view, shape, format);
    layout.keptBlock = shape.firstData - shape.indexEnd <= kMaxKeptBlock;
    return EditVerdict::Planned;
}

std::string KeptIndexDataBlock(const unsigned char* view, const ArchiveShape& shape, ArchiveFormat format)
{
    constexpr uint64_t kMostKept = 16;
    const uint64_t size = shape.firstData - shape.indexEnd;
    if (size > kMaxKeptBlock)
        return DefaultIndexDataBlock(format);
    std::string block(reinterpret_cast<const char*>(view + shape.indexEnd),
                      static_cast<size_t>(std::min(size, kMostKept)));
    const size_t last = block.find_last_not_of('\0');
    const size_t used = last == std::string::npos ? 0 : last + 1;
    block.resize(std::min(block.size(), used + 4));
    return block;
}

bool FindRecordKeepingEdit(const unsigned char* view, uint64_t length, const ArchiveIndex& index,
                           const ArchiveEdit& edit, RecordKeepingEdit& keeping)
{
    keeping = RecordKeepingEdit();
    if (edit.additions.empty() || !edit.deletions.empty() || !edit.renames.empty() ||
        edit.additions.size() >= 0x80000000u - static_cast<uint64_t>(index.count))
        return false;
    // The addition that asks for each name, and whether an entry holds it yet.
    std::unordered_map<std::string, uint32_t> byKey;
    std::vector<bool> held(edit.additions.size(), false);
    CNameSieve sieve(edit.gameNames);
    for (size_t a = 0; a < edit.additions.size(); ++a) {
        const auto asked = byKey.emplace(NameKey(edit.additions[a].name, edit.gameNames),
                                         static_cast<uint32_t>(a));
        if (!asked.second)
            return false;  // added twice: PlanEdit says so
        sieve.Ask(asked.first->first);
    }
    std::string key;
    const size_t count = static_cast<size_t>(index.count);
    for (size_t i = 0; i < count; ++i) {
        const std::string_view name = index.entries[i].name;
        if (!sieve.MayBeAsked(name))
            continue;
        NameKeyInto(name, edit.gameNames, key);
        const auto asked = byKey.find(key);
        if (asked == byKey.end())
            continue;
        if (held[asked->second])
            return false;  // a second entry of the name, which the addition deletes
        held[asked->second] = true;
        keeping.replacements.push_back({static_cast<uint32_t>(i), asked->second});
    }
    for (size_t a = 0; a < edit.additions.size(); ++a)
        if (!held[a])
            keeping.appended.push_back(static_cast<uint32_t>(a));

    // Only new records ask where the names stand.
    keeping.shape = DescribeArchiveShape(view, length, index,
                                         keeping.appended.empty() ? NameOrder::Unchecked : NameOrder::Checked);
    if (!keeping.shape.namesSorted || keeping.appended.empty())
        return true;
    // A sorted archive takes new names in order: after its last one, or not at the end.
    std::stable_sort(keeping.appended.begin(), keeping.appended.end(), [&](uint32_t x, uint32_t y) {
        return edit.additions[x].name < edit.additions[y].name;
    });
    return count == 0 ||
           std::string_view(index.entries[count - 1].name) < edit.additions[keeping.appended.front()].name;
}

const Replacement* ReplacementOf(const RecordKeepingEdit& keeping, size_t entry)
{
    const auto found = std::lower_bound(
        keeping.replacements.begin(), keeping.replacements.end(), entry,
        [](const Replacement& r, size_t e) { return r.entry < e; });
    return found != keeping.replacements.end() && found->entry == entry ? &*found : nullptr;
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
