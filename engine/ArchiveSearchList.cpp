#include "engine/ArchiveSearchList.h"

#include "engine/EntryText.h"
#include "engine/PackedEntry.h"
#include "operations/OutputPath.h"

size_t CArchiveSearchList::Count() const
{
    return size_t(m_archive.index.count);
}

const char* CArchiveSearchList::Name(size_t i) const
{
    return m_archive.index.entries[i].name;
}

uint64_t CArchiveSearchList::StoredSize(size_t i) const
{
    return ArchiveEntryStoredSize(m_archive, static_cast<uint32_t>(i));
}

bool CArchiveSearchList::Read(size_t i, std::vector<uint8_t>& scratch, const uint8_t*& data,
                              size_t& size, std::string& error) const
{
    return ReadArchiveEntry(m_archive, static_cast<uint32_t>(i), scratch, data, size, error);
}

uint64_t ArchiveEntryStoredSize(const COpenedArchive& archive, uint32_t i)
{
    const ArchiveEntry& entry = archive.index.entries[i];
    return EntryDataFits(entry.offset, entry.size, archive.mapping.Length()) ? entry.size : 0;
}

bool ReadArchiveEntry(const COpenedArchive& archive, uint32_t i, std::vector<uint8_t>& scratch,
                      const uint8_t*& data, size_t& size, std::string& error)
{
    if (!ReadStoredArchiveEntry(archive, i, data, size, error))
        return false;
    RefPackHeader header;
    if (ReadPackedHeader(archive, int32_t(i), header)) {
        if (!UnpackEntry(archive, int32_t(i), scratch, error))
            return false;
        data = scratch.data();
        size = scratch.size();
    }
    return true;
}

bool ReadStoredArchiveEntry(const COpenedArchive& archive, uint32_t i, const uint8_t*& data,
                            size_t& size, std::string& error)
{
    const ArchiveEntry& entry = archive.index.entries[i];
    const uint64_t fileLength = archive.mapping.Length();
    if (!EntryDataFits(entry.offset, entry.size, fileLength)) {
        error = DataOutsideFileText(entry.offset, entry.size, fileLength);
        return false;
    }
    data = archive.mapping.Data() + entry.offset;
    size = entry.size;
    return true;
}
