#include "platform/TemporaryFileGuard.h"

#include "platform/GuardedFiles.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <new>

namespace {

// A slot's life: Free -> Claimed (its owner writes the path) -> Armed -> Claimed (its owner
// takes the path back) -> Free. A stop handler moves Armed to Removing and only then reads the
// path, so a path is never freed while a handler uses it; a slot left Removing is never reused,
// since the process is ending.
enum SlotState : int { kFree, kClaimed, kArmed, kRemoving };

struct Slot
{
    std::atomic<int> state{kFree};
    char* path = nullptr;
};

Slot g_slots[CTemporaryFileGuard::kMaxGuarded];

// Counts the living guards, so the handlers are set once and put back once.
std::mutex g_lock;
int g_nGuards = 0;

static_assert(std::atomic<int>::is_always_lock_free, "a stop handler may only use lock-free atomics");

}  // namespace

namespace platform {
namespace guarded_files {

void RemoveAllNow()
{
    for (Slot& slot : g_slots) {
        int armed = kArmed;
        if (slot.state.compare_exchange_strong(armed, kRemoving, std::memory_order_acquire))
            RemoveNow(slot.path);
    }
}

}  // namespace guarded_files
}  // namespace platform

CTemporaryFileGuard::CTemporaryFileGuard(const std::string& path)
{
    for (int i = 0; i < kMaxGuarded; ++i) {
        int free = kFree;
        if (!g_slots[i].state.compare_exchange_strong(free, kClaimed, std::memory_order_acquire))
            continue;
        char* copy = new (std::nothrow) char[path.size() + 1];
        if (!copy) {
            g_slots[i].state.store(kFree, std::memory_order_release);
            return;
        }
        std::memcpy(copy, path.c_str(), path.size() + 1);
        g_slots[i].path = copy;
        {
            const std::lock_guard<std::mutex> hold(g_lock);
            if (g_nGuards++ == 0)
                platform::guarded_files::InstallStopHandlers();
        }
        g_slots[i].state.store(kArmed, std::memory_order_release);
        m_nSlot = i;
        return;
    }
}

CTemporaryFileGuard::~CTemporaryFileGuard()
{
    if (m_nSlot < 0)
        return;
    Slot& slot = g_slots[m_nSlot];
    int armed = kArmed;
    if (!slot.state.compare_exchange_strong(armed, kClaimed, std::memory_order_acquire))
        return;  // a stop handler has the path: the process is ending
    delete[] slot.path;
    slot.path = nullptr;
    slot.state.store(kFree, std::memory_order_release);
    const std::lock_guard<std::mutex> hold(g_lock);
    if (--g_nGuards == 0)
        platform::guarded_files::RestoreStopHandlers();
}
