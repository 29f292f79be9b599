#include "cli/TemporaryFileGuard.h"

#include <csignal>

#include <unistd.h>

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGBUS};

// Read by the handler: a pointer store is one instruction, and the string it points at lives
// as long as the guard.
const char* volatile g_pGuardedPath = nullptr;

// Async-signal-safe only: unlink, then the default action of the same signal.
extern "C" void RemoveGuardedFileAndReraise(int signal)
{
    const char* path = g_pGuardedPath;
    if (path)
        ::unlink(path);
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
    ::raise(signal);
}

constexpr size_t kSignalCount = sizeof(kSignals) / sizeof(kSignals[0]);
struct sigaction g_previous[kSignalCount];

}  // namespace

// A signal that was ignored when the program started (nohup, a background job) stays ignored.
CTemporaryFileGuard::CTemporaryFileGuard(const std::string& path) : m_path(path)
{
    g_pGuardedPath = m_path.c_str();
    struct sigaction action = {};
    action.sa_handler = RemoveGuardedFileAndReraise;
    sigemptyset(&action.sa_mask);
    for (const int signal : kSignals)
        sigaddset(&action.sa_mask, signal);
    for (size_t i = 0; i < kSignalCount; ++i) {
        ::sigaction(kSignals[i], nullptr, &g_previous[i]);
        if (g_previous[i].sa_handler != SIG_IGN)
            ::sigaction(kSignals[i], &action, nullptr);
    }
}

CTemporaryFileGuard::~CTemporaryFileGuard()
{
    for (size_t i = 0; i < kSignalCount; ++i)
        ::sigaction(kSignals[i], &g_previous[i], nullptr);
    g_pGuardedPath = nullptr;
}
