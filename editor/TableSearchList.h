#pragma once

#include "editor/EntryTable.h"
#include "engine/OpenedArchive.h"
#include "engine/SearchEntries.h"

#include <cstdint>
#include <string>
#include <vector>

// Some entries of the editor's table as they stand now, for SearchEntries and for every copy of
// an entry's bytes out of the editor (opening it in its program, dragging it out): an entry
// kept from the archive on disk is read from there (decoded when it is a RefPack stream), an
// entry added or replaced but not saved yet from its file.
//
// The list copies what it needs of each entry when it is made, so it may be read on another
// thread while the window goes on changing the table.
class CTableSearchList : public ISearchList
{
public:
    // `slots` of `table`, in that order; `archive` is the file the kept entries are in (empty
    // for a new archive, which has none).
    CTableSearchList(const CEntryTable& table, const std::vector<size_t>& slots, std::string archive);

    // Maps the archive on disk when an entry needs it; false with the reason.
    bool Open(std::string& reason);

    size_t Count() const override { return m_items.size(); }
    const char* Name(size_t i) const override { return m_items[i].name.c_str(); }
    // The entry's slot in the table.
    int32_t Index(size_t i) const override { return static_cast<int32_t>(m_items[i].slot); }
    uint64_t StoredSize(size_t i) const override { return m_items[i].storedSize; }
    bool Read(size_t i, std::vector<uint8_t>& scratch, const uint8_t*& data, size_t& size,
              std::string& error) const override;

    size_t SlotOf(size_t i) const { return m_items[i].slot; }

private:
    struct Item
    {
        size_t slot;
        std::string name;
        int32_t origin;          // its index in the archive on disk, when its bytes are there
        uint32_t offset;         // where the index read at opening put them
        uint64_t storedSize;
        std::string sourcePath;  // the file they come from otherwise
    };

    std::vector<Item> m_items;
    std::string m_archivePath;
    COpenedArchive m_archive;
    bool m_bOpen = false;
};

// The bytes of entry `i` of `list` in `bytes`, decoded; false with the reason.
bool ReadWholeEntry(const ISearchList& list, size_t i, std::vector<uint8_t>& bytes, std::string& error);
