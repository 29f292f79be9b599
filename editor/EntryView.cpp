#include "editor/EntryView.h"

#include "archive/NameFold.h"
#include "engine/GameName.h"
#include "engine/PatternMatch.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace {

// ASCII letters only, from a table: names are bytes, and a locale's idea of letters would
// make the order depend on the machine.
struct LowerTable
{
    char map[256];
    LowerTable()
    {
        for (int i = 0; i < 256; ++i)
            map[i] = static_cast<char>(i >= 'A' && i <= 'Z' ? i + ('a' - 'A') : i);
    }
};
const LowerTable kLower;

char Lower(char c)
{
    return kLower.map[static_cast<unsigned char>(c)];
}

bool ContainsIgnoringCase(const std::string& text, const std::string& lowerWord)
{
    const auto found = std::search(text.begin(), text.end(), lowerWord.begin(), lowerWord.end(),
                                   [](char a, char b) { return Lower(a) == b; });
    return found != text.end();
}

// Names compare as one would read them in a list: letter case left out, then by their bytes so
// the order is total.
int CompareNames(const std::string& a, const std::string& b)
{
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const char x = Lower(a[i]), y = Lower(b[i]);
        if (x != y)
            return static_cast<unsigned char>(x) < static_cast<unsigned char>(y) ? -1 : 1;
    }
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
}

uint64_t NumberOf(const EditorEntry& entry, EntryColumn column)
{
    switch (column) {
    case EntryColumn::Size: return entry.size;
    case EntryColumn::StoredSize: return entry.storedSize;
    case EntryColumn::Compressed: return entry.compressed ? 1 : 0;
    case EntryColumn::Offset: return entry.origin < 0 ? UINT64_MAX : entry.offset;
    case EntryColumn::Name: break;
    }
    return 0;
}

}  // namespace

CEntryFilter::CEntryFilter(const std::string& text)
{
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = std::min(text.find(' ', at), text.size());
        if (end > at) {
            Word word{text.substr(at, end - at), false};
            word.pattern = word.text.find_first_of("*?[") != std::string::npos;
            if (!word.pattern)
                std::transform(word.text.begin(), word.text.end(), word.text.begin(), Lower);
            m_words.push_back(std::move(word));
        }
        at = end + 1;
    }
}

bool CEntryFilter::Matches(const std::string& name) const
{
    if (m_words.empty())
        return true;
    for (const Word& word : m_words) {
        if (word.pattern ? MatchesPattern(word.text.c_str(), name.c_str())
                         : ContainsIgnoringCase(name, word.text))
            return true;
    }
    return false;
}

bool IsInFolder(const std::string& name, const std::string& folder)
{
    if (folder.empty())
        return true;
    if (name.size() <= folder.size())
        return false;
    for (size_t i = 0; i < folder.size(); ++i)
        if (FoldNameByte(name[i]) != FoldNameByte(folder[i]))
            return false;
    return name[folder.size()] == '\\' || name[folder.size()] == '/';
}

std::vector<std::string> TreeFolders(const CEntryTable& table, const std::set<std::string>& made)
{
    // Each folder, under its name as the game folds it, with the spellings of its last
    // component: how many entries lie below it so spelled, and the first of them in index order.
    struct Spelling
    {
        size_t entries = 0;
        size_t first = 0;
    };
    std::map<std::string, std::map<std::string, Spelling>> spellings;
    size_t seen = 0;
    const auto count = [&](const std::string& path, size_t entries) {
        for (size_t cut = path.find('\\'); ; cut = path.find('\\', cut + 1)) {
            const std::string prefix = path.substr(0, cut);
            const size_t start = prefix.rfind('\\') + 1;  // npos + 1 is 0
            Spelling& spelling = spellings[FoldedGameName(prefix)][prefix.substr(start)];
            if (spelling.entries == 0)
                spelling.first = seen;
            spelling.entries += entries;
            if (cut == std::string::npos)
                break;
        }
        ++seen;
    };
    // Neighbours mostly share their folder: one run of them is counted at once.
    std::string previous;
    size_t run = 0;
    for (size_t i = 0; i < table.SlotCount(); ++i) {
        const EditorEntry& entry = table.Slot(i);
        if (!entry.live)
            continue;
        const size_t last = entry.name.find_last_of("\\/");
        if (last == std::string::npos || last == 0)
            continue;
        std::string folder = EntryNameKey(entry.name.substr(0, last));
        if (folder == previous) {
            ++run;
            continue;
        }
        if (run > 0)
            count(previous, run);
        previous = std::move(folder);
        run = 1;
    }
    if (run > 0)
        count(previous, run);
    for (const std::string& folder : made)
        count(folder, 0);

    // Sorted by the folded name, so a parent comes before its children, and each folder is
    // shown below its parent as shown.
    std::vector<std::string> folders;
    std::map<std::string, std::string> shown;
    for (const auto& folder : spellings) {
        const auto best = std::min_element(folder.second.begin(), folder.second.end(),
                                           [](const auto& x, const auto& y) {
                                               return x.second.entries != y.second.entries
                                                          ? x.second.entries > y.second.entries
                                                          : x.second.first < y.second.first;
                                           });
        const size_t cut = folder.first.rfind('\\');
        const std::string parent = cut == std::string::npos ? std::string() : shown[folder.first.substr(0, cut)];
        std::string path = parent.empty() ? best->first : parent + "\\" + best->first;
        shown[folder.first] = path;
        folders.push_back(std::move(path));
    }
    return folders;
}

void CEntryView::Rebuild(const CEntryTable& table, const std::string& folder,
                         const CEntryFilter& filter)
{
    Order(table);
    // The names are read in the order they lie in memory, not in the sorted order, which after
    // a sort by size jumps about a large table for every row; the sorted order then only picks
    // the rows that matched.
    std::vector<uint8_t> shown(table.SlotCount(), 0);
    m_nShownBytes = 0;
    for (size_t slot = 0; slot < table.SlotCount(); ++slot) {
        const EditorEntry& entry = table.Slot(slot);
        if (entry.live && IsInFolder(entry.name, folder) && filter.Matches(entry.name)) {
            shown[slot] = 1;
            m_nShownBytes += entry.size;
        }
    }
    m_rows.clear();
    for (const uint32_t slot : m_order)
        if (shown[slot])
            m_rows.push_back(slot);
}

void CEntryView::Sort(const CEntryTable& table, EntryColumn column, bool ascending)
{
    if (column != m_column || ascending != m_bAscending)
        m_nOrderedVersion = UINT64_MAX;
    m_column = column;
    m_bAscending = ascending;
    Order(table);
    // The rows shown stay the same ones, in the new order.
    std::vector<bool> shown(table.SlotCount(), false);
    for (const uint32_t slot : m_rows)
        shown[slot] = true;
    m_rows.clear();
    for (const uint32_t slot : m_order)
        if (shown[slot])
            m_rows.push_back(slot);
}

bool CEntryView::Before(const CEntryTable& table, uint32_t x, uint32_t y) const
{
    const EditorEntry& a = table.Slot(x);
    const EditorEntry& b = table.Slot(y);
    int order = 0;
    if (m_column != EntryColumn::Name) {
        const uint64_t p = NumberOf(a, m_column), q = NumberOf(b, m_column);
        order = p < q ? -1 : (p > q ? 1 : 0);
    }
    if (order == 0)
        order = CompareNames(a.name, b.name);
    if (order == 0)
        order = x < y ? -1 : (x > y ? 1 : 0);
    return m_bAscending ? order < 0 : order > 0;
}

void CEntryView::Order(const CEntryTable& table)
{
    if (m_nOrderedVersion == table.Version())
        return;
    m_order.clear();
    m_order.reserve(table.LiveCount());
    for (size_t i = 0; i < table.SlotCount(); ++i)
        if (table.Slot(i).live)
            m_order.push_back(static_cast<uint32_t>(i));
    const auto before = [&](uint32_t x, uint32_t y) { return Before(table, x, y); };
    // An archive sorted by its bytes is often in this order already.
    if (!std::is_sorted(m_order.begin(), m_order.end(), before))
        std::sort(m_order.begin(), m_order.end(), before);
    m_nOrderedVersion = table.Version();
}

void CEntryView::Carry(uint64_t orderedFor, const CEntryTable& table, const std::vector<uint32_t>& carried)
{
    if (m_nOrderedVersion != orderedFor) {
        m_nOrderedVersion = UINT64_MAX;  // sorted afresh when next asked
        return;
    }
    const auto before = [&](uint32_t x, uint32_t y) { return Before(table, x, y); };
    // A carried entry keeps its name, sizes and packing, so only its offset may have moved it:
    // by the offset, one that no longer follows the one kept before it is placed anew with the
    // rest. (Equal keys and names fall back to the slot numbers, which a save keeps in order.)
    const bool check = m_column == EntryColumn::Offset;
    std::vector<uint8_t> placed(table.SlotCount(), 0);
    std::vector<uint32_t> kept;
    kept.reserve(table.LiveCount());
    for (const uint32_t old : m_order) {
        const uint32_t now = old < carried.size() ? carried[old] : kGone;
        if (now >= table.SlotCount() || placed[now])
            continue;
        if (check && !kept.empty() && !before(kept.back(), now))
            continue;
        kept.push_back(now);
        placed[now] = 1;
    }
    std::vector<uint32_t> rest;
    for (size_t slot = 0; slot < table.SlotCount(); ++slot)
        if (table.Slot(slot).live && !placed[slot])
            rest.push_back(static_cast<uint32_t>(slot));
    std::sort(rest.begin(), rest.end(), before);
    // The few placed anew are each found by a binary search, not by comparing every row again.
    m_order.clear();
    m_order.reserve(kept.size() + rest.size());
    auto from = kept.begin();
    for (const uint32_t slot : rest) {
        const auto at = std::lower_bound(from, kept.end(), slot, before);
        m_order.insert(m_order.end(), from, at);
        m_order.push_back(slot);
        from = at;
    }
    m_order.insert(m_order.end(), from, kept.end());
    m_nOrderedVersion = table.Version();
}

int64_t CEntryView::RowOf(size_t slot) const
{
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i] == slot)
            return static_cast<int64_t>(i);
    return -1;
}
