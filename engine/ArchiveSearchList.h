#pragma once

#include "engine/OpenedArchive.h"
#include "engine/SearchEntries.h"

// Every entry of an open archive, in index order, for SearchEntries: an entry stored as a
// RefPack stream is decoded first; data outside the file and a broken stream are its reasons
// for failing.
class CArchiveSearchList : public ISearchList
{
public:
    explicit CArchiveSearchList(const COpenedArchive& archive) : m_archive(archive) {}

    size_t Count() const override;
    const char* Name(size_t i) const override;
    int32_t Index(size_t i) const override { return int32_t(i); }
    uint64_t StoredSize(size_t i) const override;
    bool Read(size_t i, std::vector<uint8_t>& scratch, const uint8_t*& data, size_t& size,
              std::string& error) const override;

private:
    const COpenedArchive& m_archive;
};

// One entry's stored size for progress (0 when its data lies outside the file), and its bytes
// as CArchiveSearchList::Read gives them: shared with the lists that search archive entries
// among others.
uint64_t ArchiveEntryStoredSize(const COpenedArchive& archive, uint32_t entry);
bool ReadArchiveEntry(const COpenedArchive& archive, uint32_t entry, std::vector<uint8_t>& scratch,
                      const uint8_t*& data, size_t& size, std::string& error);
// Its bytes as stored, compressed or not: a view of the archive; false when they lie outside
// the file.
bool ReadStoredArchiveEntry(const COpenedArchive& archive, uint32_t entry, const uint8_t*& data,
                            size_t& size, std::string& error);
