#pragma once

#include "archive/ArchiveEntry.h"

#include <cstddef>
#include <memory>

// Where the memory of an entry table comes from.
enum class EntryBlockMemory
{
    Heap,        // one heap block (new[]), which ReleaseHeapBlock can hand on
    LargePages,  // a large table in memory the system may back with large pages, else the heap
};

// The block that holds an entry table: `count` ArchiveEntry slots, entries in index order.
// Owns its block and releases it in the destructor; movable, not copyable.
class CEntryBlock
{
public:
    CEntryBlock() = default;
    // May throw std::bad_alloc (std::bad_array_new_length included); nothing is held then.
    explicit CEntryBlock(size_t count, EntryBlockMemory memory = EntryBlockMemory::Heap);
    CEntryBlock(CEntryBlock&& other) noexcept;
    CEntryBlock& operator=(CEntryBlock&& other) noexcept;
    CEntryBlock(const CEntryBlock&) = delete;
    CEntryBlock& operator=(const CEntryBlock&) = delete;
    ~CEntryBlock();

    ArchiveEntry& operator[](size_t i) { return m_pEntries[i]; }
    const ArchiveEntry& operator[](size_t i) const { return m_pEntries[i]; }
    ArchiveEntry* Data() const { return m_pEntries; }
    explicit operator bool() const { return m_pEntries != nullptr; }

    // Hands a heap table's block to the caller and leaves this table empty. Null for a table
    // in large pages, which stays.
    std::unique_ptr<ArchiveEntry[]> ReleaseHeapBlock();

private:
    void Free();

    ArchiveEntry* m_pEntries = nullptr;
    size_t m_nMappedBytes = 0;  // of a table in large pages; 0 for a heap block
};
