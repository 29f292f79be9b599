#pragma once

#include "editor/BackgroundWork.h"
#include "editor/TableSearchList.h"

#include <windows.h>
#include <commctrl.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Posted to the search window when found lines wait to be shown (one message in flight).
constexpr UINT WM_SEARCH_FOUND = WM_APP + 3;

// One line that matched, as the results list shows it.
struct FoundLine
{
    size_t slot;        // the entry's slot in the table the search was made over
    std::string entry;  // its name then
    uint64_t line;      // from 1; 0 for a binary entry, which shows no line
    std::string text;   // the line, cut to kFoundTextBytes
};

// Search in Contents: a modeless window beside the main one, so the list and its results stay
// in sight together and the main window's layout is left to its panes. The pattern is taken as
// grep takes it (a fixed string unless "Regular expression" is ticked, ASCII case ignored
// unless "Match case" is), the search runs off the window's thread on the engine's
// SearchEntries, and each entry's lines are listed as soon as it has been searched. Choosing a
// result hands it to the main window.
class CSearchDialog
{
public:
    // What to search, made when Find is pressed: every entry, or those the list shows; null
    // while the window cannot be searched (a save is under way).
    using MakeList = std::function<std::shared_ptr<CTableSearchList>(bool shownOnly)>;
    using ShowLine = std::function<void(const FoundLine&)>;

    CSearchDialog(HWND owner, MakeList makeList, ShowLine showLine);
    ~CSearchDialog();  // stops the search and closes the window
    CSearchDialog(const CSearchDialog&) = delete;
    CSearchDialog& operator=(const CSearchDialog&) = delete;

    bool Created() const { return m_hWnd != nullptr; }
    // Brings the window up with its pattern chosen.
    void Show();
    // The message loop's hook: keys of the dialog (Tab, Enter, Escape). True when handled.
    bool PreTranslate(MSG& msg);
    // The results name slots of a table that is gone (another archive, or this one read
    // again): the search stops and the list is emptied, `why` said in its place.
    void Forget(const std::string& why);
    // Stops a search in progress and waits for its thread.
    void Stop();

private:
    class CFoundSink;

    static INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void OnInit();
    void OnFind();
    void OnFound();
    void OnProgress();
    void OnDone();
    void OnNotify(NMHDR* header);
    void SetStatus(const std::string& text);
    void ShowRunning(bool running);

    HWND m_hWnd = nullptr;
    HWND m_results = nullptr;
    MakeList m_makeList;
    ShowLine m_showLine;
    std::unique_ptr<CBackgroundWork> m_work;
    std::shared_ptr<CFoundSink> m_sink;
    std::vector<FoundLine> m_lines;
    size_t m_nEntries = 0;  // entries with a matching line among m_lines
    std::string m_cell;
};

constexpr size_t kFoundTextBytes = 300;
// Past this many lines the search stops, so memory stays bounded whatever the pattern.
constexpr size_t kMostFoundLines = 100000;
