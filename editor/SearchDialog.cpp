/*
 * Runs one content search at a time on a worker thread and lists its lines in the window. OnFind
 * compiles the pattern, takes a list of entries and starts the work; the sink gathers lines on the
 * worker's side and posts WM_SEARCH_FOUND, on which OnFound moves them into m_lines. The results
 * control is given just a row count and asks for each cell's text through OnNotify. A search ends
 * in OnDone, either by its posted message or directly from Stop, and m_work is null from then on.
 * Apart from the sink's contents, guarded by its mutex, the dialog's members belong to the
 * window's thread.
 */
#include "editor/SearchDialog.h"

#include "editor/Resource.h"
#include "engine/RegexProgram.h"
#include "framework/CaughtError.h"

#include <mutex>
#include <set>

// Hears the search's entries on its thread and keeps their lines until the window takes them.
class CSearchDialog::CFoundSink : public ISearchSink
{
public:
    explicit CFoundSink(HWND window) : m_hWnd(window) {}

    // Called at the start of the work, before the search can report an entry, so OnEntryMatches
    // finds the pointer set.
    void Attach(CWindowCallback& callback) { m_pCallback = &callback; }

    void OnEntryMatches(const ISearchList& list, const EntryMatches& matches) override
    {
        if (matches.count == 0)
            return;
        // The cast holds because OnFind hands SearchEntries a CTableSearchList and nothing else.
        // The slot is kept since the position in this list means nothing to the main window.
        const size_t slot = static_cast<const CTableSearchList&>(list).SlotOf(matches.item);
        std::vector<FoundLine> found;
        if (matches.binary)
            found.push_back({slot, list.Name(matches.item), 0, "(binary entry: it matches)"});
        for (const MatchedLine& line : matches.lines)
            found.push_back({slot, list.Name(matches.item), line.number, line.text.substr(0, kFoundTextBytes)});
        // The lines are built before the lock is taken, so the window's thread waits only while
        // they are moved across.
        std::lock_guard<std::mutex> lock(m_mutex);
        for (FoundLine& line : found) {
            // The limit counts lines already taken as well as those waiting. With 99,990 taken and
            // 8 waiting, an entry of five lines adds two, then the third sets m_bFull and cancels
            // the search. Exactly 100,000 matches do not count as full, as no further line was
            // turned away.
            if (m_nTaken + m_waiting.size() >= kMostFoundLines) {
                m_bFull = true;
                if (m_pCallback != nullptr)
                    m_pCallback->Cancel();
                break;
            }
            m_waiting.push_back(std::move(line));
        }
        // One message stands for however many lines gather before the window gets to it, so a
        // pattern that matches often does not flood the queue.
        if (!m_bPosted) {
            m_bPosted = true;
            ::PostMessageA(m_hWnd, WM_SEARCH_FOUND, 0, 0);
        }
    }

    // The lines found since the last call.
    std::vector<FoundLine> Take()
    {
        // The flag is cleared and the lines are taken under one lock. A line that arrives
        // afterwards sees m_bPosted false and posts a new message, so none is left waiting
        // unannounced.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bPosted = false;
        std::vector<FoundLine> taken;
        taken.swap(m_waiting);
        m_nTaken += taken.size();
        return taken;
    }

    bool Full() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_bFull;
    }

private:
    HWND m_hWnd;
    CWindowCallback* m_pCallback = nullptr;
    mutable std::mutex m_mutex;
    std::vector<FoundLine> m_waiting;
    size_t m_nTaken = 0;
    bool m_bPosted = false;
    bool m_bFull = false;
};

// WM_INITDIALOG arrives before CreateDialogParamA returns, and DialogProc sets m_hWnd from it. If
// the window cannot be made m_hWnd stays null, which Created reports.
CSearchDialog::CSearchDialog(HWND owner, MakeList makeList, ShowLine showLine)
    : m_makeList(std::move(makeList)), m_showLine(std::move(showLine))
{
    ::CreateDialogParamA(::GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_SEARCH), owner, DialogProc,
                         reinterpret_cast<LPARAM>(this));
}

CSearchDialog::~CSearchDialog()
{
    // The search ends while the window and the members it uses still exist. If the owner has
    // already destroyed the window, WM_DESTROY has set m_hWnd to null and it is not destroyed
    // twice.
    Stop();
    if (m_hWnd != nullptr && ::IsWindow(m_hWnd))
        ::DestroyWindow(m_hWnd);
}

INT_PTR CALLBACK CSearchDialog::DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    CSearchDialog* self = reinterpret_cast<CSearchDialog*>(::GetWindowLongPtrA(dialog, DWLP_USER));
    if (message == WM_INITDIALOG) {
        self = reinterpret_cast<CSearchDialog*>(lParam);
        self->m_hWnd = dialog;
        ::SetWindowLongPtrA(dialog, DWLP_USER, lParam);
    }
    // Some messages come before WM_INITDIALOG, when no object is attached yet; FALSE leaves them
    // to the system's own handling.
    if (self == nullptr)
        return FALSE;
    // No C++ exception may cross into the system's code.
    try {
        return self->OnMessage(message, wParam, lParam);
    } catch (...) {
        AfxReportCaughtError();
        return TRUE;
    }
}

INT_PTR CSearchDialog::OnMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        OnInit();
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK: OnFind(); return TRUE;
        case IDC_SEARCH_CANCEL: Stop(); return TRUE;
        case IDCANCEL:  // Escape and the close box: the window goes, its results stay
            Stop();
            ::ShowWindow(m_hWnd, SW_HIDE);
            return TRUE;
        }
        return FALSE;
    case WM_NOTIFY:
        OnNotify(reinterpret_cast<NMHDR*>(lParam));
        return TRUE;
    case WM_SEARCH_FOUND: OnFound(); return TRUE;
    case WM_WORK_PROGRESS: OnProgress(); return TRUE;
    case WM_WORK_DONE: OnDone(); return TRUE;
    case WM_DESTROY:  // with its owner, perhaps: nothing may reach it after this
        Stop();
        // Cleared after Stop, which still writes the final status to the window. From here
        // PreTranslate and Forget see null and do nothing.
        m_hWnd = m_results = nullptr;
        return FALSE;
    }
    return FALSE;
}

void CSearchDialog::OnInit()
{
    m_results = ::GetDlgItem(m_hWnd, IDC_SEARCH_RESULTS);
    ListView_SetExtendedListViewStyle(m_results, LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER);
    RECT client;
    ::GetClientRect(m_results, &client);
    // Room for the vertical scroll bar is set aside so that the columns still fit when it appears.
    // A client width of 617 with a 17 pixel bar leaves 600, shared out as 210, 60 and 330.
    const int width = client.right - ::GetSystemMetrics(SM_CXVSCROLL);
    const char* const titles[] = {"Entry", "Line", "Text"};
    const int widths[] = {width * 35 / 100, width * 10 / 100, width * 55 / 100};
    const int formats[] = {LVCFMT_LEFT, LVCFMT_RIGHT, LVCFMT_LEFT};
    for (int i = 0; i < 3; ++i) {
        LVCOLUMNA column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT | LVCF_SUBITEM;
        column.fmt = formats[i];
        column.cx = widths[i];
        column.pszText = const_cast<char*>(titles[i]);
        column.iSubItem = i;
        ::SendMessageA(m_results, LVM_INSERTCOLUMNA, i, reinterpret_cast<LPARAM>(&column));
    }
    SetStatus("Type what to find and press Enter.");
}

void CSearchDialog::Show()
{
    ::ShowWindow(m_hWnd, SW_SHOW);
    ::SetActiveWindow(m_hWnd);
    HWND pattern = ::GetDlgItem(m_hWnd, IDC_SEARCH_PATTERN);
    ::SetFocus(pattern);
    ::SendMessageA(pattern, EM_SETSEL, 0, -1);
}

bool CSearchDialog::PreTranslate(MSG& msg)
{
    // The visibility test matters because the dialog is hidden rather than destroyed: keys typed
    // in the main window must not be taken by a hidden dialog.
    return m_hWnd != nullptr && ::IsWindowVisible(m_hWnd) && ::IsDialogMessageA(m_hWnd, &msg);
}

void CSearchDialog::SetStatus(const std::string& text)
{
    ::SetDlgItemTextA(m_hWnd, IDC_SEARCH_STATUS, text.c_str());
}

// Only the Cancel button follows the search. Find stays usable, since OnFind stops a running
// search itself.
void CSearchDialog::ShowRunning(bool running)
{
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_SEARCH_CANCEL), running ? TRUE : FALSE);
}

void CSearchDialog::OnFind()
{
    // Stopping passes the old search's last lines through OnDone into m_lines, so it has to come
    // before the lists are cleared and m_sink is replaced.
    Stop();
    const bool regex = ::IsDlgButtonChecked(m_hWnd, IDC_SEARCH_REGEX) == BST_CHECKED;
    const bool matchCase = ::IsDlgButtonChecked(m_hWnd, IDC_SEARCH_CASE) == BST_CHECKED;
    const bool shownOnly = ::IsDlgButtonChecked(m_hWnd, IDC_SEARCH_SHOWN) == BST_CHECKED;
    // Room for one byte over the limit and the terminator. A pattern that is too long arrives as
    // kMaxPatternBytes + 1 bytes, not silently cut to a permitted length.
    char text[kMaxPatternBytes + 2] = "";
    ::GetDlgItemTextA(m_hWnd, IDC_SEARCH_PATTERN, text, sizeof(text));
    const std::string pattern = text;
    if (pattern.empty()) {
        SetStatus("Type what to find first.");
        return;
    }

    // Cleared before the pattern is compiled, so a pattern that fails leaves an empty list under
    // its message, while an empty pattern returned earlier and left the old results in place.
    m_lines.clear();
    m_nEntries = 0;
    ListView_SetItemCountEx(m_results, 0, 0);
    auto program = std::make_shared<CRegexProgram>();
    std::string error;
    if (!CompileRegex(pattern, PatternSyntax{!regex, !matchCase}, *program, error)) {
        SetStatus("The pattern cannot be used: " + error + ".");
        return;
    }
    std::shared_ptr<CTableSearchList> list = m_makeList(shownOnly);
    if (!list) {
        SetStatus("The editor is busy: search again once it has finished.");
        return;
    }
    if (list->Count() == 0) {
        SetStatus(shownOnly ? "The list shows no entries to search." : "There are no entries to search.");
        return;
    }
    auto sink = std::make_shared<CFoundSink>(m_hWnd);
    m_sink = sink;
    SetStatus("Searching " + std::to_string(list->Count()) + " entries...");
    ShowRunning(true);
    // The work holds its own shared references to the list, the program and the sink, so they last
    // as long as it does. Open runs in here too, so mapping the archive does not hold up the
    // window.
    m_work = std::make_unique<CBackgroundWork>(m_hWnd, [list, program, sink](CWindowCallback& callback) {
        sink->Attach(callback);
        std::string reason;
        if (!list->Open(reason)) {
            callback.OnMessage(MessageKind::Error, reason);
            return OperationStatus::Failed;
        }
        return SearchEntries(*list, *program, SearchOptions{}, *sink, callback).status;
    });
}

void CSearchDialog::OnFound()
{
    if (!m_sink)
        return;
    std::vector<FoundLine> found = m_sink->Take();
    if (found.empty())
        return;
    for (FoundLine& line : found) {
        // Entries are counted where the slot changes, which relies on an entry's lines arriving
        // together. Lines of slots 4, 4 and 7 count as two entries, and comparing with
        // m_lines.back() carries the count over from one batch to the next.
        if (m_lines.empty() || m_lines.back().slot != line.slot)
            ++m_nEntries;
        m_lines.push_back(std::move(line));
    }
    // The count is raised after m_lines has grown, because the control then asks for rows by
    // index. The flags keep the user's scroll position while results come in.
    ListView_SetItemCountEx(m_results, static_cast<int>(m_lines.size()), LVSICF_NOSCROLL | LVSICF_NOINVALIDATEALL);
    ::InvalidateRect(m_results, nullptr, FALSE);
}

void CSearchDialog::OnProgress()
{
    if (!m_work)
        return;
    const CWindowCallback::Progress progress = m_work->Callback().Figures();
    // A total of zero would be divided by below. Capping the bytes done at the total keeps the
    // figure at 100 or less; 30 of 120 bytes shows 25%.
    if (!progress.started || progress.totalBytes == 0)
        return;
    const uint64_t percent = std::min<uint64_t>(progress.doneBytes, progress.totalBytes) * 100 / progress.totalBytes;
    SetStatus("Searching... " + std::to_string(percent) + "%, " + std::to_string(m_lines.size()) + " lines found");
}

void CSearchDialog::OnDone()
{
    if (!m_work)
        return;
    const OperationStatus status = m_work->Finish();
    // Taken out of m_work so that the dialog counts as idle, yet kept to the end of this method
    // because its reports are read below.
    std::unique_ptr<CBackgroundWork> work = std::move(m_work);
    OnFound();  // what the last entries held
    ShowRunning(false);
    const std::string found = std::to_string(m_lines.size()) + (m_lines.size() == 1 ? " line" : " lines") +
                              " in " + std::to_string(m_nEntries) + (m_nEntries == 1 ? " entry" : " entries");
    // Full is tested before Cancelled, because reaching the limit also cancels the search and
    // would otherwise read as the user's doing. A failure after some lines were found is worded as
    // "Found", with the first report added.
    std::string text;
    if (m_sink && m_sink->Full())
        text = "Stopped at " + found + ": search for something rarer.";
    else if (status == OperationStatus::Cancelled)
        text = "Cancelled: " + found + " so far.";
    else if (status == OperationStatus::Failed && m_lines.empty())
        text = "The search failed.";
    else
        text = "Found " + found + ".";
    const std::vector<std::string> reports = work->Callback().Reports();
    if (!reports.empty())
        text += " " + std::to_string(reports.size()) + " could not be read: " + reports.front();
    SetStatus(text);
}

void CSearchDialog::Stop()
{
    if (!m_work)
        return;
    // Cancel asks the search to end and OnDone then waits for it, so when Stop returns m_work is
    // gone and the lines found so far are in m_lines.
    m_work->Callback().Cancel();
    OnDone();
}

void CSearchDialog::Forget(const std::string& why)
{
    if (m_hWnd == nullptr)
        return;
    // Stop may add lines, so the clearing follows it. With the sink dropped, a WM_SEARCH_FOUND
    // still in the queue brings nothing back.
    Stop();
    m_sink.reset();
    m_lines.clear();
    m_nEntries = 0;
    ListView_SetItemCountEx(m_results, 0, 0);
    SetStatus(why);
}

void CSearchDialog::OnNotify(NMHDR* header)
{
    if (header->hwndFrom != m_results)
        return;
    switch (header->code) {
    case LVN_GETDISPINFOA: {
        auto* info = reinterpret_cast<NMLVDISPINFOA*>(header);
        // The control may ask for a row that m_lines no longer holds; such a request is left
        // unanswered.
        if (!(info->item.mask & LVIF_TEXT) || info->item.iItem < 0 ||
            static_cast<size_t>(info->item.iItem) >= m_lines.size())
            return;
        const FoundLine& line = m_lines[static_cast<size_t>(info->item.iItem)];
        switch (info->item.iSubItem) {
        case 0: m_cell = line.entry; break;
        case 1: m_cell = line.line == 0 ? std::string() : std::to_string(line.line); break;
        default: m_cell = line.text; break;
        }
        // The control reads the text after this method has returned, so the pointer must be to a
        // member. It is good until the next cell is asked for.
        info->item.pszText = const_cast<char*>(m_cell.c_str());
        return;
    }
    case LVN_ITEMCHANGED: {
        const auto* change = reinterpret_cast<const NMLISTVIEW*>(header);
        // Acts only when a row goes from unselected to selected, so a change of focus alone does
        // not show the line again. The test of iItem also drops the -1 that stands for all rows.
        if (change->iItem >= 0 && static_cast<size_t>(change->iItem) < m_lines.size() &&
            (change->uNewState & LVIS_SELECTED) && !(change->uOldState & LVIS_SELECTED))
            m_showLine(m_lines[static_cast<size_t>(change->iItem)]);
        return;
    }
    case NM_DBLCLK:
    case NM_RETURN: {
        // Choosing a row that is already selected brings no selection change, so the selected row
        // is looked up and shown again.
        const int row = ListView_GetNextItem(m_results, -1, LVNI_SELECTED);
        if (row >= 0 && static_cast<size_t>(row) < m_lines.size())
            m_showLine(m_lines[static_cast<size_t>(row)]);
        return;
    }
    }
}
