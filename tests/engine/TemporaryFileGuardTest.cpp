// The temporary-file guard shared by operations that write archives side by side: guards
// made and ended on many threads at once, and the fixed number of paths it can hold.
#include "EngineFixture.h"

#include "platform/TemporaryFileGuard.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <csignal>
#endif

namespace {

using Guards = std::vector<std::unique_ptr<CTemporaryFileGuard>>;

// Holds every thread until all have come, so each step starts with the others' done.
class Gate
{
public:
    explicit Gate(int threads) : m_threads(threads) {}

    void ArriveAndWait()
    {
        std::unique_lock<std::mutex> hold(m_lock);
        const int round = m_round;
        if (++m_arrived == m_threads) {
            m_arrived = 0;
            ++m_round;
            m_changed.notify_all();
            return;
        }
        m_changed.wait(hold, [&] { return m_round != round; });
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    const int m_threads;
    int m_arrived = 0;
    int m_round = 0;
};

class EngineTemporaryFileGuard : public EngineTest
{
protected:
    // Paths that never exist: nothing here stops the program, so nothing is ever removed.
    std::string Guarded(int thread, int number) const
    {
        return Path("t" + std::to_string(thread) + "-" + std::to_string(number) + ".tmp");
    }

    // Every slot is free: exactly kMaxGuarded guards can be held, and no more.
    void ExpectEverySlotFree()
    {
        Guards held;
        for (int i = 0; i < CTemporaryFileGuard::kMaxGuarded; ++i) {
            held.emplace_back(new CTemporaryFileGuard(Guarded(0, i)));
            EXPECT_TRUE(held.back()->Guarding()) << "guard " << i;
        }
        CTemporaryFileGuard beyond(Guarded(0, CTemporaryFileGuard::kMaxGuarded));
        EXPECT_FALSE(beyond.Guarding());
    }
};

#ifndef _WIN32
// The stop handlers are set while a guard lives, and the ones before put back after the last.
using SignalHandler = void (*)(int);

SignalHandler TermHandler()
{
    struct sigaction action = {};
    ::sigaction(SIGTERM, nullptr, &action);
    return action.sa_handler;
}
#endif

TEST_F(EngineTemporaryFileGuard, GuardsComeAndGoOnManyThreadsAtOnce)
{
#ifndef _WIN32
    const auto before = TermHandler();
#endif
    constexpr int kThreads = 8;
    constexpr int kRounds = 2000;
    constexpr int kHeld = 4;  // at most 32 live at once: every one finds a slot
    static_assert(kThreads * kHeld <= CTemporaryFileGuard::kMaxGuarded, "more than there are slots");
    std::atomic<int> unguarded{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < kRounds; ++round) {
                Guards held;
                for (int i = 0; i < kHeld; ++i) {
                    held.emplace_back(new CTemporaryFileGuard(Guarded(t, round * kHeld + i)));
                    if (!held.back()->Guarding())
                        ++unguarded;
                }
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(unguarded.load(), 0);
#ifndef _WIN32
    EXPECT_EQ(TermHandler(), before);
#endif
    ExpectEverySlotFree();
}

TEST_F(EngineTemporaryFileGuard, TheFirstGuardsGuardAndTheRestDoNotWhateverTheirThreads)
{
#ifndef _WIN32
    const auto before = TermHandler();
    {
        std::unique_ptr<CTemporaryFileGuard> first(new CTemporaryFileGuard(Guarded(0, 0)));
        CTemporaryFileGuard second(Guarded(0, 1));
        first.reset();
        // A signal that was ignored from the start stays ignored.
        if (before != SIG_IGN) {
            EXPECT_NE(TermHandler(), before) << "no handler while a guard lives";
        }
    }
    EXPECT_EQ(TermHandler(), before);
#endif

    constexpr int kThreads = 8;
    constexpr int kEach = CTemporaryFileGuard::kMaxGuarded / kThreads;
    static_assert(kEach * kThreads == CTemporaryFileGuard::kMaxGuarded, "slots shared unevenly");
    // Many rounds, each started by all threads at once, so that they race for the slots.
    constexpr int kRounds = 200;
    Gate gate(kThreads);
    std::atomic<int> firstGuarding{0}, extraGuarding{0}, againGuarding{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < kRounds; ++round) {
                // Every slot taken at once from all threads, then one more guard on each.
                Guards held;
                gate.ArriveAndWait();
                for (int i = 0; i < kEach; ++i) {
                    held.emplace_back(new CTemporaryFileGuard(Guarded(t, i)));
                    firstGuarding += held.back()->Guarding() ? 1 : 0;
                }
                gate.ArriveAndWait();
                {
                    CTemporaryFileGuard extra(Guarded(t, kEach));
                    extraGuarding += extra.Guarding() ? 1 : 0;
                    gate.ArriveAndWait();
                }
                // A slot given back is found by the next guard.
                held.pop_back();
                gate.ArriveAndWait();
                held.emplace_back(new CTemporaryFileGuard(Guarded(t, kEach + 1)));
                againGuarding += held.back()->Guarding() ? 1 : 0;
                gate.ArriveAndWait();
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(firstGuarding.load(), kRounds * CTemporaryFileGuard::kMaxGuarded);
    EXPECT_EQ(extraGuarding.load(), 0);
    EXPECT_EQ(againGuarding.load(), kRounds * kThreads);
#ifndef _WIN32
    EXPECT_EQ(TermHandler(), before);
#endif
    ExpectEverySlotFree();
}

}  // namespace
