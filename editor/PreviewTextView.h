#pragma once

#include "editor/PreviewContent.h"

#include <windows.h>

#include <memory>

// The pane's view of a text or a hex view: a read-only control that draws only the lines in
// sight, in a fixed-pitch font, the INI roles in their colours, so an entry of megabytes shows
// at once. A hex view's lines hold as many bytes as fit its width. Scrolls with its bars, the
// wheel and the keys; answers WM_GETTEXT with the whole text and EM_GETFIRSTVISIBLELINE with
// its top line.
class CPreviewTextView
{
public:
    static constexpr const char* kClassName = "TarnquilPreviewText";

    CPreviewTextView() = default;
    ~CPreviewTextView();
    CPreviewTextView(const CPreviewTextView&) = delete;
    CPreviewTextView& operator=(const CPreviewTextView&) = delete;

    bool Create(HWND parent, int id, UINT dpi);
    HWND Handle() const { return m_hWnd; }
    void SetDpi(UINT dpi);

    // Shows the text of `content` from its first line; null shows nothing.
    void Show(std::shared_ptr<const PreviewContent> content);
    // Puts line `line` (from 1) at the top and marks it; 0 marks none.
    void MarkLine(uint64_t line);

private:
    template <class Window>
    friend LRESULT CALLBACK RoutedWindowProc(HWND, UINT, WPARAM, LPARAM);
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void OnPaint();
    void DrawLine(HDC dc, size_t line, int y, const RECT& client);
    void ScrollTo(int64_t top, int64_t left);
    void UpdateBars();
    void FitHexLines();
    int VisibleLines() const;
    int VisibleColumns() const;
    size_t LineCount() const;
    void OnScroll(int bar, WORD request);

    HWND m_hWnd = nullptr;
    HFONT m_font = nullptr;  // owned
    int m_nCharWidth = 8, m_nLineHeight = 16;
    std::shared_ptr<const PreviewContent> m_content;
    int64_t m_nTop = 0;   // the first line in sight
    int64_t m_nLeft = 0;  // the first column in sight
    int64_t m_nMarked = -1;
    int m_nWheel = 0;     // wheel turns not yet a line
};
