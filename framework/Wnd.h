#pragma once

#include "framework/CmdTarget.h"

#include <windows.h>

#include <string>

// A window handle and the operations the program uses on it. A CWnd never destroys its
// window: controls belong to their dialog, and a dialog ends through EndDialog.
class CWnd : public CCmdTarget {
public:
    CWnd() = default;
    ~CWnd() override;

    void Attach(HWND window) { m_hWnd = window; }
    HWND Detach();
    HWND GetSafeHwnd() const { return m_hWnd; }

    BOOL EnableWindow(BOOL enable = TRUE) { return ::EnableWindow(m_hWnd, enable); }
    BOOL IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
    HWND SetFocus() { return ::SetFocus(m_hWnd); }
    BOOL UpdateWindow() { return ::UpdateWindow(m_hWnd); }
    LRESULT Send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const
    {
        return ::SendMessageA(m_hWnd, message, wParam, lParam);
    }
    HWND GetDlgItem(int id) const { return ::GetDlgItem(m_hWnd, id); }

    // The whole window text, however long.
    std::string GetText() const;
    void SetText(const char* text) { ::SetWindowTextA(m_hWnd, text); }

    HWND m_hWnd = nullptr;

protected:
    // Asks for the platform's default processing of the message being handled; it runs
    // once the handler has returned.
    void Default();

    // The message being handled, so that Default() knows what to hand on.
    struct HandledMessage {
        UINT message;
        bool wantsDefault;
    };
    HandledMessage* m_pHandledMessage = nullptr;
};

// The whole text of any window, however long.
std::string GetWindowTextString(HWND window);
