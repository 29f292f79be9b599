// The entry table's ownership: heap tables can be handed on as the plain block the window
// program keeps; large tables in large pages cannot, and go when the table does.
#include "archive/EntryBlock.h"

#include "ArrayAllocationCounter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

namespace {

constexpr size_t kLargeCount = 200000;  // 3 MiB of entries on 64-bit systems, 2.3 MiB on 32-bit

// Writes a pattern into every slot and reads it back, so that a block too small for its count
// shows up (under AddressSanitizer at once).
void FillAndCheck(CEntryBlock& table, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        table[i] = ArchiveEntry{static_cast<uint32_t>(i), static_cast<uint32_t>(~i), nullptr};
    for (size_t i = 0; i < count; ++i) {
        ASSERT_EQ(table[i].offset, static_cast<uint32_t>(i));
        ASSERT_EQ(table[i].size, static_cast<uint32_t>(~i));
    }
}

TEST(EntryBlock, EveryKindHoldsItsCountAndMovesWhole)
{
    struct Case
    {
        const char* what;
        size_t count;
        EntryBlockMemory memory;
    };
    const Case cases[] = {
        {"small heap table", 3, EntryBlockMemory::Heap},
        {"large heap table", kLargeCount, EntryBlockMemory::Heap},
        {"small table asked for large pages", 3, EntryBlockMemory::LargePages},
        {"large table in large pages", kLargeCount, EntryBlockMemory::LargePages},
        {"large table, one entry past whole pages", (size_t(2) << 20) / sizeof(ArchiveEntry) + 1,
         EntryBlockMemory::LargePages},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CEntryBlock table(c.count, c.memory);
        ASSERT_TRUE(table);
        FillAndCheck(table, c.count);
        ArchiveEntry* const block = table.Data();

        CEntryBlock moved(std::move(table));
        EXPECT_FALSE(table);
        EXPECT_EQ(moved.Data(), block);
        CEntryBlock assigned(1);
        assigned = std::move(moved);  // frees the one-entry table
        EXPECT_EQ(assigned.Data(), block);
        EXPECT_EQ(assigned[c.count - 1].offset, static_cast<uint32_t>(c.count - 1));
    }
}

TEST(EntryBlock, HeapTablesAreOneArrayThatCanBeHandedOn)
{
    CountArrayAllocations allocations;
    CEntryBlock table(kLargeCount, EntryBlockMemory::Heap);
    EXPECT_EQ(allocations.Calls(), 1);
    ArchiveEntry* const block = table.Data();
    std::unique_ptr<ArchiveEntry[]> handed = table.ReleaseHeapBlock();
    EXPECT_EQ(handed.get(), block);
    EXPECT_FALSE(table);
}

TEST(EntryBlock, TablesInLargePagesStayWithTheirOwner)
{
    CEntryBlock table(kLargeCount, EntryBlockMemory::LargePages);
    ArchiveEntry* const block = table.Data();
#ifdef __linux__
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % (uintptr_t(2) << 20), 0u)
        << "a large table starts on a large page";
    EXPECT_EQ(table.ReleaseHeapBlock(), nullptr);
    EXPECT_EQ(table.Data(), block);
#else
    EXPECT_EQ(table.ReleaseHeapBlock().get(), block);  // large pages are a Linux matter
#endif
}

}  // namespace
