/*
 * Replaces the global array new and delete with malloc and free, and counts calls while a flag is
 * on. The flag and the counter are shared by the whole program, so CountArrayAllocations objects
 * must not overlap.
 */
#include "ArrayAllocationCounter.h"

#include <cstdlib>
#include <new>

namespace {

bool g_counting = false;
int g_calls = 0;

void* AllocateArray(std::size_t size) noexcept
{
    if (g_counting)
        ++g_calls;
    // malloc(0) may return null, which operator new[] would take for a failure.
    return std::malloc(size ? size : 1);
}

}  // namespace

CountArrayAllocations::CountArrayAllocations()
{
    g_calls = 0;
    g_counting = true;
}

CountArrayAllocations::~CountArrayAllocations()
{
    g_counting = false;
}

int CountArrayAllocations::Calls() const
{
    return g_calls;
}

void* operator new[](std::size_t size)
{
    if (void* block = AllocateArray(size))
        return block;
    throw std::bad_alloc();
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return AllocateArray(size);
}

void operator delete[](void* block) noexcept
{
    std::free(block);
}

void operator delete[](void* block, std::size_t) noexcept
{
    std::free(block);
}

void operator delete[](void* block, const std::nothrow_t&) noexcept
{
    std::free(block);
}
