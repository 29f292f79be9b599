/*
 * Holds a snapshot of table entries and gives out their bytes. The constructor copies names,
 * places and paths, so the table is not consulted again; Open must succeed before Read can serve
 * an entry kept in the archive, while an entry with a source file can be read without it.
 * ReadWholeEntry turns the borrowed pointer that Read returns into a buffer the caller owns.
 */
#include "editor/TableSearchList.h"

#include "engine/ArchiveSearchList.h"
#include "platform/ReadOnlyFileMapping.h"

#include <cstring>
#include <new>

CTableSearchList::CTableSearchList(const CEntryTable& table, const std::vector<size_t>& slots,
                                   std::string archive)
    : m_archivePath(std::move(archive))
{
    m_items.reserve(slots.size());
    for (const size_t slot : slots) {
        const EditorEntry& entry = table.Slot(slot);
        // Starts as an entry read from its own file, with origin -1; the branch below turns it
        // into one read from the archive.
        Item item{slot, entry.name, -1, 0, entry.storedSize, entry.sourcePath};
        if (entry.sourcePath.empty() && entry.origin >= 0) {
            // Renamed or to be repacked, its bytes are still those on disk.
            const EditorEntry& original = table.Original(entry.origin);
            item.origin = entry.origin;
            item.offset = original.offset;
            item.storedSize = original.storedSize;
        }
        m_items.push_back(std::move(item));
    }
}

bool CTableSearchList::Open(std::string& reason)
{
    if (m_bOpen || m_archivePath.empty())
        return true;
    // The archive is opened only if some item has its bytes there. Otherwise this succeeds with
    // m_bOpen still false, which Read does not test for items with a source file.
    bool needed = false;
    for (const Item& item : m_items)
        needed = needed || item.origin >= 0;
    if (!needed)
        return true;
    if (!OpenArchiveForReading(m_archivePath, m_archive, reason)) {
        reason = m_archivePath + ": " + reason;
        return false;
    }
    m_bOpen = true;
    return true;
}

bool CTableSearchList::Read(size_t i, std::vector<uint8_t>& scratch, const uint8_t*& data, size_t& size,
                            std::string& error) const
{
    const Item& item = m_items[i];
    if (item.origin >= 0) {
        // The index read now must still put the entry where the index read at opening did.
        const bool same = m_bOpen && item.origin < m_archive.index.count &&
                          m_archive.index.entries[item.origin].offset == item.offset &&
                          m_archive.index.entries[item.origin].size == item.storedSize;
        if (!same) {
            error = "the archive on disk was changed by another program since it was read";
            return false;
        }
        return ReadArchiveEntry(m_archive, static_cast<uint32_t>(item.origin), scratch, data, size, error);
    }
    CReadOnlyFileMapping file;
    std::string reason;
    if (!file.Open(item.sourcePath, reason)) {
        error = "cannot read " + item.sourcePath + ": " + reason;
        return false;
    }
    // The length is cut to size_t below. In a 32-bit build this refuses anything over
    // 2,147,483,647 bytes, so the cast cannot lose the upper part.
    if (file.Length() > SIZE_MAX / 2) {
        error = "cannot read " + item.sourcePath + ": too large";
        return false;
    }
    try {
        // Copied because the mapping ends with `file` when this method returns, while `data` must
        // stay valid for the caller.
        scratch.assign(file.Data(), file.Data() + static_cast<size_t>(file.Length()));
    } catch (const std::bad_alloc&) {
        error = "not enough memory to read " + item.sourcePath;
        return false;
    }
    data = scratch.data();
    size = scratch.size();
    return true;
}

bool ReadWholeEntry(const ISearchList& list, size_t i, std::vector<uint8_t>& bytes, std::string& error)
{
    std::vector<uint8_t> scratch;
    const uint8_t* data = nullptr;
    size_t size = 0;
    if (!list.Read(i, scratch, data, size, error))
        return false;
    // When Read used the scratch buffer, that buffer is handed over without a copy and trimmed to
    // the entry's size. Data lying elsewhere belongs to the list and is copied, so `bytes` does
    // not depend on the list's lifetime.
    if (data == scratch.data()) {
        bytes.swap(scratch);
        bytes.resize(size);
        return true;
    }
    try {
        bytes.assign(data, data + size);
    } catch (const std::bad_alloc&) {
        error = "not enough memory";
        return false;
    }
    return true;
}
