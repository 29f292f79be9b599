#include "platform/DeferredStop.h"

#include <windows.h>

#include <atomic>
#include <mutex>

namespace platform {

namespace {

std::mutex g_lock;
int g_living = 0;
std::atomic<bool> g_noted{false};

// Runs on a thread of its own; TRUE keeps the default handler from ending the process now.
BOOL WINAPI NoteStop(DWORD)
{
    g_noted = true;
    return TRUE;
}

}  // namespace

CDeferredStop::CDeferredStop()
{
    std::lock_guard<std::mutex> hold(g_lock);
    if (g_living++ > 0)
        return;
    g_noted = false;
    ::SetConsoleCtrlHandler(NoteStop, TRUE);
}

CDeferredStop::~CDeferredStop()
{
    std::lock_guard<std::mutex> hold(g_lock);
    if (--g_living > 0)
        return;
    ::SetConsoleCtrlHandler(NoteStop, FALSE);
    if (g_noted)
        ::ExitProcess(static_cast<UINT>(CONTROL_C_EXIT));
}

bool CDeferredStop::Requested()
{
    return g_noted;
}

}  // namespace platform
