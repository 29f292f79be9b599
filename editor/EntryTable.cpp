#include "editor/EntryTable.h"

#include <algorithm>

std::string EntryNameKey(const std::string& name)
{
    std::string key = name;
    std::replace(key.begin(), key.end(), '/', '\\');
    return key;
}

void CEntryTable::Reset(ArchiveFormat format)
{
    Load({}, format, true);
}

void CEntryTable::Load(std::vector<EditorEntry> entries, ArchiveFormat format, bool sorted,
                       bool packingKnown)
{
    m_slots = std::move(entries);
    Restart(format, sorted, packingKnown);
}

// The slots, all live, are now the archive on disk, with no step before.
void CEntryTable::Restart(ArchiveFormat format, bool sorted, bool packingKnown)
{
    m_format = format;
    m_bSorted = sorted;
    m_bPackingKnown = packingKnown;
    m_original.clear();
    m_nOriginalCount = m_slots.size();
    m_bOriginalApart = false;
    m_steps.clear();
    m_nDone = m_nSavedAt = 0;
    m_nLive = m_slots.size();
    m_bByNameStale = true;
    ++m_nVersion;
}

void CEntryTable::TakeSaved(const std::vector<SavedPlace>& saved, ArchiveFormat format, bool sorted,
                            bool packingKnown)
{
    // Where each slot goes: a saved one to its entry's index in the saved archive; one that a
    // step kept brings back (deleted, or added and undone) after them, still gone; any other
    // nowhere. Without the packing known the steps go: marks found later would not reach them.
    constexpr size_t kNowhere = SIZE_MAX;
    std::vector<size_t> goesTo(m_slots.size(), kNowhere);
    for (size_t i = 0; i < saved.size(); ++i)
        goesTo[saved[i].slot] = i;
    size_t slotCount = saved.size();
    std::vector<RecordedStep> steps;
    size_t done = 0;
    if (packingKnown)
        KeepStepsAcross(saved, goesTo, slotCount, steps, done);

    // Each entry goes to its new place by swaps along the cycles of the move, so the slots'
    // own memory holds the new table: no new block as large as the index, and no name copied.
    for (size_t at = 0; at < m_slots.size(); ++at) {
        while (goesTo[at] != kNowhere && goesTo[at] != at) {
            const size_t to = goesTo[at];
            std::swap(m_slots[at], m_slots[to]);
            std::swap(goesTo[at], goesTo[to]);
        }
    }
    m_slots.resize(slotCount);
    for (size_t i = 0; i < saved.size(); ++i) {
        EditorEntry& entry = m_slots[i];
        entry.origin = static_cast<int32_t>(i);
        entry.offset = saved[i].offset;
        entry.storedSize = saved[i].storedSize;
        entry.size = saved[i].size;
        entry.compressed = saved[i].compressed;
        entry.sourcePath.clear();
        entry.live = true;
    }
    for (size_t i = saved.size(); i < slotCount; ++i)
        m_slots[i].origin = -1;  // gone: its bytes, if it had any on disk, are not in the saved archive
    Restart(format, sorted, packingKnown);
    m_nOriginalCount = m_nLive = saved.size();
    m_steps = std::move(steps);
    m_nDone = m_nSavedAt = done;
}

// The steps told against the archive that was on disk, told again against the saved one:
// their slots where `goesTo` puts them, their entries' bytes where the save put them. A state
// whose bytes lay only in the archive that was (an entry deleted or replaced, then saved)
// cannot be brought back: its step goes, and with it every step beyond it from where the
// history stands (older ones for undo, newer ones for redo).
void CEntryTable::KeepStepsAcross(const std::vector<SavedPlace>& saved, std::vector<size_t>& goesTo,
                                  size_t& slotCount, std::vector<RecordedStep>& steps, size_t& done) const
{
    // For each entry of the archive that was, the saved entry holding its bytes as they were.
    constexpr size_t kNowhere = SIZE_MAX;
    std::vector<size_t> nowAt(m_nOriginalCount, kNowhere);
    for (size_t i = 0; i < saved.size(); ++i) {
        const EditorEntry& entry = m_slots[saved[i].slot];
        if (entry.origin >= 0 && entry.sourcePath.empty())
            nowAt[static_cast<size_t>(entry.origin)] = i;
    }
    const auto retell = [&](EditorEntry& state) {
        if (state.origin < 0)
            return true;
        const size_t at = static_cast<size_t>(state.origin) < nowAt.size() ? nowAt[static_cast<size_t>(state.origin)]
                                                                           : kNowhere;
        if (at == kNowhere) {
            state.origin = -1;
            return !state.live || !state.sourcePath.empty();
        }
        state.origin = static_cast<int32_t>(at);
        if (state.sourcePath.empty()) {
            state.offset = saved[at].offset;
            state.storedSize = saved[at].storedSize;
            if (state.compressed == saved[at].compressed)
                state.size = saved[at].size;
        }
        return true;
    };
    size_t first = 0, last = m_steps.size();  // the steps kept: [first, last)
    steps = m_steps;
    for (size_t i = 0; i < steps.size(); ++i) {
        bool whole = true;
        for (SlotChange& change : steps[i].changes) {
            whole = retell(change.before) && whole;
            whole = retell(change.after) && whole;
        }
        if (whole)
            continue;
        if (i < m_nDone)
            first = i + 1;
        else
            last = std::min(last, i);
    }
    steps.erase(steps.begin() + static_cast<std::ptrdiff_t>(last), steps.end());
    steps.erase(steps.begin(), steps.begin() + static_cast<std::ptrdiff_t>(first));
    done = m_nDone - first;
    // The slots the kept steps touch that the saved archive does not hold come after its own.
    for (RecordedStep& step : steps) {
        for (SlotChange& change : step.changes) {
            if (goesTo[change.slot] == kNowhere)
                goesTo[change.slot] = slotCount++;
            change.slot = goesTo[change.slot];
        }
    }
}

void CEntryTable::MarkPacked(int32_t origin, uint32_t unpackedSize)
{
    const size_t at = static_cast<size_t>(origin);
    if (!m_steps.empty() || m_bOriginalApart || at >= m_nOriginalCount || m_slots[at].origin != origin)
        return;
    m_slots[at].compressed = true;
    m_slots[at].size = unpackedSize;
    ++m_nVersion;
}

EntryChange CEntryTable::ChangeOf(size_t slot) const
{
    const EditorEntry& entry = m_slots[slot];
    if (entry.origin < 0)
        return EntryChange::Added;
    const EditorEntry& original = Original(entry.origin);
    if (!entry.sourcePath.empty())
        return EntryChange::Replaced;
    if (entry.name != original.name)
        return EntryChange::Renamed;
    if (entry.compressed != original.compressed)
        return EntryChange::Repacked;
    return EntryChange::None;
}

int64_t CEntryTable::Find(const std::string& name) const
{
    if (m_bByNameStale) {
        m_byName.clear();
        m_byName.reserve(m_nLive);
        for (size_t i = 0; i < m_slots.size(); ++i)
            if (m_slots[i].live)
                m_byName.emplace(EntryNameKey(m_slots[i].name), i);
        m_bByNameStale = false;
    }
    const auto found = m_byName.find(EntryNameKey(name));
    return found == m_byName.end() ? -1 : static_cast<int64_t>(found->second);
}

size_t CEntryTable::PendingChanges() const
{
    size_t changes = 0;
    std::vector<bool> present(m_nOriginalCount, false);
    for (size_t i = 0; i < m_slots.size(); ++i) {
        if (!m_slots[i].live)
            continue;
        if (m_slots[i].origin >= 0)
            present[static_cast<size_t>(m_slots[i].origin)] = true;
        if (ChangeOf(i) != EntryChange::None)
            ++changes;
    }
    return changes + static_cast<size_t>(std::count(present.begin(), present.end(), false));
}

void CEntryTable::Put(size_t slot, const EditorEntry& state)
{
    if (!m_bOriginalApart) {
        m_original.assign(m_slots.begin(), m_slots.begin() + static_cast<std::ptrdiff_t>(m_nOriginalCount));
        m_bOriginalApart = true;
    }
    EditorEntry& entry = m_slots[slot];
    if (entry.live != state.live)
        m_nLive += state.live ? 1 : size_t(-1);
    entry = state;
    m_bByNameStale = true;
    ++m_nVersion;
}

void CEntryTable::Step::Set(size_t slot, const EditorEntry& state)
{
    m_changes.push_back({slot, m_table.m_slots[slot], state});
    m_table.Put(slot, state);
}

size_t CEntryTable::Step::Append(const EditorEntry& state)
{
    EditorEntry unborn = state;
    unborn.live = false;
    m_table.m_slots.push_back(unborn);
    const size_t slot = m_table.m_slots.size() - 1;
    Set(slot, state);
    return slot;
}

void CEntryTable::Step::Commit(const std::string& label)
{
    if (m_changes.empty())
        return;
    // A new step drops the steps undone before it; a saved state among them can no longer be
    // reached.
    if (m_table.m_nSavedAt > m_table.m_nDone)
        m_table.m_nSavedAt = size_t(-1);
    m_table.m_steps.resize(m_table.m_nDone);
    m_table.m_steps.push_back({label, std::move(m_changes)});
    m_table.m_nDone = m_table.m_steps.size();
    m_changes.clear();
}

void CEntryTable::Step::Abandon()
{
    for (auto change = m_changes.rbegin(); change != m_changes.rend(); ++change)
        m_table.Put(change->slot, change->before);
    m_changes.clear();
}

void CEntryTable::Undo()
{
    if (!CanUndo())
        return;
    const RecordedStep& step = m_steps[--m_nDone];
    for (auto change = step.changes.rbegin(); change != step.changes.rend(); ++change)
        Put(change->slot, change->before);
}

void CEntryTable::Redo()
{
    if (!CanRedo())
        return;
    const RecordedStep& step = m_steps[m_nDone++];
    for (const SlotChange& change : step.changes)
        Put(change.slot, change.after);
}
