#include "platform/DeferredStop.h"

#include <csignal>
#include <cstddef>
#include <mutex>

namespace platform {

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr size_t kSignalCount = sizeof(kSignals) / sizeof(kSignals[0]);

std::mutex g_lock;
int g_living = 0;
struct sigaction g_previous[kSignalCount];
volatile std::sig_atomic_t g_noted = 0;  // the first signal held back, or 0

extern "C" void NoteStop(int signal)
{
    if (g_noted == 0)
        g_noted = signal;
}

}  // namespace

// A signal ignored when the program started (nohup, a background job) stays ignored.
CDeferredStop::CDeferredStop()
{
    std::lock_guard<std::mutex> hold(g_lock);
    if (g_living++ > 0)
        return;
    g_noted = 0;
    struct sigaction action = {};
    action.sa_handler = NoteStop;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < kSignalCount; ++i) {
        ::sigaction(kSignals[i], nullptr, &g_previous[i]);
        if (g_previous[i].sa_handler != SIG_IGN)
            ::sigaction(kSignals[i], &action, nullptr);
    }
}

CDeferredStop::~CDeferredStop()
{
    std::lock_guard<std::mutex> hold(g_lock);
    if (--g_living > 0)
        return;
    for (size_t i = 0; i < kSignalCount; ++i)
        ::sigaction(kSignals[i], &g_previous[i], nullptr);
    if (g_noted != 0)
        ::raise(g_noted);
}

bool CDeferredStop::Requested()
{
    return g_noted != 0;
}

}  // namespace platform
