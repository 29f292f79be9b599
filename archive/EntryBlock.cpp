#include "archive/EntryBlock.h"

#include <new>
#include <utility>

#ifdef __linux__
#include <sys/mman.h>

#include <cstdint>
#endif

namespace {

#ifdef __linux__
constexpr size_t kLargePage = size_t(2) << 20;
// Smaller tables stay on the heap: the first touch of each of a table's 4 KiB pages costs more
// than filling it (on a virtual machine, a 100,000-entry table's 400 pages took longer than
// reading the index), but below half a large page the block would mostly be waste.
constexpr size_t kLeastLargeTable = kLargePage / 2;

// Anonymous memory of whole large pages, aligned to one, advised to be backed by them. Null
// when it cannot be had, for the heap to try.
void* MapLargePages(size_t bytes, size_t& mapped)
{
    mapped = (bytes + kLargePage - 1) & ~(kLargePage - 1);
    void* const raw = ::mmap(nullptr, mapped + kLargePage, PROT_READ | PROT_WRITE,
                             MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        return nullptr;
    const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t aligned = (start + kLargePage - 1) & ~(uintptr_t(kLargePage) - 1);
    if (aligned > start)
        ::munmap(raw, aligned - start);
    if (start + kLargePage > aligned)
        ::munmap(reinterpret_cast<void*>(aligned + mapped), start + kLargePage - aligned);
    void* const block = reinterpret_cast<void*>(aligned);
    ::madvise(block, mapped, MADV_HUGEPAGE);  // a wish: without it the pages are ordinary
    return block;
}
#endif

}  // namespace

CEntryBlock::CEntryBlock(size_t count, EntryBlockMemory memory)
{
#ifdef __linux__
    if (memory == EntryBlockMemory::LargePages && count <= SIZE_MAX / sizeof(ArchiveEntry) &&
        count * sizeof(ArchiveEntry) >= kLeastLargeTable) {
        size_t mapped = 0;
        if (void* const block = MapLargePages(count * sizeof(ArchiveEntry), mapped)) {
            m_pEntries = static_cast<ArchiveEntry*>(block);  // zero-filled, every slot written later
            m_nMappedBytes = mapped;
            return;
        }
    }
#else
    (void)memory;
#endif
    // Default-initialised on purpose: every slot is written before it is handed out.
    m_pEntries = new ArchiveEntry[count];
}

CEntryBlock::CEntryBlock(CEntryBlock&& other) noexcept
    : m_pEntries(std::exchange(other.m_pEntries, nullptr)),
      m_nMappedBytes(std::exchange(other.m_nMappedBytes, 0))
{
}

CEntryBlock& CEntryBlock::operator=(CEntryBlock&& other) noexcept
{
    if (this != &other) {
        Free();
        m_pEntries = std::exchange(other.m_pEntries, nullptr);
        m_nMappedBytes = std::exchange(other.m_nMappedBytes, 0);
    }
    return *this;
}

CEntryBlock::~CEntryBlock()
{
    Free();
}

std::unique_ptr<ArchiveEntry[]> CEntryBlock::ReleaseHeapBlock()
{
    if (m_nMappedBytes != 0)
        return nullptr;
    return std::unique_ptr<ArchiveEntry[]>(std::exchange(m_pEntries, nullptr));
}

void CEntryBlock::Free()
{
#ifdef __linux__
    if (m_nMappedBytes != 0) {
        ::munmap(m_pEntries, m_nMappedBytes);
        m_pEntries = nullptr;
        m_nMappedBytes = 0;
        return;
    }
#endif
    delete[] m_pEntries;
    m_pEntries = nullptr;
}
