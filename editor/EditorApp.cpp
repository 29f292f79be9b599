#include "editor/EditorApp.h"

#include "editor/MainWindow.h"
#include "framework/AppContext.h"

#include <commctrl.h>
#include <shellapi.h>

#include <cstdlib>
#include <memory>

namespace {

std::unique_ptr<CMainWindow> g_window;

// Windows 10's per-monitor awareness where there is one, the system DPI elsewhere.
void BecomeDpiAware()
{
    HMODULE user = ::GetModuleHandleA("user32.dll");
    using SetContextFn = BOOL(WINAPI*)(HANDLE);
    const auto setContext = reinterpret_cast<SetContextFn>(
        reinterpret_cast<void*>(::GetProcAddress(user, "SetProcessDpiAwarenessContext")));
    // DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2
    if (setContext != nullptr && setContext(reinterpret_cast<HANDLE>(static_cast<INT_PTR>(-4))))
        return;
    using SetAwareFn = BOOL(WINAPI*)();
    const auto setAware = reinterpret_cast<SetAwareFn>(
        reinterpret_cast<void*>(::GetProcAddress(user, "SetProcessDPIAware")));
    if (setAware != nullptr)
        setAware();
}

}  // namespace

// The one application object.
CEditorApp theApp;

CEditorApp::CEditorApp() : CWinApp("Tarnquil Editor") {}

BOOL CEditorApp::InitInstance()
{
    BecomeDpiAware();
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_LISTVIEW_CLASSES | ICC_TREEVIEW_CLASSES |
                                                        ICC_BAR_CLASSES | ICC_PROGRESS_CLASS};
    ::InitCommonControlsEx(&controls);
    ::OleInitialize(nullptr);

    g_window = std::make_unique<CMainWindow>();
    if (!g_window->Create(SW_SHOWDEFAULT))
        return FALSE;
    AfxSetMainWindowHandle(g_window->m_hWnd);
    // "Open with" and a drop on the program's icon name the archive as the first argument.
    if (__argc > 1 && __argv[1] != nullptr && __argv[1][0] != '\0')
        g_window->OpenFromCommandLine(__argv[1]);
    return TRUE;
}

int CEditorApp::Run()
{
    MSG msg;
    while (::GetMessageA(&msg, nullptr, 0, 0) > 0) {
        if (g_window && g_window->PreTranslate(msg))
            continue;
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
    }
    AfxSetMainWindowHandle(nullptr);
    g_window.reset();
    ::OleUninitialize();
    return ExitInstance();
}
