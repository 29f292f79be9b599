#include "framework/HelpKey.h"

#include "framework/AppContext.h"
#include "framework/WinApp.h"

#include <windows.h>

namespace {

HHOOK g_hook = nullptr;
int g_users = 0;

bool IsKeyDown(int key)
{
    return ::GetKeyState(key) < 0;
}

// Watches every message the thread takes from its queue. The dialog manager's modal loop
// would also offer keys to a message filter, but not every platform calls it (Wine does not);
// a message taken from the queue is seen everywhere, posted keys included.
LRESULT CALLBACK WatchForHelpKey(int code, WPARAM removal, LPARAM lParam)
{
    MSG* msg = reinterpret_cast<MSG*>(lParam);
    if (code == HC_ACTION && removal == PM_REMOVE && msg->message == WM_KEYDOWN &&
        msg->wParam == VK_F1 && !IsKeyDown(VK_SHIFT) && !IsKeyDown(VK_CONTROL) &&
        !IsKeyDown(VK_MENU)) {
        HWND target = AfxGetMainWindowHandle();
        if (target == nullptr)
            target = ::GetAncestor(msg->hwnd, GA_ROOT);
        msg->message = WM_NULL;
        // Posted, so the command runs from the modal loop rather than inside this hook.
        ::PostMessageA(target, WM_COMMAND, ID_HELP, 0);
    }
    return ::CallNextHookEx(g_hook, code, removal, lParam);
}

}  // namespace

CHelpKeyFilter::CHelpKeyFilter()
{
    if (g_users++ == 0)
        g_hook = ::SetWindowsHookExA(WH_GETMESSAGE, WatchForHelpKey, nullptr, ::GetCurrentThreadId());
}

CHelpKeyFilter::~CHelpKeyFilter()
{
    if (--g_users == 0 && g_hook != nullptr) {
        ::UnhookWindowsHookEx(g_hook);
        g_hook = nullptr;
    }
}
