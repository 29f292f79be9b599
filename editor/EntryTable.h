#pragma once

#include "archive/IndexReader.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

// The archive as the editor shows it: the entries read from the file when it was opened, with
// every change the user made since, all kept in memory until Save. No file is held open: the
// index is copied when the archive is read, so the game or another tool may use the file
// meanwhile (Save notices when one changed it).
//
// Entries live in slots that are never reused or removed: a deleted entry's slot is marked
// gone, a new entry takes a new slot. So an undo step is only the states of the slots it
// touched, before and after, and any number of steps can be undone and redone.

enum class EntryChange
{
    None,
    Added,     // not in the archive on disk
    Replaced,  // its bytes come from a file
    Renamed,   // stored under another name than on disk
    Repacked,  // to be stored compressed, or plain, unlike on disk
};

struct EditorEntry
{
    std::string name;          // as it will be stored
    int32_t origin = -1;       // its index in the archive on disk; -1 for a new entry
    uint32_t offset = 0;       // where its bytes lie in the archive on disk
    uint64_t storedSize = 0;   // bytes it takes in the archive on disk (new: the file's size)
    uint64_t size = 0;         // bytes it holds unpacked
    bool compressed = false;   // stored as a RefPack stream (on disk, or when saved)
    std::string sourcePath;    // the file its bytes come from; empty: the archive's own bytes
    bool live = true;          // false once deleted, or before it was added
};

// Where a save put the entry of one slot, and how it is stored there.
struct SavedPlace
{
    size_t slot = 0;
    uint32_t offset = 0;
    uint64_t storedSize = 0;
    uint64_t size = 0;         // unpacked
    bool compressed = false;   // starts with a RefPack header, as FindPackedEntries finds it
};

class CEntryTable
{
public:
    // One slot's state before and after a step.
    struct SlotChange
    {
        size_t slot;
        EditorEntry before, after;
    };

    // An empty archive of `format`, as New starts it.
    void Reset(ArchiveFormat format);
    // Takes `entries` as the archive on disk (their origins are their indexes); `packingKnown`:
    // their `compressed` marks are already what FindPackedEntries would find.
    void Load(std::vector<EditorEntry> entries, ArchiveFormat format, bool sorted,
              bool packingKnown = false);

    // Takes the archive a save wrote from this table as the archive on disk: its entry i is the
    // live slot `saved[i].slot`, under that slot's name, stored as `saved[i]` says. Its live
    // slots are those of Load of a fresh read of it, without a second copy of every entry: the
    // entries move into their new places. The steps stay, to be undone and redone past the
    // save, with the slots gone that they bring back (after the live ones); only a step that
    // would need bytes the saved archive no longer holds is dropped, with those beyond it.
    void TakeSaved(const std::vector<SavedPlace>& saved, ArchiveFormat format, bool sorted,
                   bool packingKnown);

    // Entry `origin` of the archive on disk is a RefPack stream of `unpackedSize` bytes, as
    // found after Load; only before the first step, when slots and origins still coincide.
    void MarkPacked(int32_t origin, uint32_t unpackedSize);
    // Every entry of the archive on disk that is a RefPack stream has been marked.
    void PackingFound() { m_bPackingKnown = true; }
    bool PackingKnown() const { return m_bPackingKnown || m_nOriginalCount == 0; }

    size_t SlotCount() const { return m_slots.size(); }
    const EditorEntry& Slot(size_t slot) const { return m_slots[slot]; }
    // The entry as the archive on disk has it; `origin` must be >= 0.
    const EditorEntry& Original(int32_t origin) const
    {
        return (m_bOriginalApart ? m_original : m_slots)[static_cast<size_t>(origin)];
    }
    size_t OriginalCount() const { return m_nOriginalCount; }
    EntryChange ChangeOf(size_t slot) const;
    ArchiveFormat Format() const { return m_format; }
    // The archive on disk keeps its names sorted by their bytes (a new archive counts so).
    bool Sorted() const { return m_bSorted; }

    // The live slot stored under `name` ('\' and '/' alike), or -1.
    int64_t Find(const std::string& name) const;
    // Grows with every change of any slot, so a view knows when its order is stale.
    uint64_t Version() const { return m_nVersion; }
    size_t LiveCount() const { return m_nLive; }

    // A step under construction: each Set records the slot's state before it.
    class Step
    {
    public:
        explicit Step(CEntryTable& table) : m_table(table) {}
        void Set(size_t slot, const EditorEntry& state);
        size_t Append(const EditorEntry& state);  // a new slot; returns it
        bool Empty() const { return m_changes.empty(); }
        // Records the step for undo; an empty step is dropped.
        void Commit(const std::string& label);
        // Puts every slot back as it was before the step; nothing is recorded.
        void Abandon();

    private:
        CEntryTable& m_table;
        std::vector<SlotChange> m_changes;
    };

    bool CanUndo() const { return m_nDone > 0; }
    bool CanRedo() const { return m_nDone < m_steps.size(); }
    const std::string& UndoLabel() const { return m_steps[m_nDone - 1].label; }
    const std::string& RedoLabel() const { return m_steps[m_nDone].label; }
    void Undo();
    void Redo();
    // Changes that Save would write: steps done since the archive was read or saved.
    bool Modified() const { return m_nDone != m_nSavedAt; }
    // Any change at all against the archive on disk, however reached.
    size_t PendingChanges() const;

private:
    struct RecordedStep
    {
        std::string label;
        std::vector<SlotChange> changes;
    };
    void Put(size_t slot, const EditorEntry& state);
    void KeepStepsAcross(const std::vector<SavedPlace>& saved, std::vector<size_t>& goesTo, size_t& slotCount,
                         std::vector<RecordedStep>& steps, size_t& done) const;
    void Restart(ArchiveFormat format, bool sorted, bool packingKnown);

    ArchiveFormat m_format = ArchiveFormat::Bigf;
    bool m_bSorted = true;
    bool m_bPackingKnown = false;
    // The archive on disk: until a slot first changes, the slots themselves (slot i holds entry
    // i), so opening a large archive copies its index once, not twice.
    std::vector<EditorEntry> m_original;
    size_t m_nOriginalCount = 0;
    bool m_bOriginalApart = false;
    std::vector<EditorEntry> m_slots;
    std::vector<RecordedStep> m_steps;
    size_t m_nDone = 0;
    size_t m_nSavedAt = 0;
    size_t m_nLive = 0;
    uint64_t m_nVersion = 0;
    // Live slots by name key, for the "name exists" question and renames; made again on the
    // first look-up after a change.
    mutable std::unordered_map<std::string, size_t> m_byName;
    mutable bool m_bByNameStale = true;
};

// The key under which names compare: '/' taken as '\'.
std::string EntryNameKey(const std::string& name);
