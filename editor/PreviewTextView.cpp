/*
 * Paints the visible part of a text by hand and turns scroll bar, wheel and key input into
 * positions. Nearly every move goes through ScrollTo, which clamps it, stores the first line and
 * column, refreshes the bars and asks for a repaint; OnPaint then draws from that state through
 * DrawLine. New content or a new size first passes through FitHexLines, which may lay a hex view
 * out again for the width. The line height and character width that SetDpi measures from the font
 * underlie all conversions between pixels and lines or columns.
 */
#include "editor/PreviewTextView.h"

#include "editor/RoutedWindow.h"
#include "preview/HexView.h"

#include <windowsx.h>

#include <algorithm>
#include <cstring>

namespace {

// Plain text takes the user's system colour rather than a fixed one.
COLORREF RoleColour(TextRole role)
{
    switch (role) {
    case TextRole::Section: return RGB(0, 0, 192);
    case TextRole::Key: return RGB(160, 0, 0);
    case TextRole::Value: return RGB(128, 0, 128);
    case TextRole::Comment: return RGB(0, 128, 0);
    case TextRole::Plain: break;
    }
    return ::GetSysColor(COLOR_WINDOWTEXT);
}

const COLORREF kMarkedBackground = RGB(255, 240, 160);

}  // namespace

CPreviewTextView::~CPreviewTextView()
{
    if (m_font != nullptr)
        ::DeleteObject(m_font);
}

bool CPreviewTextView::Create(HWND parent, int id, UINT dpi)
{
    if (!RegisterRoutedWindowClass<CPreviewTextView>(kClassName, CS_DBLCLKS, 32513, nullptr))  // IDC_IBEAM
        return false;
    // The window starts hidden and with no size. The object itself goes along as the creation
    // parameter, and SetDpi below already uses m_hWnd, which is not assigned here.
    if (::CreateWindowExA(WS_EX_CLIENTEDGE, kClassName, "", WS_CHILD | WS_TABSTOP | WS_VSCROLL | WS_HSCROLL, 0, 0,
                          0, 0, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                          ::GetModuleHandleA(nullptr), this) == nullptr)
        return false;
    SetDpi(dpi);
    return true;
}

void CPreviewTextView::SetDpi(UINT dpi)
{
    // A negative height asks for the character height without internal leading. Ten points at 96
    // dpi give 10 * 96 / 72, rounded to 13 pixels.
    HFONT made = ::CreateFontA(-::MulDiv(10, static_cast<int>(dpi), 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                               ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                               FIXED_PITCH | FF_MODERN, "Courier New");
    // The old font is deleted only once a new one exists, so a failure leaves the view with its
    // former font and metrics.
    if (made == nullptr)
        return;
    if (m_font != nullptr)
        ::DeleteObject(m_font);
    m_font = made;
    HDC dc = ::GetDC(m_hWnd);
    HGDIOBJ old = ::SelectObject(dc, m_font);
    TEXTMETRICA metrics{};
    ::GetTextMetricsA(dc, &metrics);
    ::SelectObject(dc, old);
    ::ReleaseDC(m_hWnd, dc);
    // Both measures are divisors in VisibleLines and VisibleColumns, so they are kept at 1 or
    // more.
    m_nCharWidth = std::max<int>(metrics.tmAveCharWidth, 1);
    m_nLineHeight = std::max<int>(metrics.tmHeight, 1);
    UpdateBars();
    ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

void CPreviewTextView::Show(std::shared_ptr<const PreviewContent> content)
{
    m_content = std::move(content);
    // The position and mark belong to the old content. They are reset before FitHexLines, which
    // rescales m_nTop if it changes the layout.
    m_nTop = m_nLeft = 0;
    m_nMarked = -1;
    FitHexLines();
    UpdateBars();
    ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

void CPreviewTextView::FitHexLines()
{
    if (!m_content || m_content->shows != PreviewContent::Shows::Hex || !m_content->hexBytes)
        return;
    const size_t bytesPerLine = HexViewBytesPerLine(static_cast<size_t>(VisibleColumns()));
    const size_t before = m_content->hexBytesPerLine;
    if (bytesPerLine == before)
        return;
    // The content is shared and const, so the new layout is made in a copy and the pointer is then
    // exchanged; other holders keep the layout they had.
    auto laidOut = std::make_shared<PreviewContent>(*m_content);
    LayOutHex(*laidOut, bytesPerLine);
    m_content = std::move(laidOut);
    // The byte at the top stays in sight.
    m_nTop = static_cast<int64_t>(static_cast<uint64_t>(m_nTop) * before / bytesPerLine);
    m_nLeft = 0;
    m_nMarked = -1;
    ::InvalidateRect(m_hWnd, nullptr, FALSE);
}

void CPreviewTextView::MarkLine(uint64_t line)
{
    // Lines count from 1 outside and from 0 here, with -1 for no mark. The mark must be set before
    // ScrollTo, which lets a marked line extend how far down the view may go.
    m_nMarked = line == 0 ? -1 : static_cast<int64_t>(std::min<uint64_t>(line - 1, LineCount()));
    if (m_nMarked >= 0)
        ScrollTo(m_nMarked, 0);
    ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

size_t CPreviewTextView::LineCount() const
{
    return m_content ? m_content->lineStarts.size() : 0;
}

int CPreviewTextView::VisibleLines() const
{
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    // Counts whole lines only, but at least 1 so that paging still moves in a tiny window. A
    // height of 100 pixels with 16-pixel lines gives 6, although OnPaint also draws the part of a
    // seventh.
    return std::max(1, static_cast<int>(client.bottom / m_nLineHeight));
}

int CPreviewTextView::VisibleColumns() const
{
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    return std::max(1, static_cast<int>(client.right / m_nCharWidth));
}

void CPreviewTextView::UpdateBars()
{
    if (m_hWnd == nullptr)
        return;
    const size_t widest = m_content ? m_content->widestLine : 0;
    SCROLLINFO info{};
    info.cbSize = sizeof(info);
    // SIF_DISABLENOSCROLL greys the vertical bar instead of hiding it, so the client width does
    // not depend on the number of lines.
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
    // The range's end is inclusive, so 100 lines give 99. Counts beyond what an int holds are
    // capped first.
    info.nMax = static_cast<int>(std::min<size_t>(LineCount(), 0x7FFFFFFF)) - 1;
    info.nPage = static_cast<UINT>(VisibleLines());
    info.nPos = static_cast<int>(m_nTop);
    ::SetScrollInfo(m_hWnd, SB_VERT, &info, TRUE);
    // Lines that fit need no bar below them at all.
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.nMax = static_cast<int>(std::min<size_t>(widest, 0x7FFFFFFF)) - 1;
    info.nPage = static_cast<UINT>(VisibleColumns());
    info.nPos = static_cast<int>(m_nLeft);
    ::SetScrollInfo(m_hWnd, SB_HORZ, &info, TRUE);
}

void CPreviewTextView::ScrollTo(int64_t top, int64_t left)
{
    const int64_t lastTop = std::max<int64_t>(static_cast<int64_t>(LineCount()) - VisibleLines(), 0);
    // A marked line goes to the top even near the end of the text.
    const int64_t maxTop = m_nMarked >= 0 ? std::max(lastTop, m_nMarked) : lastTop;
    const int64_t widest = m_content ? static_cast<int64_t>(m_content->widestLine) : 0;
    top = std::max<int64_t>(0, std::min(top, maxTop));
    left = std::max<int64_t>(0, std::min<int64_t>(left, std::max<int64_t>(widest - VisibleColumns(), 0)));
    // An unchanged position ends here, without touching the bars or repainting. Callers that
    // changed the page size must therefore call UpdateBars themselves.
    if (top == m_nTop && left == m_nLeft)
        return;
    m_nTop = top;
    m_nLeft = left;
    UpdateBars();
    ::InvalidateRect(m_hWnd, nullptr, FALSE);
}

void CPreviewTextView::OnScroll(int bar, WORD request)
{
    SCROLLINFO info{};
    info.cbSize = sizeof(info);
    // The thumb position is fetched here because the scroll message itself carries only 16 bits of
    // it, too few for long texts.
    info.fMask = SIF_TRACKPOS;
    ::GetScrollInfo(m_hWnd, bar, &info);
    const bool vertical = bar == SB_VERT;
    const int64_t now = vertical ? m_nTop : m_nLeft;
    const int64_t page = vertical ? VisibleLines() : VisibleColumns();
    int64_t to = now;
    // The horizontal requests share the values of these vertical names, so one switch serves both
    // bars. Targets may lie out of range, since ScrollTo clamps them.
    switch (request) {
    case SB_LINEUP: to = now - 1; break;
    case SB_LINEDOWN: to = now + 1; break;
    case SB_PAGEUP: to = now - page; break;
    case SB_PAGEDOWN: to = now + page; break;
    case SB_TOP: to = 0; break;
    case SB_BOTTOM: to = INT32_MAX; break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: to = info.nTrackPos; break;
    default: return;
    }
    if (vertical)
        ScrollTo(to, m_nLeft);
    else
        ScrollTo(m_nTop, to);
}

void CPreviewTextView::DrawLine(HDC dc, size_t line, int y, const RECT& client)
{
    const std::string& text = m_content->text;
    const size_t start = m_content->lineStarts[line];
    size_t end = line + 1 < m_content->lineStarts.size() ? m_content->lineStarts[line + 1] : text.size();
    // The line break belongs to the line's range but must not be drawn as characters.
    while (end > start && (text[end - 1] == '\n' || text[end - 1] == '\r'))
        --end;
    const COLORREF background = static_cast<int64_t>(line) == m_nMarked ? kMarkedBackground : ::GetSysColor(COLOR_WINDOW);
    const RECT row{client.left, y, client.right, y + m_nLineHeight};
    ::SetBkColor(dc, background);
    ::ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &row, nullptr, 0, nullptr);

    // The first span that ends after the line starts.
    const std::vector<TextSpan>& spans = m_content->spans;
    // The binary search relies on the spans being in order and not overlapping. It avoids walking
    // all spans before this line for every line drawn.
    auto span = std::lower_bound(spans.begin(), spans.end(), start,
                                 [](const TextSpan& s, size_t at) { return s.start + s.length <= at; });
    // One column beyond the whole ones is included, so a character cut by the right edge is still
    // drawn.
    const int64_t firstColumn = m_nLeft, lastColumn = m_nLeft + VisibleColumns() + 1;
    std::string run;
    int64_t runColumn = 0;
    TextRole runRole = TextRole::Plain;
    // Draws the characters gathered so far with one call. Neighbours of the same role share a run,
    // which the fixed pitch keeps on the column grid.
    const auto flush = [&] {
        if (run.empty())
            return;
        ::SetTextColor(dc, RoleColour(runRole));
        ::ExtTextOutA(dc, static_cast<int>((runColumn - m_nLeft) * m_nCharWidth), y, 0, nullptr, run.data(),
                      static_cast<UINT>(run.size()), nullptr);
        run.clear();
    };
    int64_t column = 0;
    // Starts at the line's first character even when scrolled right, because a tab's width depends
    // on the columns before it.
    for (size_t i = start; i < end && column < lastColumn; ++i) {
        while (span != spans.end() && span->start + span->length <= i)
            ++span;
        const TextRole role = span != spans.end() && span->start <= i ? span->role : TextRole::Plain;
        const char c = text[i];
        const int64_t width = c == '\t' ? static_cast<int64_t>(kPreviewTabColumns - column % kPreviewTabColumns) : 1;
        if (column + width > firstColumn) {
            if (role != runRole || run.empty()) {
                flush();
                runRole = role;
                runColumn = std::max(column, firstColumn);
            }
            // Only the visible part of a tab becomes blanks: one at column 3 that is 5 wide, with
            // m_nLeft at 5, adds 3 + 5 - 5 = 3.
            if (c == '\t')
                run.append(static_cast<size_t>(column + width - std::max(column, firstColumn)), ' ');
            else
                run.push_back(c);
        }
        column += width;
    }
    flush();
}

void CPreviewTextView::OnPaint()
{
    PAINTSTRUCT paint;
    HDC dc = ::BeginPaint(m_hWnd, &paint);
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    HGDIOBJ oldFont = ::SelectObject(dc, m_font);
    int y = 0;
    if (m_content) {
        const size_t lines = LineCount();
        // Lines outside the update rectangle are skipped, but y still advances, so the fill below
        // starts after the last line.
        for (size_t line = static_cast<size_t>(m_nTop); line < lines && y < client.bottom; ++line, y += m_nLineHeight)
            if (y + m_nLineHeight > paint.rcPaint.top && y < paint.rcPaint.bottom)
                DrawLine(dc, line, y, client);
    }
    RECT rest{client.left, y, client.right, client.bottom};
    ::SetBkColor(dc, ::GetSysColor(COLOR_WINDOW));
    ::ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &rest, nullptr, 0, nullptr);
    // DrawFocusRect inverts pixels, so it comes last, over freshly painted ones; drawing it twice
    // on the same pixels would erase it.
    if (::GetFocus() == m_hWnd)
        ::DrawFocusRect(dc, &client);
    ::SelectObject(dc, oldFont);
    ::EndPaint(m_hWnd, &paint);
}

LRESULT CPreviewTextView::OnMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT:
        OnPaint();
        return 0;
    case WM_ERASEBKGND:
        // Claims the background as erased, since OnPaint fills the rows and the rest itself;
        // erasing first would flicker.
        return 1;
    case WM_SIZE:
        FitHexLines();
        // A larger window can leave the old position too far down or right, so it is clamped
        // again. UpdateBars follows because the page size changes even when the position does not.
        ScrollTo(m_nTop, m_nLeft);
        UpdateBars();
        return 0;
    case WM_VSCROLL:
        OnScroll(SB_VERT, LOWORD(wParam));
        return 0;
    case WM_HSCROLL:
        OnScroll(SB_HORZ, LOWORD(wParam));
        return 0;
    case WM_MOUSEWHEEL: {
        // Fine wheels send less than WHEEL_DELTA (120) at a time. Three turns of 40 add up to 120
        // and scroll 3 lines; a turn of -180 scrolls 3 down and keeps -60.
        m_nWheel += GET_WHEEL_DELTA_WPARAM(wParam);
        const int lines = m_nWheel / WHEEL_DELTA * 3;
        m_nWheel %= WHEEL_DELTA;
        ScrollTo(m_nTop - lines, m_nLeft);
        return 0;
    }
    case WM_LBUTTONDOWN:
        ::SetFocus(m_hWnd);
        return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        ::InvalidateRect(m_hWnd, nullptr, FALSE);
        return 0;
    case WM_GETDLGCODE:
        // Without this a dialog would use the arrow keys to move the focus.
        return DLGC_WANTARROWS;
    case WM_KEYDOWN: {
        const bool control = ::GetKeyState(VK_CONTROL) < 0;
        switch (wParam) {
        case VK_UP: ScrollTo(m_nTop - 1, m_nLeft); return 0;
        case VK_DOWN: ScrollTo(m_nTop + 1, m_nLeft); return 0;
        case VK_PRIOR: ScrollTo(m_nTop - VisibleLines(), m_nLeft); return 0;
        case VK_NEXT: ScrollTo(m_nTop + VisibleLines(), m_nLeft); return 0;
        case VK_LEFT: ScrollTo(m_nTop, m_nLeft - 1); return 0;
        case VK_RIGHT: ScrollTo(m_nTop, m_nLeft + 1); return 0;
        case VK_HOME: ScrollTo(control ? 0 : m_nTop, 0); return 0;
        case VK_END: ScrollTo(control ? INT32_MAX : m_nTop, control ? 0 : INT32_MAX); return 0;
        }
        break;
    }
    case WM_GETTEXTLENGTH:
        return m_content ? static_cast<LRESULT>(m_content->text.size()) : 0;
    case WM_GETTEXT: {
        if (wParam == 0 || lParam == 0)
            return 0;
        const std::string empty;
        const std::string& text = m_content ? m_content->text : empty;
        // The buffer size counts the terminating null: a size of 5 for a text of 10 copies 4
        // characters and returns 4. The check for zero above keeps the subtraction from wrapping.
        const size_t copied = std::min(text.size(), static_cast<size_t>(wParam) - 1);
        std::memcpy(reinterpret_cast<char*>(lParam), text.data(), copied);
        reinterpret_cast<char*>(lParam)[copied] = '\0';
        return static_cast<LRESULT>(copied);
    }
    case WM_SETTEXT:
        return FALSE;  // read-only: the pane gives it its text
    case EM_GETFIRSTVISIBLELINE:
        return static_cast<LRESULT>(m_nTop);
    }
    return ::DefWindowProcA(m_hWnd, message, wParam, lParam);
}
