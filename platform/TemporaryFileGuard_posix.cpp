// The stop handlers of the temporary-file guards on Linux: signals.
#include "platform/GuardedFiles.h"

#include <csignal>
#include <cstddef>

#include <unistd.h>

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGBUS};
constexpr size_t kSignalCount = sizeof(kSignals) / sizeof(kSignals[0]);
struct sigaction g_previous[kSignalCount];

// Async-signal-safe only: unlink, then the default action of the same signal.
extern "C" void RemoveGuardedFilesAndReraise(int signal)
{
    platform::guarded_files::RemoveAllNow();
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
    ::raise(signal);
}

}  // namespace

namespace platform {
namespace guarded_files {

void RemoveNow(const char* path)
{
    ::unlink(path);
}

// A signal that was ignored when the program started (nohup, a background job) stays ignored.
void InstallStopHandlers()
{
    struct sigaction action = {};
    action.sa_handler = RemoveGuardedFilesAndReraise;
    sigemptyset(&action.sa_mask);
    for (const int signal : kSignals)
        sigaddset(&action.sa_mask, signal);
    for (size_t i = 0; i < kSignalCount; ++i) {
        ::sigaction(kSignals[i], nullptr, &g_previous[i]);
        if (g_previous[i].sa_handler != SIG_IGN)
            ::sigaction(kSignals[i], &action, nullptr);
    }
}

void RestoreStopHandlers()
{
    for (size_t i = 0; i < kSignalCount; ++i)
        ::sigaction(kSignals[i], &g_previous[i], nullptr);
}

}  // namespace guarded_files
}  // namespace platform
