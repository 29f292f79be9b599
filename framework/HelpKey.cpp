#include "framework/HelpKey.h"

#include "framework/AppContext.h"

namespace {

HHOOK g_hook = nullptr;
int g_users = 0;

bool IsKeyDown(int key)
{
    return ::GetKeyState(key) < 0;
}

// The dialog manager's modal loop calls the message filter (MSGF_DIALOGBOX) for every
// message before it handles it.
LRESULT CALLBACK FilterHelpKey(int code, WPARAM wParam, LPARAM lParam)
{
    MSG* msg = reinterpret_cast<MSG*>(lParam);
    if (code == MSGF_DIALOGBOX && msg->message == WM_KEYDOWN && msg->wParam == VK_F1 &&
        !IsKeyDown(VK_SHIFT) && !IsKeyDown(VK_CONTROL) && !IsKeyDown(VK_MENU)) {
        HWND target = AfxGetMainWindowHandle();
        if (target == nullptr)
            target = ::GetAncestor(msg->hwnd, GA_ROOT);
        ::SendMessageA(target, WM_COMMAND, ID_HELP, 0);
        return TRUE;
    }
    return ::CallNextHookEx(g_hook, code, wParam, lParam);
}

}  // namespace

CHelpKeyFilter::CHelpKeyFilter()
{
    if (g_users++ == 0)
        g_hook = ::SetWindowsHookExA(WH_MSGFILTER, FilterHelpKey, nullptr, ::GetCurrentThreadId());
}

CHelpKeyFilter::~CHelpKeyFilter()
{
    if (--g_users == 0 && g_hook != nullptr) {
        ::UnhookWindowsHookEx(g_hook);
        g_hook = nullptr;
    }
}
