#include "framework/Wnd.h"

#include <vector>

CWnd::~CWnd() = default;

HWND CWnd::Detach()
{
    HWND window = m_hWnd;
    m_hWnd = nullptr;
    return window;
}

std::string CWnd::GetText() const
{
    return GetWindowTextString(m_hWnd);
}

void CWnd::Default()
{
    if (m_pHandledMessage != nullptr)
        m_pHandledMessage->wantsDefault = true;
}

std::string GetWindowTextString(HWND window)
{
    int length = ::GetWindowTextLengthA(window);
    if (length <= 0)
        return std::string();
    // The length can be an overestimate for multibyte text; the copy says what was written.
    std::vector<char> buffer(static_cast<size_t>(length) + 1);
    int copied = ::GetWindowTextA(window, buffer.data(), length + 1);
    return std::string(buffer.data(), copied > 0 ? static_cast<size_t>(copied) : 0);
}
