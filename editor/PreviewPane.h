#pragma once

#include "editor/PreviewPicture.h"
#include "editor/PreviewTextView.h"
#include "editor/PreviewWorker.h"

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

// The preview pane beside the entry list: a line that says what is shown, then the entry's
// text, its picture, its sound with Play and Stop, or its first bytes in hex. Its left edge is
// a splitter the user drags; what it shows is made by its CPreviewWorker off the window's
// thread, and a newer request replaces an older one.
class CPreviewPane
{
public:
    static constexpr const char* kClassName = "TarnquilPreviewPane";

    CPreviewPane() = default;
    ~CPreviewPane();
    CPreviewPane(const CPreviewPane&) = delete;
    CPreviewPane& operator=(const CPreviewPane&) = delete;

    // `onDrag` hears the width the user drags the pane to.
    bool Create(HWND parent, int id, HFONT font, UINT dpi, std::function<void(int width)> onDrag);
    HWND Handle() const { return m_hWnd; }
    void SetFont(HFONT font, UINT dpi);

    // Shows the entry whose bytes `request` names, with line `line` (from 1; 0: none) of its
    // text at the top and marked. The same bytes as shown or coming only move the mark.
    void Preview(const PreviewRequest& request, uint64_t line = 0);
    // Shows `text` alone ("3 entries selected"); any preview still coming is dropped.
    void ShowNote(const std::string& text);

    // A save is about to replace the archive: no read of it may be open meanwhile.
    void HoldArchiveReads();
    void ReleaseArchiveReads();
    void WaitForArchiveReads() { m_worker->WaitForArchiveReads(); }

    // The controls Tab reaches in the pane, in order, while they are shown.
    std::vector<HWND> TabStops() const;

private:
    template <class Window>
    friend LRESULT CALLBACK RoutedWindowProc(HWND, UINT, WPARAM, LPARAM);
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void Display(std::unique_ptr<PreviewContent> content);
    void Layout();
    void OnPlay();
    void StopSound();
    void SetNote(const std::string& text);
    int SplitterWidth() const;

    HWND m_hWnd = nullptr;
    HWND m_info = nullptr, m_play = nullptr, m_stop = nullptr, m_soundNote = nullptr;
    CPreviewTextView m_text;
    CPreviewPicture m_picture;
    std::unique_ptr<CPreviewWorker> m_worker;
    std::function<void(int)> m_onDrag;
    UINT m_dpi = 96;
    int m_nLineHeight = 16;

    std::shared_ptr<const PreviewContent> m_content;  // what is shown
    PreviewRequest m_request;      // what is shown or coming
    bool m_bHasRequest = false;
    bool m_bWaiting = false;       // the request's result has not come yet
    uint64_t m_nLine = 0;          // to mark once the text comes
    std::shared_ptr<const std::vector<uint8_t>> m_playing;  // kept while the system plays it
    bool m_bDragging = false;
    int m_nGrab = 0;  // where in the splitter the drag took hold
};
