#pragma once

#include "editor/EntryTable.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

// Which entries the list shows and in what order: the live entries below the folder chosen in
// the tree that match the filter, sorted by one column. The list is owner data, so this is
// all it holds: one slot number per row.

enum class EntryColumn
{
    Name,
    Size,
    StoredSize,
    Compressed,
    Offset,
};
constexpr int kEntryColumnCount = 5;

// The filter box's text: words separated by spaces; an entry is shown when any word matches.
// A word holding '*', '?' or '[' is a pattern as the command line takes it (MatchesPattern,
// over the whole name); any other word is found anywhere in the name, letter case left out.
class CEntryFilter
{
public:
    explicit CEntryFilter(const std::string& text = std::string());
    bool Empty() const { return m_words.empty(); }
    bool Matches(const std::string& name) const;

private:
    struct Word
    {
        std::string text;  // lower case when not a pattern
        bool pattern;
    };
    std::vector<Word> m_words;
};

// Every live slot is kept sorted by the chosen column, made again only when the table or the
// column changes; a new folder or filter is then one pass over that order, so a keystroke in
// the filter costs no sort.
class CEntryView
{
public:
    // `folder` is '\'-separated without a trailing separator; empty: the whole archive.
    void Rebuild(const CEntryTable& table, const std::string& folder, const CEntryFilter& filter);
    // Sorts by `column` and shows the same rows in that order.
    void Sort(const CEntryTable& table, EntryColumn column, bool ascending);
    // The table was loaded again (after a save) from the order that was current at
    // `orderedFor`, and `carried[slot]` is the live slot that old slot's entry has now, with
    // the same name, sizes and packing (kGone: none). The carried entries keep their order
    // (by the offset, where they still stand in it) and the rest are sorted in among them, so
    // a large list is not sorted again; the rows are made again by the next Rebuild.
    static constexpr uint32_t kGone = UINT32_MAX;
    void Carry(uint64_t orderedFor, const CEntryTable& table, const std::vector<uint32_t>& carried);

    size_t Count() const { return m_rows.size(); }
    size_t SlotAt(size_t row) const { return m_rows[row]; }
    // The row showing `slot`, or -1.
    int64_t RowOf(size_t slot) const;
    EntryColumn Column() const { return m_column; }
    bool Ascending() const { return m_bAscending; }
    uint64_t ShownBytes() const { return m_nShownBytes; }

private:
    void Order(const CEntryTable& table);
    bool Before(const CEntryTable& table, uint32_t x, uint32_t y) const;

    std::vector<uint32_t> m_order;  // every live slot, sorted
    uint64_t m_nOrderedVersion = UINT64_MAX;
    std::vector<uint32_t> m_rows;
    EntryColumn m_column = EntryColumn::Name;
    bool m_bAscending = true;
    uint64_t m_nShownBytes = 0;
};

// True when `name` lies below `folder`, compared as the game compares names ('\' and '/'
// alike, ASCII letters whatever their case; empty folder: always).
bool IsInFolder(const std::string& name, const std::string& folder);

// The folders the tree shows: every folder above a live entry, and `made` (folders made in the
// window, holding nothing yet), '\'-separated, a parent before its children.
std::vector<std::string> TreeFolders(const CEntryTable& table, const std::set<std::string>& made);
