#pragma once

#include "framework/CaughtError.h"

#include <windows.h>

// The window procedure of the editor's own windows (the main window, the preview pane and its
// controls), each an object whose pointer is handed to CreateWindowExA: the procedure finds
// the object and calls its OnMessage, and no C++ exception ever crosses into the system's
// code. `Window` befriends RoutedWindowProc<Window> for its m_hWnd and OnMessage.
template <class Window>
LRESULT CALLBACK RoutedWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        auto* created = static_cast<Window*>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams);
        created->m_hWnd = window;
        ::SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(created));
    }
    auto* self = reinterpret_cast<Window*>(::GetWindowLongPtrA(window, GWLP_USERDATA));
    if (self == nullptr)
        return ::DefWindowProcA(window, message, wParam, lParam);
    try {
        return self->OnMessage(message, wParam, lParam);
    } catch (...) {
        AfxReportCaughtError();
        return 0;
    }
}

// Registers `Window`'s class once in the process; true when it is registered.
template <class Window>
bool RegisterRoutedWindowClass(const char* name, UINT style, int cursor, HBRUSH background)
{
    static const bool registered = [&] {
        WNDCLASSEXA windowClass{};
        windowClass.cbSize = sizeof(windowClass);
        windowClass.style = style;
        windowClass.lpfnWndProc = RoutedWindowProc<Window>;
        windowClass.hInstance = ::GetModuleHandleA(nullptr);
        windowClass.hCursor = ::LoadCursorA(nullptr, MAKEINTRESOURCEA(cursor));
        windowClass.hbrBackground = background;
        windowClass.lpszClassName = name;
        return ::RegisterClassExA(&windowClass) != 0;
    }();
    return registered;
}
