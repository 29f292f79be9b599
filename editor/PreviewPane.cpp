/*
 * Runs the pane around one current request. Preview hands it to the worker and sets m_bWaiting;
 * WM_PREVIEW_READY collects the result on the window's thread, and Display swaps it in, stops the
 * sound, shows the controls it needs and lays them out. ShowNote goes through Display too, after
 * abandoning the request. A timer puts up a reading notice when the result is slow. Create must
 * have succeeded before Preview, ShowNote or the archive holds are used, since they call the
 * worker it makes without checking for it.
 */
#include "editor/PreviewPane.h"

#include "editor/Resource.h"
#include "editor/RoutedWindow.h"

#include <mmsystem.h>
#include <windowsx.h>

#include <algorithm>

namespace {

constexpr UINT_PTR kSlowTimer = 1;  // a preview still not made after this long says so
constexpr UINT kSlowMs = 250;

}  // namespace

CPreviewPane::~CPreviewPane()
{
    // The system reads a playing sound straight from the buffer m_playing holds, so playback has
    // to end before the members are destroyed.
    StopSound();
    m_worker.reset();
}

bool CPreviewPane::Create(HWND parent, int id, HFONT font, UINT dpi, std::function<void(int)> onDrag)
{
    if (!RegisterRoutedWindowClass<CPreviewPane>(kClassName, 0, 32512, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1)))
        return false;
    m_onDrag = std::move(onDrag);
    m_dpi = dpi;
    HINSTANCE instance = ::GetModuleHandleA(nullptr);
    m_hWnd = ::CreateWindowExA(WS_EX_CONTROLPARENT, kClassName, "", WS_CHILD | WS_CLIPCHILDREN, 0, 0, 0, 0, parent,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, this);
    if (m_hWnd == nullptr)
        return false;
    const auto child = [&](const char* className, const char* text, DWORD style, int childId) {
        return ::CreateWindowExA(0, className, text, WS_CHILD | style, 0, 0, 0, 0, m_hWnd,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(childId)), instance, nullptr);
    };
    m_info = child("STATIC", "", WS_VISIBLE | SS_LEFT | SS_NOPREFIX, IDC_PREVIEW_INFO);
    m_play = child("BUTTON", "&Play", WS_TABSTOP | BS_PUSHBUTTON, IDC_PREVIEW_PLAY);
    m_stop = child("BUTTON", "S&top", WS_TABSTOP | BS_PUSHBUTTON, IDC_PREVIEW_STOP);
    m_soundNote = child("STATIC", "", SS_LEFT | SS_NOPREFIX, IDC_PREVIEW_SOUND);
    m_text.Create(m_hWnd, IDC_PREVIEW_TEXT, dpi);
    m_picture.Create(m_hWnd, IDC_PREVIEW_PICTURE);
    // The worker is given the window's handle, so the window must exist first. SetFont comes last
    // because it sends to the child controls and lays them out.
    m_worker = std::make_unique<CPreviewWorker>(m_hWnd);
    SetFont(font, dpi);
    return true;
}

void CPreviewPane::SetFont(HFONT font, UINT dpi)
{
    m_dpi = dpi;
    for (HWND control : {m_info, m_play, m_stop, m_soundNote})
        ::SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    HDC dc = ::GetDC(m_hWnd);
    HGDIOBJ old = ::SelectObject(dc, font);
    TEXTMETRICA metrics{};
    ::GetTextMetricsA(dc, &metrics);
    ::SelectObject(dc, old);
    ::ReleaseDC(m_hWnd, dc);
    // The metrics start zeroed, so if they cannot be read the height is 8 and the rows keep some
    // room.
    m_nLineHeight = std::max<int>(metrics.tmHeight, 8);
    m_text.SetDpi(dpi);
    Layout();
}

int CPreviewPane::SplitterWidth() const
{
    return ::MulDiv(6, static_cast<int>(m_dpi), 96);
}

void CPreviewPane::Preview(const PreviewRequest& request, uint64_t line)
{
    if (m_bHasRequest && request.SameBytes(m_request)) {
        if (line == 0)
            return;
        if (m_bWaiting)
            m_nLine = line;
        else
            m_text.MarkLine(line);
        return;
    }
    m_request = request;
    m_bHasRequest = true;
    m_bWaiting = true;
    m_nLine = line;
    m_worker->Request(request);
    // While archive reads are held, a note says so at once. m_bWaiting stays true under it, so the
    // request still counts as unanswered. Otherwise the old content stays up for the time being,
    // and a quick result replaces it without a reading notice in between.
    if (request.fromArchive && m_worker->ArchiveReadsHeld())
        Display(std::make_unique<PreviewContent>(MakePreviewNote("The preview waits for the save to end.")));
    else
        ::SetTimer(m_hWnd, kSlowTimer, kSlowMs, nullptr);
}

void CPreviewPane::ShowNote(const std::string& text)
{
    if (!m_bHasRequest && m_content && m_content->shows == PreviewContent::Shows::Note && m_content->headline == text)
        return;  // as shown already: no repaint for each keystroke in the filter
    // The request is dropped before Display runs: Display puts the entry's name above the headline
    // while m_bHasRequest is set, and a note belongs to no entry.
    m_worker->Abandon();
    m_bHasRequest = false;
    m_bWaiting = false;
    m_nLine = 0;
    Display(std::make_unique<PreviewContent>(MakePreviewNote(text)));
}

void CPreviewPane::HoldArchiveReads()
{
    m_worker->HoldArchiveReads();
}

void CPreviewPane::ReleaseArchiveReads()
{
    m_worker->ReleaseArchiveReads();
}

std::vector<HWND> CPreviewPane::TabStops() const
{
    std::vector<HWND> stops;
    if (!::IsWindowVisible(m_hWnd))
        return stops;
    // The order of this list is the Tab order. Visibility and enabling are both tested, so Play
    // and Stop appear for a sound alone.
    for (HWND control : {m_text.Handle(), m_play, m_stop})
        if (::IsWindowVisible(control) && ::IsWindowEnabled(control))
            stops.push_back(control);
    return stops;
}

void CPreviewPane::StopSound()
{
    if (m_playing) {
        ::PlaySoundA(nullptr, nullptr, 0);
        // Let go only after the call above has ended playback; the other order could free bytes
        // the system is still reading.
        m_playing.reset();
    }
}

void CPreviewPane::SetNote(const std::string& text)
{
    ::SetWindowTextA(m_soundNote, text.c_str());
}

void CPreviewPane::OnPlay()
{
    if (!m_content || !m_content->sound)
        return;
    // Ends what is playing and lets go of its buffer before a new one starts, so m_playing stands
    // for one sound at a time.
    StopSound();
    // Without a device (a server, Wine on a virtual display) the system would have nothing to
    // play on: say so rather than ask it.
    if (::waveOutGetNumDevs() == 0) {
        SetNote("There is no sound device to play it on.");
        return;
    }
    if (!::PlaySoundA(reinterpret_cast<const char*>(m_content->sound->data()), nullptr,
                      SND_MEMORY | SND_ASYNC | SND_NODEFAULT)) {
        SetNote("The system could not play it.");
        return;
    }
    // SND_ASYNC makes the call return while the system goes on reading the bytes. This second
    // owner keeps them alive even if m_content is replaced, until StopSound.
    m_playing = m_content->sound;
    SetNote("Playing.");
}

void CPreviewPane::Display(std::unique_ptr<PreviewContent> content)
{
    ::KillTimer(m_hWnd, kSlowTimer);
    StopSound();
    m_content = std::move(content);
    const PreviewContent::Shows shows = m_content->shows;
    const bool text = shows == PreviewContent::Shows::Text || shows == PreviewContent::Shows::Hex;
    // A view whose kind is not shown gets null, so it does not hold on to the previous entry's
    // content.
    m_text.Show(text ? m_content : nullptr);
    m_picture.Show(shows == PreviewContent::Shows::Image ? m_content->image : nullptr);
    SetNote("");
    // Noted before anything is hidden, since hiding a control can take the focus from it and the
    // pane could no longer tell that it had been inside.
    const bool hadFocus = ::GetFocus() != nullptr && ::IsChild(m_hWnd, ::GetFocus());
    ::ShowWindow(m_text.Handle(), text ? SW_SHOWNA : SW_HIDE);
    ::ShowWindow(m_picture.Handle(), shows == PreviewContent::Shows::Image ? SW_SHOWNA : SW_HIDE);
    for (HWND sound : {m_play, m_stop, m_soundNote})
        ::ShowWindow(sound, shows == PreviewContent::Shows::Sound ? SW_SHOWNA : SW_HIDE);
    if (hadFocus && (::GetFocus() == nullptr || !::IsWindowVisible(::GetFocus())))
        ::SetFocus(::GetParent(m_hWnd));  // what had the focus is gone: the window gives it on
    // The layout depends on the new content's kind and picture size. It also comes before
    // MarkLine, so the line is placed in a text view that has its final size.
    Layout();
    if (text && m_nLine > 0)
        m_text.MarkLine(m_nLine);
    // The line applies to one content; left set, it would mark the next text as well.
    m_nLine = 0;
    // Painted before the line says what is shown, so whoever reads the line sees it drawn.
    ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    // An entry's name comes first, so that one can tell which entry the pane shows.
    const std::string info = m_bHasRequest ? m_request.name + "\r\n" + m_content->headline : m_content->headline;
    ::SetWindowTextA(m_info, info.c_str());
    ::UpdateWindow(m_info);
}

void CPreviewPane::Layout()
{
    // WM_SIZE can arrive while the window is being created, before the child controls exist.
    if (m_hWnd == nullptr || m_info == nullptr)
        return;
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    const int gap = ::MulDiv(4, static_cast<int>(m_dpi), 96);
    const int left = SplitterWidth();
    const int width = std::max<int>(client.right - left, 0);
    int top = gap / 2;
    // Room for three lines. At 96 dpi with 16-pixel lines the gap is 4 and this is 52, so the
    // content starts at 2 + 52 + 2 = 56. A sound's buttons are 26 high, and its note starts at 56
    // + 26 + 4 = 86.
    const int infoHeight = m_nLineHeight * 3 + gap;
    ::MoveWindow(m_info, left, top, width, infoHeight, TRUE);
    top += infoHeight + gap / 2;
    if (m_content && m_content->shows == PreviewContent::Shows::Sound) {
        const int buttonWidth = ::MulDiv(72, static_cast<int>(m_dpi), 96);
        const int buttonHeight = m_nLineHeight + ::MulDiv(10, static_cast<int>(m_dpi), 96);
        ::MoveWindow(m_play, left, top, buttonWidth, buttonHeight, TRUE);
        ::MoveWindow(m_stop, left + buttonWidth + gap, top, buttonWidth, buttonHeight, TRUE);
        top += buttonHeight + gap;
        ::MoveWindow(m_soundNote, left, top, width, m_nLineHeight * 2, TRUE);
    }
    const int height = std::max<int>(client.bottom - top, 0);
    ::MoveWindow(m_text.Handle(), left, top, width, height, TRUE);
    // The picture's window itself shrinks to the fitted size, so its client area has the picture's
    // proportions and the pane's background fills the rest.
    if (const DecodedImage* image = m_picture.Image()) {
        const SIZE fitted = CPreviewPicture::FittedSize(image->width, image->height, SIZE{width, height});
        ::MoveWindow(m_picture.Handle(), left, top, fitted.cx, fitted.cy, TRUE);
    }
}

LRESULT CPreviewPane::OnMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PREVIEW_READY:
        // The result may be empty; then the pane stays as it is and goes on waiting.
        if (std::unique_ptr<PreviewContent> content = m_worker->TakeResult()) {
            m_bWaiting = false;
            Display(std::move(content));
        }
        return 0;
    case WM_TIMER:
        // SetTimer repeats, so the first tick ends it. The waiting flag is still tested, because
        // KillTimer does not remove a WM_TIMER already in the queue and the result may have been
        // shown since.
        if (wParam == kSlowTimer) {
            ::KillTimer(m_hWnd, kSlowTimer);
            if (m_bWaiting)
                ::SetWindowTextA(m_info, (m_request.name + "\r\nReading...").c_str());
        }
        return 0;
    case WM_SIZE:
        Layout();
        return 0;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDC_PREVIEW_PLAY && HIWORD(wParam) == BN_CLICKED)
            OnPlay();
        else if (LOWORD(wParam) == IDC_PREVIEW_STOP && HIWORD(wParam) == BN_CLICKED) {
            StopSound();
            SetNote("Stopped.");
        }
        return 0;
    case WM_SETCURSOR:
        if (reinterpret_cast<HWND>(wParam) == m_hWnd && LOWORD(lParam) == HTCLIENT) {
            POINT at;
            ::GetCursorPos(&at);
            ::ScreenToClient(m_hWnd, &at);
            if (at.x < SplitterWidth()) {
                ::SetCursor(::LoadCursorA(nullptr, MAKEINTRESOURCEA(32644)));  // IDC_SIZEWE
                return TRUE;
            }
        }
        break;
    case WM_LBUTTONDOWN:
        if (GET_X_LPARAM(lParam) < SplitterWidth()) {
            m_bDragging = true;
            // Where in the splitter the button went down, so that the edge keeps that distance
            // from the mouse and does not jump to it.
            m_nGrab = GET_X_LPARAM(lParam);
            ::SetCapture(m_hWnd);
        }
        return 0;
    case WM_MOUSEMOVE:
        if (m_bDragging && m_onDrag) {
            RECT pane;
            ::GetWindowRect(m_hWnd, &pane);
            // Measured on the screen, since the callback may move the pane during the drag and
            // client positions move with it. With the pane's right edge at 1000, a grab at 2 and
            // the mouse at 698, the width is 1000 - (698 - 2) = 304.
            POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            ::ClientToScreen(m_hWnd, &at);
            m_onDrag(static_cast<int>(pane.right - (at.x - m_nGrab)));
        }
        return 0;
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED:
        if (m_bDragging) {
            // Cleared before the capture is released, because ReleaseCapture sends
            // WM_CAPTURECHANGED back here at once. That message also ends the drag when another
            // window takes the capture.
            m_bDragging = false;
            if (message == WM_LBUTTONUP)
                ::ReleaseCapture();
        }
        return 0;
    }
    return ::DefWindowProcA(m_hWnd, message, wParam, lParam);
}
