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

void InstallHandler(void (*handler)(int))
{
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    for (const int signal : kSignals)
        sigaddset(&action.sa_mask, signal);
    for (const int signal : kSignals)
        ::sigaction(signal, &action, nullptr);
}

}  // namespace

CTemporaryFileGuard::CTemporaryFileGuard(const std::string& path) : m_path(path)
{
    g_pGuardedPath = m_path.c_str();
    InstallHandler(RemoveGuardedFileAndReraise);
}

CTemporaryFileGuard::~CTemporaryFileGuard()
{
    InstallHandler(SIG_DFL);
    g_pGuardedPath = nullptr;
}
