// The editor's window and its controls: creation, layout at the window's DPI, the owner-data
// list, the folder tree, menus, toolbar, status bar, drops and context menus.

#include "editor/MainWindow.h"

#include "editor/Questions.h"
#include "editor/Resource.h"
#include "editor/RoutedWindow.h"
#include "engine/GameName.h"

#include "TarnquilVersion.h"

#include <shellapi.h>
#include <windowsx.h>

#include <algorithm>
#include <cstring>

namespace {

// The three column arrays run in parallel, and the index is also the list's subitem, the case
// FillCell fills and the EntryColumn value OnColumnClick casts to. Moving or adding a column means
// changing each of those places together, along with CEditorSettings::kColumns.
const char* const kColumnTitles[] = {"Name", "Size", "Stored Size", "Compressed", "Offset", "Change"};
// At the window's default size every column fits beside the preview pane.
const int kDefaultWidths[] = {180, 72, 84, 84, 72, 64};
// The least a header needs beyond its text: its margins and the sort arrow.
constexpr int kHeaderRoom = 28;
const char kEmptyHint[] = "Open an archive with File > Open, or drop one here.";
const int kColumnFormats[] = {LVCFMT_LEFT, LVCFMT_RIGHT, LVCFMT_RIGHT, LVCFMT_LEFT, LVCFMT_RIGHT,
                              LVCFMT_LEFT};

// An entry with a null text is a separator; its command is 0 and is not read by the loops that go
// over the buttons.
struct ToolButton
{
    UINT command;
    const char* text;
};
// One table serves three readers: CreateControls builds the buttons from it, UpdateToolbar enables
// them by command, and OnNotify takes the tooltip text from it. A command added here also needs
// its case in CanRun, whose fallback is "enabled".
const ToolButton kToolButtons[] = {
    {ID_FILE_NEW, "New"},          {ID_FILE_OPEN, "Open"},         {ID_FILE_SAVE, "Save"},
    {0, nullptr},                  {ID_EDIT_ADD_FILES, "Add Files"}, {ID_EDIT_ADD_FOLDER, "Add Folder"},
    {ID_EDIT_DELETE, "Delete"},    {ID_EDIT_UNDO, "Undo"},         {ID_EDIT_REDO, "Redo"},
    {0, nullptr},                  {ID_EXTRACT_SELECTED, "Extract"},
};

// The DPI functions of Windows 10, looked up so the program still starts on older systems.
UINT WindowDpi(HWND window)
{
    using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
    // Looked up once, on the first call, and kept in the static. GetModuleHandleA loads nothing;
    // it finds user32.dll because a program with windows already has it loaded.
    static const auto getDpi = reinterpret_cast<GetDpiForWindowFn>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleA("user32.dll"), "GetDpiForWindow")));
    if (getDpi != nullptr) {
        // GetDpiForWindow gives 0 for a handle that is no window. A call with nullptr therefore
        // falls through to the screen's own DPI below, which the callers use as the system DPI.
        const UINT dpi = getDpi(window);
        if (dpi != 0)
            return dpi;
    }
    HDC screen = ::GetDC(nullptr);
    const int dpi = ::GetDeviceCaps(screen, LOGPIXELSY);
    ::ReleaseDC(nullptr, screen);
    // 96 is the DPI at 100% scaling, so it leaves sizes unscaled when the device reports nothing
    // usable.
    return dpi > 0 ? static_cast<UINT>(dpi) : 96;
}

// Puts a comma before each group of three digits, counted from the right. For 1234567 the first
// position is 7 - 3 = 4, giving 1234,567, and the next is 1, giving 1,234,567.
std::string WithThousands(uint64_t value)
{
    std::string digits = std::to_string(value);
    // The index is signed so that it can drop to zero or below and end the loop: "123" starts at 0
    // and "7" at -2, and neither gets a comma. Working leftwards keeps the positions still to come
    // valid after an insertion.
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(static_cast<size_t>(at), ",");
    return digits;
}

const char* ChangeText(EntryChange change)
{
    // There is no default case, so a compiler that checks enum switches can point out a new
    // EntryChange that has no text here. None leaves the switch for the empty string.
    switch (change) {
    case EntryChange::Added: return "Added";
    case EntryChange::Replaced: return "Replaced";
    case EntryChange::Renamed: return "Renamed";
    case EntryChange::Repacked: return "Repacked";
    case EntryChange::None: break;
    }
    return "";
}

// Tells an edit box by its window class, which also finds the boxes that the list and the tree
// create for themselves while a name is being edited. The comparison ignores case, since class
// names do.
bool IsEditControl(HWND window)
{
    // A longer class name is cut to fit the buffer, which does no harm: 15 characters can still
    // not equal "Edit".
    char name[16] = "";
    ::GetClassNameA(window, name, sizeof(name));
    return ::lstrcmpiA(name, "Edit") == 0;
}

}  // namespace

CMainWindow::CMainWindow() = default;

CMainWindow::~CMainWindow()
{
    // Reset by hand so that the work is gone while the font and the other members still exist.
    // Left to the compiler, it would go after this body, in an order set by the member
    // declarations.
    m_work.reset();
    if (m_font != nullptr)
        ::DeleteObject(m_font);
}

// Registers the class, prepares the state and makes the window. WM_CREATE arrives inside
// CreateWindowExA, so the settings and the table have to be ready before that call: the handler
// reads the column widths, the recent files and the table. False means that the class or the
// window could not be made.
bool CMainWindow::Create(int show)
{
    HINSTANCE instance = ::GetModuleHandleA(nullptr);
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = RoutedWindowProc<CMainWindow>;
    windowClass.hInstance = instance;
    windowClass.hIcon = ::LoadIconA(instance, MAKEINTRESOURCEA(IDR_EDITOR));
    windowClass.hCursor = ::LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));  // IDC_ARROW
    // A class brush may be given as a system colour's index plus one; the one keeps colour 0 apart
    // from a null brush.
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszMenuName = MAKEINTRESOURCEA(IDR_EDITOR);
    windowClass.lpszClassName = kClassName;
    if (!::RegisterClassExA(&windowClass))
        return false;
    m_accelerators = ::LoadAcceleratorsA(instance, MAKEINTRESOURCEA(IDR_EDITOR));
    // The default window size below goes through Scale before there is a window to ask, so the
    // system's DPI stands in. WM_CREATE then replaces it with the DPI of the window itself.
    m_dpi = WindowDpi(nullptr);
    m_settings.Load();
    m_table.Reset(ArchiveFormat::Bigf);

    // A saved place counts only when it is at least 200 by 150 pixels. A rectangle of zeros, for
    // one, fails the test, and the window then opens where the system likes at 1200 by 700, scaled
    // to the DPI.
    const RECT& place = m_settings.window;
    const bool placed = place.right - place.left >= 200 && place.bottom - place.top >= 150;
    HWND window = ::CreateWindowExA(
        WS_EX_ACCEPTFILES, kClassName, "Tarnquil Editor", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
        placed ? place.left : CW_USEDEFAULT, placed ? place.top : CW_USEDEFAULT,
        placed ? place.right - place.left : Scale(1200), placed ? place.bottom - place.top : Scale(700), nullptr,
        nullptr, instance, this);
    if (window == nullptr)
        return false;
    ::ShowWindow(window, m_settings.maximized ? SW_SHOWMAXIMIZED : show);
    ::UpdateWindow(window);
    return true;
}

// Routes each message to its handler. A case that returns has dealt with its message; one that
// breaks, or a message not named here, ends in DefWindowProcA.
LRESULT CMainWindow::OnMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        // The order matters: the fonts are sized by the DPI, the controls take the font and the
        // scaled column widths as they are made, and RefreshAll fills controls that must exist by
        // then.
        m_dpi = WindowDpi(m_hWnd);
        CreateFonts();
        CreateControls();
        ::DragAcceptFiles(m_hWnd, TRUE);
        RefreshAll();
        UpdateRecentMenu();
        return 0;
    case WM_SIZE:
        Layout();
        return 0;
    case WM_GETMINMAXINFO:
        // The limit is in pixels, so it grows with the DPI: 420 by 300 at 96 DPI is 630 by 450 at
        // 144.
        reinterpret_cast<MINMAXINFO*>(lParam)->ptMinTrackSize = {Scale(420), Scale(300)};
        return 0;
    case 0x02E0: {  // WM_DPICHANGED: the system's suggested place at the new DPI
        // The DPI and the fonts change before the window is resized, because the resize sends
        // WM_SIZE, and Layout then measures with both of them.
        m_dpi = HIWORD(wParam);
        CreateFonts();
        const RECT* suggested = reinterpret_cast<const RECT*>(lParam);
        ::SetWindowPos(m_hWnd, nullptr, suggested->left, suggested->top,
                       suggested->right - suggested->left, suggested->bottom - suggested->top,
                       SWP_NOZORDER | SWP_NOACTIVATE);
        // SetWindowPos brings a WM_SIZE only if the size really changes; this call lays the
        // controls out at the new DPI in any case.
        Layout();
        return 0;
    }
    case WM_SETFOCUS:
        ::SetFocus(m_list);
        return 0;
    case WM_COMMAND:
        // A control passes its handle in lParam, while menus and accelerators pass 0. Everything
        // the filter box reports ends here, so its control id is not taken for a command; only a
        // change of its text rebuilds the rows.
        if (reinterpret_cast<HWND>(lParam) == m_filter) {
            if (HIWORD(wParam) == EN_CHANGE)
                RebuildRows();
            return 0;
        }
        OnCommand(LOWORD(wParam));
        return 0;
    case WM_NOTIFY:
        return OnNotify(reinterpret_cast<NMHDR*>(lParam));
    case WM_INITMENUPOPUP:
        UpdateMenus();
        return 0;
    case WM_CONTEXTMENU:
        // The GET_X and GET_Y macros keep the sign. Points on a monitor left of or above the main
        // one are negative, and the keyboard's context menu key sends -1, -1, which OnContextMenu
        // tests for.
        OnContextMenu(reinterpret_cast<HWND>(wParam), {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        return 0;
    case WM_DROPFILES:
        OnDropFiles(reinterpret_cast<HDROP>(wParam));
        return 0;
    case WM_WORK_PROGRESS:
        OnWorkProgress();
        return 0;
    case WM_WORK_DONE:
        OnWorkDone();
        return 0;
    case WM_PREVIEW_SELECTION:
        m_bPreviewPosted = false;
        UpdatePreview();
        return 0;
    case WM_TIMER:
        // A window timer repeats until it is killed, so killing it at the first tick makes this
        // one fire once.
        if (wParam == 1) {
            ::KillTimer(m_hWnd, 1);
            ShowProgressWindow();
        }
        if (wParam == kOpenedFilesTimer)
            OnOpenedFilesTimer();
        return 0;
    case WM_CTLCOLORSTATIC:
        if (reinterpret_cast<HWND>(lParam) == m_emptyHint) {  // on the list's own background
            HDC dc = reinterpret_cast<HDC>(wParam);
            ::SetTextColor(dc, ::GetSysColor(COLOR_GRAYTEXT));
            ::SetBkColor(dc, ::GetSysColor(COLOR_WINDOW));
            // The control paints its background with the brush returned. A system colour brush
            // belongs to the system and must not be deleted.
            return reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_WINDOW));
        }
        break;
    case WM_CLOSE:
        OnClose();
        return 0;
    case WM_ENDSESSION:
        return 0;
    case WM_DESTROY:
        OnDestroy();
        return 0;
    }
    return ::DefWindowProcA(m_hWnd, message, wParam, lParam);
}

// Turns a size meant for 96 DPI into pixels at the window's DPI. MulDiv rounds to the nearest
// whole number: 28 becomes 35 at 120 DPI, and 22 becomes 28 from 27.5.
int CMainWindow::Scale(int pixels) const
{
    return ::MulDiv(pixels, static_cast<int>(m_dpi), 96);
}

// Makes the message font for the current DPI and hands it to each control that exists. In
// WM_CREATE there are none yet, and CreateControls gives them the font instead; after a DPI change
// this replaces the font in use.
void CMainWindow::CreateFonts()
{
    NONCLIENTMETRICSA metrics{};
    metrics.cbSize = sizeof(metrics);
    ::SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0);
    LOGFONTA font = metrics.lfMessageFont;
    // The system's metrics are those of its own DPI; the window may be on another monitor.
    const UINT systemDpi = WindowDpi(nullptr);
    // A font height is usually negative, meaning the height of the characters, and scaling keeps
    // the sign: -12 from a 96 DPI system becomes -18 on a window at 144 DPI.
    font.lfHeight = ::MulDiv(font.lfHeight, static_cast<int>(m_dpi), static_cast<int>(systemDpi));
    HFONT made = ::CreateFontIndirectA(&font);
    // Without a new font the old one stays in use, and no control has been touched yet.
    if (made == nullptr)
        return;
    for (HWND control : {m_toolbar, m_filterLabel, m_filter, m_tree, m_list, m_status, m_notice, m_emptyHint})
        if (control != nullptr)
            ::SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(made), TRUE);
    if (m_preview.Handle() != nullptr)
        m_preview.SetFont(made, m_dpi);
    // The controls hold the font's handle without owning it, so the old font may be deleted only
    // after they have been given the new one.
    if (m_font != nullptr)
        ::DeleteObject(m_font);
    m_font = made;
}

// Makes each child window once, from WM_CREATE. Sizes are left at zero here, because Layout places
// the children when WM_SIZE arrives.
void CMainWindow::CreateControls()
{
    HINSTANCE instance = ::GetModuleHandleA(nullptr);
    const auto child = [&](DWORD exStyle, const char* className, const char* text, DWORD style, int id) {
        // For a child window the menu parameter carries the control's id.
        HWND control = ::CreateWindowExA(exStyle, className, text, WS_CHILD | WS_VISIBLE | style, 0, 0,
                                         0, 0, m_hWnd, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                         instance, nullptr);
        ::SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(m_font), FALSE);
        return control;
    };

    m_toolbar = child(0, TOOLBARCLASSNAMEA, "",
                      TBSTYLE_FLAT | TBSTYLE_LIST | TBSTYLE_TOOLTIPS | CCS_NODIVIDER | CCS_NORESIZE |
                          CCS_NOPARENTALIGN,
                      IDC_TOOLBAR);
    ::SendMessageA(m_toolbar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    ::SendMessageA(m_toolbar, TB_SETEXTENDEDSTYLE, 0, TBSTYLE_EX_MIXEDBUTTONS);
    ::SendMessageA(m_toolbar, TB_SETBITMAPSIZE, 0, MAKELPARAM(0, 0));
    std::vector<TBBUTTON> buttons;
    // The buttons show text and no image: I_IMAGENONE leaves the picture out, and in a list-style
    // toolbar with mixed buttons only those marked BTNS_SHOWTEXT display their text.
    for (const ToolButton& tool : kToolButtons) {
        TBBUTTON button{};
        if (tool.text == nullptr) {
            button.fsStyle = BTNS_SEP;
        } else {
            button.iBitmap = I_IMAGENONE;
            button.idCommand = static_cast<int>(tool.command);
            button.fsState = TBSTATE_ENABLED;
            button.fsStyle = BTNS_BUTTON | BTNS_AUTOSIZE | BTNS_SHOWTEXT;
            button.iString = reinterpret_cast<INT_PTR>(tool.text);
        }
        buttons.push_back(button);
    }
    ::SendMessageA(m_toolbar, TB_ADDBUTTONSA, buttons.size(), reinterpret_cast<LPARAM>(buttons.data()));

    m_filterLabel = child(0, "STATIC", "&Filter:", SS_RIGHT | SS_CENTERIMAGE, IDC_FILTER_LABEL);
    m_filter = child(WS_EX_CLIENTEDGE, "EDIT", "", WS_TABSTOP | ES_AUTOHSCROLL, IDC_FILTER);
    // TVS_EDITLABELS lets an edit begin on any item; OnNotify then refuses the folders that may
    // not be renamed.
    m_tree = child(WS_EX_CLIENTEDGE, WC_TREEVIEWA, "",
                   WS_TABSTOP | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS |
                       TVS_EDITLABELS,
                   IDC_FOLDERS);
    // Drawn over the list while no archive is open; the list leaves it alone (WS_CLIPSIBLINGS).
    m_emptyHint = child(0, "STATIC", kEmptyHint, SS_CENTER | SS_NOPREFIX, IDC_EMPTY_HINT);
    // With LVS_OWNERDATA the list stores no rows of its own. It knows a count, set by RebuildRows,
    // and asks for each cell's text through FillCell. The hint is created before it, and so lies
    // above it in the order of the siblings.
    m_list = child(WS_EX_CLIENTEDGE, WC_LISTVIEWA, "",
                   WS_TABSTOP | WS_CLIPSIBLINGS | LVS_REPORT | LVS_OWNERDATA | LVS_SHOWSELALWAYS | LVS_EDITLABELS,
                   IDC_ENTRIES);
    ListView_SetExtendedListViewStyle(m_list, LVS_EX_FULLROWSELECT | LVS_EX_HEADERDRAGDROP |
                                                  LVS_EX_DOUBLEBUFFER);
    for (int i = 0; i < CEditorSettings::kColumns; ++i) {
        LVCOLUMNA column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT | LVCF_SUBITEM;
        column.fmt = kColumnFormats[i];
        // A width saved from an earlier run is used as it is, in pixels. Otherwise the title has
        // to fit: at 96 DPI, if "Compressed" measured 70 pixels, 70 + 28 = 98 would win over the
        // default of 84.
        column.cx = m_settings.columnWidths[i] > 0
                        ? m_settings.columnWidths[i]
                        : std::max(Scale(kDefaultWidths[i]),
                                   ListView_GetStringWidth(m_list, kColumnTitles[i]) + Scale(kHeaderRoom));
        column.pszText = const_cast<char*>(kColumnTitles[i]);
        column.iSubItem = i;
        ::SendMessageA(m_list, LVM_INSERTCOLUMNA, i, reinterpret_cast<LPARAM>(&column));
    }
    m_status = child(0, STATUSCLASSNAMEA, "", SBARS_SIZEGRIP, IDC_STATUS);
    // The notice starts hidden and takes no room in Layout until UpdateNotice has something to
    // say.
    m_notice = child(0, "STATIC", "", SS_LEFTNOWORDWRAP | SS_CENTERIMAGE | SS_NOPREFIX, IDC_NOTICE);
    ::ShowWindow(m_notice, SW_HIDE);
    CreatePreviewPane();
}

// Places the children from the outside in: the status bar at the bottom, the toolbar and filter at
// the top, the notice if it shows, then the tree, list and preview side by side in what is left.
// Differences that could fall below zero in a small window are held at zero.
void CMainWindow::Layout()
{
    // A size message that comes before the controls are made has nothing to place.
    if (m_list == nullptr)
        return;
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    const int width = client.right, height = client.bottom;

    ::SendMessageA(m_status, WM_SIZE, 0, 0);
    RECT statusRect;
    ::GetWindowRect(m_status, &statusRect);
    // The status bar docks itself to the bottom when it is sent WM_SIZE, so its height is read
    // afterwards and not set here.
    const int statusHeight = statusRect.bottom - statusRect.top;
    // These are right edges, not widths: in a window 1200 wide they are 360, 720 and 900, and -1
    // runs to the end. UpdateStatus fills the same four parts in this order.
    const int parts[] = {width * 3 / 10, width * 6 / 10, width * 75 / 100, -1};
    ::SendMessageA(m_status, SB_SETPARTS, 4, reinterpret_cast<LPARAM>(parts));

    const int gap = Scale(4);
    const DWORD buttonSize = static_cast<DWORD>(::SendMessageA(m_toolbar, TB_GETBUTTONSIZE, 0, 0));
    // The high word of the button size is the height. The floor of 24 scaled pixels keeps room for
    // the filter box, which is 22 high.
    const int barHeight = std::max<int>(HIWORD(buttonSize), Scale(24)) + gap;
    // The filter gives way in a narrow window: 260 at most, but 200 in a window 600 wide. At 1200
    // wide and 96 DPI the toolbar gets 1200 - 260 - 40 - 8 = 892, and the filter runs from 936 to
    // 1196, one gap short of the edge.
    const int filterWidth = std::min(Scale(260), width / 3);
    const int labelWidth = Scale(40);
    const int filterHeight = Scale(22);
    const int toolbarWidth = width - filterWidth - labelWidth - 2 * gap;
    ::MoveWindow(m_toolbar, 0, gap / 2, std::max(toolbarWidth, 0), barHeight - gap / 2, TRUE);
    const int filterTop = (barHeight - filterHeight) / 2;
    ::MoveWindow(m_filterLabel, toolbarWidth, filterTop, labelWidth, filterHeight, TRUE);
    ::MoveWindow(m_filter, toolbarWidth + labelWidth + gap, filterTop, filterWidth, filterHeight, TRUE);

    // The top edge of the panes, pushed down by the notice only while that is visible. This is why
    // UpdateNotice calls Layout after it shows or hides the line.
    int top = barHeight + gap / 2;
    if (::IsWindowVisible(m_notice)) {
        const int noticeHeight = Scale(20);
        ::MoveWindow(m_notice, gap, top, std::max(width - 2 * gap, 0), noticeHeight, TRUE);
        top += noticeHeight + gap / 2;
    }
    const int paneHeight = std::max(height - statusHeight - top, 0);
    // A quarter of the window, held between 120 and 240 scaled pixels. At 96 DPI a window 420 wide
    // gives 120 rather than 105, one of 600 gives 150, and one of 1200 gives 240.
    const int treeWidth = std::min(std::max(width / 4, Scale(120)), Scale(240));
    ::MoveWindow(m_tree, 0, top, treeWidth, paneHeight, TRUE);
    // PreviewWidth is offered the room right of the tree, and the list takes what it leaves. A
    // result of zero gives the list the whole room, and the pane is not moved.
    const int previewWidth = PreviewWidth(width - treeWidth - gap / 2);
    ::MoveWindow(m_list, treeWidth + gap / 2, top, std::max(width - treeWidth - gap / 2 - previewWidth, 0), paneHeight,
                 TRUE);
    if (previewWidth > 0)
        ::MoveWindow(m_preview.Handle(), width - previewWidth, top, previewWidth, paneHeight, TRUE);
    const int listWidth = std::max(width - treeWidth - gap / 2 - previewWidth, 0);
    ::MoveWindow(m_emptyHint, treeWidth + gap / 2 + gap * 4, top + Scale(60), std::max(listWidth - gap * 8, 0),
                 Scale(40), TRUE);
}

// Sees a message before it is dispatched and returns true when it has dealt with it. The tests run
// from the special to the general: the search window, foreign windows, Tab, keys that belong to an
// edit box, and last the accelerators.
bool CMainWindow::PreTranslate(MSG& msg)
{
    if (m_hWnd == nullptr)
        return false;
    if (m_search && m_search->PreTranslate(msg))  // the search window's own keys
        return true;
    // Messages for windows outside this one go on untouched, so the editor's shortcuts do not act
    // on them.
    if (msg.hwnd != m_hWnd && !::IsChild(m_hWnd, msg.hwnd))
        return false;
    if (msg.message == WM_KEYDOWN && msg.wParam == VK_TAB && (msg.hwnd == m_filter || !IsEditControl(msg.hwnd))) {
        // Tab and Shift+Tab go round the filter box, the tree, the list and the preview pane.
        std::vector<HWND> order = {m_filter, m_tree, m_list};
        const std::vector<HWND> pane = m_preview.TabStops();
        order.insert(order.end(), pane.begin(), pane.end());
        const bool back = ::GetKeyState(VK_SHIFT) < 0;
        // If the focus is in a window that is not one of the stops, this stays 0, and Tab moves on
        // as if from the filter. Going back adds the size less one instead of subtracting, which
        // an unsigned index could not do at 0: with three stops, (0 + 2) % 3 is the list.
        size_t at = 0;
        for (size_t i = 0; i < order.size(); ++i)
            if (order[i] == msg.hwnd)
                at = i;
        ::SetFocus(order[(at + (back ? order.size() - 1 : 1)) % order.size()]);
        return true;
    }
    // In an edit box (the filter, a name being edited) the keys that edit text stay there.
    if (msg.message == WM_KEYDOWN && IsEditControl(msg.hwnd)) {
        const bool control = ::GetKeyState(VK_CONTROL) < 0;
        // Delete, F2 and these Ctrl keys are what the edit box itself needs. Passed on to the
        // accelerators they could run a command on the archive while the user is typing.
        if (msg.wParam == VK_DELETE || msg.wParam == VK_F2 ||
            (control && (msg.wParam == 'A' || msg.wParam == 'Z' || msg.wParam == 'Y')))
            return false;
        if (msg.hwnd != m_filter)
            return false;  // a name being edited takes every key
    }
    // TranslateAcceleratorA sends the command to the window as WM_COMMAND, so a shortcut ends in
    // OnCommand just as a menu item does.
    return m_accelerators != nullptr && ::TranslateAcceleratorA(m_hWnd, m_accelerators, &msg) != 0;
}

// The one entry for commands from menus, toolbar and shortcuts. The checks before the switch set
// the order: the preview toggle runs at any time, quiet work is finished first, and other work
// lets nothing through but Cancel.
void CMainWindow::OnCommand(UINT id)
{
    if (id == ID_VIEW_PREVIEW) {  // the pane is no work: it never waits for any
        OnTogglePreview();
        return;
    }
    if (m_bQuietWork)
        OnWorkDone();  // what is left of it first: a moment, and the command sees its result
    if (m_work && id != IDCANCEL)
        return;  // the window waits for the work in progress
    if (id >= ID_FILE_RECENT_FIRST && id < ID_FILE_RECENT_FIRST + CEditorSettings::kRecentCount) {
        const size_t which = id - ID_FILE_RECENT_FIRST;
        // The menu's ids cover kRecentCount places, and fewer files may be remembered. The greyed
        // "(none)" item also carries the first id, so the index is checked against the real list.
        if (which < m_settings.recent.size()) {
            // The lambda holds its own copy of the path, so it does not depend on the entry in the
            // recent list, which may change before or while the archive opens.
            const std::string path = m_settings.recent[which];
            ThenDiscard([this, path] { OpenPath(path); });
        }
        return;
    }
    switch (id) {
    case IDCANCEL:
        if (m_work)
            m_work->Callback().Cancel();
        break;
    case ID_FILE_NEW: OnNew(); break;
    case ID_FILE_OPEN: OnOpen(); break;
    case ID_FILE_SAVE: OnSave(false); break;
    case ID_FILE_SAVE_AS: OnSave(true); break;
    case ID_FILE_EXIT: OnClose(); break;
    case ID_EDIT_UNDO: OnUndo(); break;
    case ID_EDIT_REDO: OnRedo(); break;
    case ID_EDIT_ADD_FILES: OnAddFiles(); break;
    case ID_EDIT_ADD_FOLDER: OnAddFolder(); break;
    case ID_EDIT_REPLACE: OnReplace(); break;
    case ID_EDIT_DELETE: OnDelete(); break;
    case ID_EDIT_RENAME: OnRename(); break;
    case ID_EDIT_NEW_FOLDER: OnNewFolder(); break;
    case ID_EDIT_COMPRESS: OnCompress(); break;
    case ID_EDIT_SELECT_ALL: OnSelectAll(); break;
    // Find moves the focus to the filter and selects its whole text, so that typing replaces the
    // old filter.
    case ID_EDIT_FIND:
        ::SetFocus(m_filter);
        ::SendMessageA(m_filter, EM_SETSEL, 0, -1);
        break;
    case ID_EDIT_SEARCH: OnSearch(); break;
    case ID_EDIT_OPEN_ENTRY: OnOpenEntry(false); break;
    case ID_EDIT_OPEN_WITH: OnOpenEntry(true); break;
    case ID_VIEW_REFRESH: OnReload(); break;
    case ID_EXTRACT_SELECTED:
    case ID_EXTRACT_FOLDER:
    case ID_EXTRACT_ALL: OnExtract(id); break;
    case ID_EXTRACT_UNPACK:
        m_settings.unpackOnExtract = !m_settings.unpackOnExtract;
        m_settings.Save();
        break;
    case ID_HELP_ABOUT:
        // The version the build gives the program's version record too.
        EditorMessage(m_hWnd,
                      "Tarnquil Editor " TARNQUIL_VERSION_TEXT "\n\nBrowse and edit BIG archives (\"BIGF\" and "
                      "\"BIG4\"). Every change waits for Save.",
                      MB_OK | MB_ICONINFORMATION);
        break;
    }
    // A command may have changed what can run or which items are checked, so the menus and the
    // toolbar are brought up to date together.
    UpdateMenus();
}

// Sorts notifications by the control that sent them. The return value matters for label edits:
// TRUE from a begin message forbids the edit, and FALSE from an end message makes the control drop
// the typed text.
LRESULT CMainWindow::OnNotify(NMHDR* header)
{
    if (header->hwndFrom == m_list) {
        switch (header->code) {
        case LVN_GETDISPINFOA:
            FillCell(reinterpret_cast<NMLVDISPINFOA*>(header));
            return 0;
        case LVN_COLUMNCLICK:
            OnColumnClick(reinterpret_cast<NMLISTVIEW*>(header)->iSubItem);
            return 0;
        // An owner-data list reports a change over a range of rows, such as a Shift selection, by
        // LVN_ODSTATECHANGED and not row by row, so both codes are needed to keep the status and
        // the toolbar right.
        case LVN_ITEMCHANGED:
        case LVN_ODSTATECHANGED:
            UpdateStatus();
            UpdateToolbar();
            UpdatePreviewLater();
            return 0;
        case LVN_BEGINLABELEDITA:
            // Quiet work is finished before the name box opens. If there is still work after that,
            // TRUE keeps the edit from starting.
            if (m_bQuietWork)
                OnWorkDone();
            return m_work ? TRUE : FALSE;
        case LVN_ENDLABELEDITA: {
            const auto* info = reinterpret_cast<NMLVDISPINFOA*>(header);
            // A null text means that the edit was given up. The row is checked against the view
            // before it is turned into a slot, since the view is what gives the row its meaning.
            if (info->item.pszText != nullptr && info->item.iItem >= 0 &&
                static_cast<size_t>(info->item.iItem) < m_view.Count())
                RenameEntry(m_view.SlotAt(static_cast<size_t>(info->item.iItem)), info->item.pszText);
            return FALSE;  // the list shows the table's name, whatever happened
        }
        // An entry opened in its own program, or dragged out as a file.
        case NM_DBLCLK:
            // A double click on the empty part of the list comes with row -1 and opens nothing.
            if (reinterpret_cast<NMITEMACTIVATE*>(header)->iItem >= 0)
                OnOpenEntry(false);
            return 0;
        case NM_RETURN:
            OnOpenEntry(false);
            return 0;
        case LVN_BEGINDRAG:
        case LVN_BEGINRDRAG:
            OnBeginDrag();
            return 0;
        }
    } else if (header->hwndFrom == m_tree) {
        switch (header->code) {
        case NM_SETFOCUS:
        case NM_KILLFOCUS:  // Delete takes the tree's folder while the tree has the focus
            UpdateToolbar();
            return 0;
        case TVN_SELCHANGEDA:
            // RebuildTree selects items itself, which sends this same notification. The flag keeps
            // that from changing the folder and rebuilding the rows while the tree is being
            // filled.
            if (!m_bFillingTree) {
                m_folder = FolderOfTreeItem(reinterpret_cast<NMTREEVIEWA*>(header)->itemNew.hItem);
                RebuildRows();
            }
            return 0;
        case TVN_BEGINLABELEDITA: {
            // Only a folder made here and still empty can be renamed in the tree.
            const std::string folder = FolderOfTreeItem(reinterpret_cast<NMTVDISPINFOA*>(header)->item.hItem);
            return m_newFolders.count(folder) ? FALSE : TRUE;
        }
        case TVN_ENDLABELEDITA: {
            const auto* info = reinterpret_cast<NMTVDISPINFOA*>(header);
            if (info->item.pszText == nullptr)
                return FALSE;
            const std::string folder = FolderOfTreeItem(info->item.hItem);
            const size_t cut = folder.rfind('\\');
            const std::string renamed =
                (cut == std::string::npos ? std::string() : folder.substr(0, cut + 1)) + info->item.pszText;
            if (std::strpbrk(info->item.pszText, "\\/:") != nullptr || info->item.pszText[0] == '\0') {
                EditorMessage(m_hWnd, "A folder name cannot be empty or hold \\, / or :.", MB_OK | MB_ICONEXCLAMATION);
                return FALSE;
            }
            // Such a folder exists only in this set, so renaming it swaps one name for another and
            // leaves the table alone. The chosen folder moves along, so that the rebuilt tree
            // selects it under its new name.
            m_newFolders.erase(folder);
            m_newFolders.insert(renamed);
            m_folder = renamed;
            RefreshAll();
            return FALSE;
        }
        }
    } else if (header->code == TTN_GETDISPINFOA) {
        // This comes from the toolbar's tooltip window, not from the toolbar, so it is known by
        // its code; idFrom holds the button's command.
        auto* tip = reinterpret_cast<NMTTDISPINFOA*>(header);
        for (const ToolButton& tool : kToolButtons)
            if (tool.text != nullptr && tool.command == header->idFrom)
                tip->lpszText = const_cast<char*>(tool.text);
    }
    return 0;
}

// Gives the list the text of one cell when it draws. The row leads through the view to a slot of
// the table, so sorting and filtering change what is shown without moving any entry.
void CMainWindow::FillCell(NMLVDISPINFOA* info)
{
    if (!(info->item.mask & LVIF_TEXT) || info->item.iItem < 0 ||
        static_cast<size_t>(info->item.iItem) >= m_view.Count())
        return;
    const size_t slot = m_view.SlotAt(static_cast<size_t>(info->item.iItem));
    const EditorEntry& entry = m_table.Slot(slot);
    const EntryChange change = m_table.ChangeOf(slot);
    // The stored size of data still to be packed is not known until the save, so a compressed
    // entry of this kind shows an empty cell and not an outdated number.
    const bool packedOnSave = !entry.sourcePath.empty() || change == EntryChange::Repacked;
    switch (info->item.iSubItem) {
    case 0: m_cell = entry.name; break;
    case 1: m_cell = WithThousands(entry.size); break;
    case 2: m_cell = packedOnSave && entry.compressed ? "" : WithThousands(entry.storedSize); break;
    case 3: m_cell = entry.compressed ? "Yes" : ""; break;
    // An offset is shown only for an entry that came from the archive and whose bytes are still
    // taken from there; a new or replaced one has no place in the file yet.
    case 4: m_cell = entry.origin < 0 || !entry.sourcePath.empty() ? "" : WithThousands(entry.offset); break;
    case 5: m_cell = ChangeText(change); break;
    default: m_cell.clear(); break;
    }
    // The list reads this pointer after the method has returned, so the text lives in a member. It
    // holds until the next cell is asked for.
    info->item.pszText = const_cast<char*>(m_cell.c_str());
}

void CMainWindow::OnColumnClick(int column)
{
    const EntryColumn chosen = static_cast<EntryColumn>(column);
    // A second click on the sorted column turns the order round, and a click on another column
    // starts ascending.
    const bool ascending = m_view.Column() == chosen ? !m_view.Ascending() : true;
    // The list keeps its selection by row number, and sorting moves entries to other rows. The
    // slots are noted before the sort and selected again after it, so the same entries stay
    // selected.
    const std::vector<size_t> selected = SelectedSlots();
    m_view.Sort(m_table, chosen, ascending);
    HWND header = ListView_GetHeader(m_list);
    for (int i = 0; i < CEditorSettings::kColumns; ++i) {
        HDITEMA item{};
        item.mask = HDI_FORMAT;
        ::SendMessageA(header, HDM_GETITEMA, i, reinterpret_cast<LPARAM>(&item));
        // Both arrows are cleared on each column before one is set, which removes the arrow from
        // the column sorted before.
        item.fmt &= ~(HDF_SORTUP | HDF_SORTDOWN);
        if (i == column)
            item.fmt |= ascending ? HDF_SORTUP : HDF_SORTDOWN;
        ::SendMessageA(header, HDM_SETITEMA, i, reinterpret_cast<LPARAM>(&item));
    }
    SelectSlots(selected);
    ::InvalidateRect(m_list, nullptr, FALSE);
}

// The tree comes before the rows because RebuildTree may respell the chosen folder or fall back to
// the root, and RebuildRows filters by that folder.
void CMainWindow::RefreshAll()
{
    UpdateNotice();
    RebuildTree();
    RebuildRows();
}

// Entries as read from disk whose bytes lie past its end: a download cut short, or a damaged
// file. They stay listed; the line above the list says so, as list says it on the command line.
void CMainWindow::UpdateNotice()
{
    size_t outside = 0;
    // The check needs a file to compare with; a new archive without a path has none.
    if (m_bOpen && !m_path.empty() && m_nDiskSize > 0) {
        for (size_t i = 0; i < m_table.SlotCount(); ++i) {
            const EditorEntry& entry = m_table.Slot(i);
            // Only entries whose bytes still come from the archive count. The sum is made in 64
            // bits so that it cannot wrap at 32. In a file of 1000 bytes, 200 bytes at offset 900
            // end at 1100 and are counted, while an entry that ends at exactly 1000 is not.
            if (entry.live && entry.origin >= 0 && entry.sourcePath.empty() &&
                uint64_t(entry.offset) + entry.storedSize > m_nDiskSize)
                ++outside;
        }
    }
    const std::string text =
        outside == 0 ? std::string()
                     : WithThousands(outside) + (outside == 1 ? " entry lies" : " entries lie") +
                           " outside the file: it is cut short or damaged";
    // The same text means the same visibility, so a refresh that changes nothing skips a whole
    // layout.
    if (text == GetWindowTextString(m_notice))
        return;
    ::SetWindowTextA(m_notice, text.c_str());
    ::ShowWindow(m_notice, text.empty() ? SW_HIDE : SW_SHOWNA);
    Layout();
}

// Shows the table's folders together with the new, still empty ones, and keeps m_treeItems as the
// map from a folder's path to its item. The archive itself is the root, under the empty path.
void CMainWindow::RebuildTree()
{
    const std::vector<std::string> folders = TreeFolders(m_table, m_newFolders);
    // The folder chosen stays chosen under the spelling the tree now shows it by.
    if (!m_folder.empty()) {
        const auto chosen = std::find_if(folders.begin(), folders.end(), [&](const std::string& folder) {
            return SameGameName(folder.c_str(), m_folder.c_str());
        });
        // A folder that is gone, perhaps with its last entry, gives way to the root, so the rows
        // are not filtered by a folder the tree no longer shows.
        m_folder = chosen == folders.end() ? std::string() : *chosen;
    }

    // A path without a separator works too: find_last_of then gives npos, and npos + 1 wraps to 0,
    // which keeps the whole string.
    const std::string rootName = m_bOpen ? (m_path.empty() ? std::string("(new archive)")
                                                          : m_path.substr(m_path.find_last_of("\\/") + 1))
                                         : std::string("(no archive)");
    m_bFillingTree = true;
    // The same folders as shown (an edit of entries within them, a save): the tree stays as it
    // is, folders open as the user left them; a thousand items made again cost more than the
    // pass over the names.
    const bool same = rootName == m_treeRoot && m_treeItems.size() == folders.size() + 1 &&
                      std::all_of(folders.begin(), folders.end(),
                                  [&](const std::string& folder) { return m_treeItems.count(folder) > 0; });
    if (same) {
        // An empty m_folder finds the root, which is stored under the empty key.
        TreeView_SelectItem(m_tree, m_treeItems[m_folder]);
        TreeView_EnsureVisible(m_tree, m_treeItems[m_folder]);
        m_bFillingTree = false;
        return;
    }
    ::SendMessageA(m_tree, WM_SETREDRAW, FALSE, 0);
    TreeView_DeleteAllItems(m_tree);
    m_treeItems.clear();
    m_treeRoot = rootName;
    TVINSERTSTRUCTA insert{};
    insert.hParent = TVI_ROOT;
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT;
    insert.item.pszText = const_cast<char*>(rootName.c_str());
    HTREEITEM root = TreeView_InsertItem(m_tree, &insert);
    m_treeItems[""] = root;
    for (const std::string& folder : folders) {  // sorted, so a parent comes before its children
        const size_t cut = folder.rfind('\\');
        const std::string parent = cut == std::string::npos ? std::string() : folder.substr(0, cut);
        const std::string leaf = cut == std::string::npos ? folder : folder.substr(cut + 1);
        // For Art\Maps\Desert the parent is Art\Maps and the label Desert. The count is asked
        // first because operator[] would add a null item for an unknown parent; such a folder
        // hangs from the root instead.
        insert.hParent = m_treeItems.count(parent) ? m_treeItems[parent] : root;
        insert.item.pszText = const_cast<char*>(leaf.c_str());
        m_treeItems[folder] = TreeView_InsertItem(m_tree, &insert);
    }
    TreeView_Expand(m_tree, root, TVE_EXPAND);
    TreeView_SelectItem(m_tree, m_treeItems[m_folder]);
    TreeView_EnsureVisible(m_tree, m_treeItems[m_folder]);
    ::SendMessageA(m_tree, WM_SETREDRAW, TRUE, 0);
    ::InvalidateRect(m_tree, nullptr, TRUE);
    m_bFillingTree = false;
}

// Searches the map backwards, from item to path. An item that is not known gives the empty path,
// the same answer as the root.
std::string CMainWindow::FolderOfTreeItem(HTREEITEM item) const
{
    for (const auto& known : m_treeItems)
        if (known.second == item)
            return known.first;
    return std::string();
}

void CMainWindow::RebuildRows()
{
    // Read before the view is rebuilt, since SelectedSlots turns rows into slots through the old
    // view; afterwards the same row numbers may mean other entries.
    const std::vector<size_t> selected = SelectedSlots();
    m_view.Rebuild(m_table, m_folder, CEntryFilter(GetWindowTextString(m_filter)));
    // A new row count moves the scroll bar, and a list that redraws it there and then takes as
    // long as the filter pass itself: it is drawn with the rows, when the window next paints.
    // The same count (an edit that keeps the rows, a save) is not set again: under Wine that
    // too costs tens of milliseconds for a large list.
    if (ListView_GetItemCount(m_list) != static_cast<int>(m_view.Count())) {
        ::SendMessageA(m_list, WM_SETREDRAW, FALSE, 0);
        // LVSICF_NOSCROLL keeps the list where it was scrolled to when the count changes.
        ListView_SetItemCountEx(m_list, static_cast<int>(m_view.Count()), LVSICF_NOSCROLL);
        ::SendMessageA(m_list, WM_SETREDRAW, TRUE, 0);
    }
    SelectSlots(selected);
    ::ShowWindow(m_emptyHint, m_bOpen ? SW_HIDE : SW_SHOWNA);
    ::RedrawWindow(m_list, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME);
    UpdateStatus();
    UpdateTitle();
    UpdateToolbar();
    UpdatePreviewLater();
}

std::vector<size_t> CMainWindow::SelectedSlots() const
{
    // An owner-data list keeps its selection as ranges, which may reach past rows that are
    // gone; only rows that exist count, each once.
    std::vector<size_t> slots;
    for (int row = ListView_GetNextItem(m_list, -1, LVNI_SELECTED);
         row >= 0 && static_cast<size_t>(row) < m_view.Count();) {
        slots.push_back(m_view.SlotAt(static_cast<size_t>(row)));
        const int next = ListView_GetNextItem(m_list, row, LVNI_SELECTED);
        // Stops at the -1 that ends the search, and at any answer that does not move forward, so
        // the loop cannot run for ever.
        if (next <= row)
            break;
        row = next;
    }
    return slots;
}

// Replaces the selection with the rows that show these slots. Slots the view leaves out are passed
// over, so after a narrower filter only the entries still visible are selected. Each change of
// state comes back through OnNotify and refreshes the status and toolbar.
void CMainWindow::SelectSlots(const std::vector<size_t>& slots)
{
    // Clearing a selection that is not there still walks every row of a large list.
    if (ListView_GetSelectedCount(m_list) > 0 || ListView_GetNextItem(m_list, -1, LVNI_FOCUSED) >= 0)
        ListView_SetItemState(m_list, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    if (slots.empty())
        return;
    const std::set<size_t> wanted(slots.begin(), slots.end());
    int first = -1;
    for (size_t row = 0; row < m_view.Count(); ++row) {
        if (!wanted.count(m_view.SlotAt(row)))
            continue;
        ListView_SetItemState(m_list, static_cast<int>(row), LVIS_SELECTED, LVIS_SELECTED);
        // The first match from the top takes the focus and is scrolled into view, whatever the
        // order of the slots passed in.
        if (first < 0)
            first = static_cast<int>(row);
    }
    if (first >= 0) {
        ListView_SetItemState(m_list, first, LVIS_FOCUSED, LVIS_FOCUSED);
        ListView_EnsureVisible(m_list, first, FALSE);
    }
}

void CMainWindow::UpdateStatus()
{
    // The list is created before the status bar and may send notifications in between, when there
    // is nothing to write to yet.
    if (m_status == nullptr)
        return;
    const int selected = ListView_GetSelectedCount(m_list);
    std::string shown = WithThousands(m_view.Count()) + " of " + WithThousands(m_table.LiveCount()) +
                        " entries shown";
    if (selected > 0)
        shown += ", " + WithThousands(static_cast<uint64_t>(selected)) + " selected";
    const std::string bytes = WithThousands(m_view.ShownBytes()) + " bytes";
    const std::string format = !m_bOpen ? "" : (m_table.Format() == ArchiveFormat::Big4 ? "BIG4" : "BIGF");
    const std::string changes = m_table.Modified() ? "Unsaved changes" : "";
    // The order is that of the parts set in Layout.
    const std::string* texts[] = {&shown, &bytes, &format, &changes};
    for (int i = 0; i < 4; ++i)
        ::SendMessageA(m_status, SB_SETTEXTA, i, reinterpret_cast<LPARAM>(texts[i]->c_str()));
}

void CMainWindow::UpdateTitle()
{
    std::string title = "Tarnquil Editor";
    if (m_bOpen) {
        const std::string name = m_path.empty() ? std::string("Untitled") : m_path.substr(m_path.find_last_of("\\/") + 1);
        title = name + (m_table.Modified() ? "*" : "") + " - " + title;
    }
    // Compared first, so that the frequent calls from RebuildRows do not redraw the title bar when
    // nothing has changed.
    if (GetWindowTextString(m_hWnd) != title)
        ::SetWindowTextA(m_hWnd, title.c_str());
}

// Whether command `id` can run now: the one rule that its menu item and its toolbar button
// both follow. Cheap, since the toolbar asks on every change of the selection.
bool CMainWindow::CanRun(UINT id) const
{
    const bool idle = !m_work || m_bQuietWork;  // a command finishes quiet work first
    const int selected = ListView_GetSelectedCount(m_list);
    const bool rows = selected > 0;
    switch (id) {
    case ID_FILE_NEW:
    case ID_FILE_OPEN: return idle;
    // A new archive can be saved even without changes, because it has no file yet.
    case ID_FILE_SAVE: return idle && m_bOpen && (m_table.Modified() || m_path.empty());
    case ID_FILE_SAVE_AS:
    case ID_EDIT_ADD_FILES:
    case ID_EDIT_ADD_FOLDER:
    case ID_EDIT_NEW_FOLDER: return idle && m_bOpen;
    case ID_EDIT_UNDO: return idle && m_table.CanUndo();
    case ID_EDIT_REDO: return idle && m_table.CanRedo();
    case ID_EDIT_REPLACE:
    case ID_EDIT_RENAME: return idle && selected == 1;
    // Delete acts on the selected rows, or on the tree's folder while the tree has the focus. The
    // answer therefore changes with the focus alone, which is why OnNotify refreshes the toolbar
    // when the tree gains or loses it.
    case ID_EDIT_DELETE: return idle && (rows || (!m_folder.empty() && ::GetFocus() == m_tree));
    case ID_EDIT_COMPRESS:
    case ID_EDIT_OPEN_ENTRY:
    case ID_EDIT_OPEN_WITH: return idle && rows;
    case ID_EXTRACT_SELECTED: return idle && rows && !m_path.empty();
    case ID_EXTRACT_FOLDER:
    case ID_EXTRACT_ALL: return idle && !m_path.empty();
    case ID_EDIT_SEARCH: return m_bOpen;
    }
    // A command without a rule counts as able to run.
    return true;
}

// The toolbar follows the window's state as it changes, not only when a menu opens: a button
// is set only when its state differs, so a selection of many rows costs no redraws.
void CMainWindow::UpdateToolbar()
{
    if (m_toolbar == nullptr || m_list == nullptr)
        return;
    for (const ToolButton& tool : kToolButtons) {
        if (tool.text == nullptr)
            continue;
        const bool on = CanRun(tool.command);
        if ((::SendMessageA(m_toolbar, TB_ISBUTTONENABLED, tool.command, 0) != 0) != on)
            ::SendMessageA(m_toolbar, TB_ENABLEBUTTON, tool.command, MAKELPARAM(on ? TRUE : FALSE, 0));
    }
}

void CMainWindow::UpdateMenus()
{
    // The ids that are greyed by CanRun. A rule added there has no effect on the menu bar until
    // its id is listed here as well.
    static const UINT kRuled[] = {
        ID_FILE_NEW,        ID_FILE_OPEN,         ID_FILE_SAVE,       ID_FILE_SAVE_AS,     ID_EDIT_UNDO,
        ID_EDIT_REDO,       ID_EDIT_ADD_FILES,    ID_EDIT_ADD_FOLDER, ID_EDIT_REPLACE,     ID_EDIT_DELETE,
        ID_EDIT_RENAME,     ID_EDIT_NEW_FOLDER,   ID_EDIT_COMPRESS,   ID_EXTRACT_SELECTED, ID_EXTRACT_FOLDER,
        ID_EXTRACT_ALL,     ID_EDIT_SEARCH,       ID_EDIT_OPEN_ENTRY, ID_EDIT_OPEN_WITH,
    };
    HMENU menu = ::GetMenu(m_hWnd);
    for (const UINT id : kRuled)
        ::EnableMenuItem(menu, id, MF_BYCOMMAND | (CanRun(id) ? MF_ENABLED : MF_GRAYED));
    UpdateToolbar();
    ::CheckMenuItem(menu, ID_EXTRACT_UNPACK,
                    MF_BYCOMMAND | (m_settings.unpackOnExtract ? MF_CHECKED : MF_UNCHECKED));
    const std::vector<size_t> selected = SelectedSlots();
    // all_of is true for an empty range, so without the first test the item would be checked when
    // nothing is selected.
    const bool allCompressed = !selected.empty() &&
                               std::all_of(selected.begin(), selected.end(),
                                           [&](size_t slot) { return m_table.Slot(slot).compressed; });
    ::CheckMenuItem(menu, ID_EDIT_COMPRESS, MF_BYCOMMAND | (allCompressed ? MF_CHECKED : MF_UNCHECKED));
    ::CheckMenuItem(menu, ID_VIEW_PREVIEW, MF_BYCOMMAND | (m_settings.previewShown ? MF_CHECKED : MF_UNCHECKED));
}

// Fills the submenu of recent files again from the settings. It is found by position, as the first
// item with a submenu in the first menu of the bar, so the menu resource has to keep that order.
void CMainWindow::UpdateRecentMenu()
{
    HMENU file = ::GetSubMenu(::GetMenu(m_hWnd), 0);
    HMENU recent = nullptr;
    for (int i = 0; i < ::GetMenuItemCount(file); ++i)
        if ((recent = ::GetSubMenu(file, i)) != nullptr)
            break;
    if (recent == nullptr)
        return;
    while (::GetMenuItemCount(recent) > 0)
        ::DeleteMenu(recent, 0, MF_BYPOSITION);
    if (m_settings.recent.empty())
        ::AppendMenuA(recent, MF_STRING | MF_GRAYED, ID_FILE_RECENT_FIRST, "(none)");
    for (size_t i = 0; i < m_settings.recent.size(); ++i) {
        // The number is the item's access key, and the id counts up from ID_FILE_RECENT_FIRST,
        // from which OnCommand gets the index back.
        const std::string text = "&" + std::to_string(i + 1) + " " + m_settings.recent[i];
        ::AppendMenuA(recent, MF_STRING, ID_FILE_RECENT_FIRST + i, text.c_str());
    }
}

void CMainWindow::OnContextMenu(HWND control, POINT at)
{
    if (control != m_list && control != m_tree)
        return;
    if (at.x == -1 && at.y == -1) {  // from the keyboard: beside the focus
        RECT rect;
        ::GetWindowRect(control, &rect);
        at = {rect.left + Scale(16), rect.top + Scale(16)};
    } else if (control == m_tree) {
        TVHITTESTINFO hit{};
        hit.pt = at;
        ::ScreenToClient(m_tree, &hit.pt);
        // A right click does not select a tree item by itself. Selecting it here changes m_folder
        // through OnNotify, so the menu's commands act on the folder under the pointer and not on
        // the one chosen before.
        if (HTREEITEM item = TreeView_HitTest(m_tree, &hit))
            TreeView_SelectItem(m_tree, item);
    }
    HMENU menu = ::CreatePopupMenu();
    if (control == m_list) {
        ::AppendMenuA(menu, MF_STRING, ID_EDIT_OPEN_ENTRY, "&Open\tEnter");
        ::AppendMenuA(menu, MF_STRING, ID_EDIT_OPEN_WITH, "Open &With...");
        ::AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
        ::AppendMenuA(menu, MF_STRING, ID_EXTRACT_SELECTED, "E&xtract...");
        ::AppendMenuA(menu, MF_STRING, ID_EDIT_REPLACE, "Re&place with File...");
        ::AppendMenuA(menu, MF_STRING, ID_EDIT_RENAME, "Re&name\tF2");
        ::AppendMenuA(menu, MF_STRING, ID_EDIT_DELETE, "&Delete\tDel");
        ::AppendMenuA(menu, MF_STRING, ID_EDIT_COMPRESS, "Store &Compressed");
        ::AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
        ::AppendMenuA(menu, MF_STRING, ID_EDIT_ADD_FILES, "Add &Files...");
    } else {
        ::AppendMenuA(menu, MF_STRING, ID_EXTRACT_FOLDER, "E&xtract Folder...");
        ::AppendMenuA(menu, MF_STRING, ID_EDIT_ADD_FILES, "Add &Files...");
        ::AppendMenuA(menu, MF_STRING, ID_EDIT_ADD_FOLDER, "Add Fol&der...");
        ::AppendMenuA(menu, MF_STRING, ID_EDIT_NEW_FOLDER, "New F&older");
        ::AppendMenuA(menu, MF_STRING, ID_EDIT_DELETE, "&Delete Folder");
    }
    UpdateMenus();
    ::TrackPopupMenu(menu, TPM_RIGHTBUTTON, at.x, at.y, 0, m_hWnd, nullptr);
    ::DestroyMenu(menu);
}

// Finds the folder that a drop at this point is meant for: the tree item under it, the folder of
// the list row under it, or else the folder now chosen.
std::string CMainWindow::DropFolderAt(POINT clientPoint) const
{
    POINT screen = clientPoint;
    ::ClientToScreen(m_hWnd, &screen);
    RECT treeRect, listRect;
    ::GetWindowRect(m_tree, &treeRect);
    ::GetWindowRect(m_list, &listRect);
    if (::PtInRect(&treeRect, screen)) {
        TVHITTESTINFO hit{};
        hit.pt = screen;
        ::ScreenToClient(m_tree, &hit.pt);
        HTREEITEM item = TreeView_HitTest(m_tree, &hit);
        return item != nullptr ? FolderOfTreeItem(item) : m_folder;
    }
    if (::PtInRect(&listRect, screen)) {
        LVHITTESTINFO hit{};
        hit.pt = screen;
        ::ScreenToClient(m_list, &hit.pt);
        const int row = ListView_HitTest(m_list, &hit);
        if (row >= 0 && static_cast<size_t>(row) < m_view.Count()) {
            const std::string key = EntryNameKey(m_table.Slot(m_view.SlotAt(static_cast<size_t>(row))).name);
            // For a key such as art\maps\a.tga this gives art\maps; a name without a folder gives
            // the empty path, the root.
            const size_t cut = key.rfind('\\');
            return cut == std::string::npos ? std::string() : key.substr(0, cut);
        }
    }
    return m_folder;
}

void CMainWindow::OnDropFiles(HDROP drop)
{
    std::vector<std::string> paths;
    // The index 0xFFFFFFFF asks for the number of files instead of a name.
    const UINT count = ::DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        char path[MAX_PATH] = "";
        if (::DragQueryFileA(drop, i, path, sizeof(path)) > 0)
            paths.push_back(path);
    }
    // The paths and the point are read before DragFinish frees the drop's memory, and that call
    // comes before the first return, so it is freed on every way out.
    POINT at{0, 0};
    ::DragQueryPoint(drop, &at);
    ::DragFinish(drop);
    if (m_bQuietWork)
        OnWorkDone();
    if (paths.empty() || m_work)
        return;
    ::SetForegroundWindow(m_hWnd);

    // One archive of the family dropped: open it, unless it is meant as an entry.
    bool isArchive = false;
    if (paths.size() == 1) {
        HANDLE file = ::CreateFileA(paths[0].c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, 0, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            char signature[4] = {};
            DWORD read = 0;
            // The first four bytes decide, not the file's extension. A file shorter than that
            // fails the length test and is treated as one to add.
            isArchive = ::ReadFile(file, signature, 4, &read, nullptr) && read == 4 &&
                        (std::memcmp(signature, "BIGF", 4) == 0 || std::memcmp(signature, "BIG4", 4) == 0);
            ::CloseHandle(file);
        }
    }
    if (isArchive) {
        // With nothing open there is no archive it could be added to, so it is opened without a
        // question.
        int answer = IDYES;
        if (m_bOpen)
            answer = EditorMessage(m_hWnd,
                                   paths[0] + " is an archive.\n\nOpen it? Choose No to add it to this "
                                              "archive as an entry.",
                                   MB_YESNOCANCEL | MB_ICONQUESTION);
        if (answer == IDYES) {
            const std::string path = paths[0];
            ThenDiscard([this, path] { OpenPath(path); });
            return;
        }
        if (answer != IDNO)
            return;
    }
    // Other files dropped on an empty window start a new BIGF archive. The empty path marks it as
    // not yet saved.
    if (!m_bOpen) {
        m_table.Reset(ArchiveFormat::Bigf);
        m_bOpen = true;
        m_path.clear();
    }
    AddSources(paths, DropFolderAt(at));
}

void CMainWindow::RememberLayout()
{
    WINDOWPLACEMENT placement{};
    placement.length = sizeof(placement);
    if (::GetWindowPlacement(m_hWnd, &placement)) {
        // This is the window's place when neither maximized nor minimized, so a window closed
        // maximized still has a normal size to go back to.
        m_settings.window = placement.rcNormalPosition;
        m_settings.maximized = placement.showCmd == SW_SHOWMAXIMIZED;
    }
    for (int i = 0; i < CEditorSettings::kColumns; ++i)
        m_settings.columnWidths[i] = ListView_GetColumnWidth(m_list, i);
    m_settings.Save();
}

// Closing during a save lets it finish and then closes: the user asked to close, not to lose
// the save they started (Cancel in its window is there for that). A save that fails or is
// cancelled keeps the window open with its report, the changes still pending. Other work
// (reading, extracting) is stopped: nothing of the user's is lost by that.
void CMainWindow::OnClose()
{
    // Quiet work is stopped first, so the tests below concern only the work the user would be
    // waiting for.
    StopQuietWork();
    if (m_work && m_bSaving) {
        // Runs this method again once the save is over, so that closing then goes through the same
        // checks from the start.
        m_afterSave = [this] { OnClose(); };
        return;
    }
    if (m_work) {
        m_work->Callback().Cancel();
        return;
    }
    ThenDiscard([this] { ::DestroyWindow(m_hWnd); });
}

// Runs on WM_DESTROY, when the child windows still exist. RememberLayout depends on that, since it
// reads the column widths from the list.
void CMainWindow::OnDestroy()
{
    StopQuietWork();
    m_search.reset();
    CloseOpenedEntries();
    RememberLayout();
    ::DragAcceptFiles(m_hWnd, FALSE);
    ::PostQuitMessage(0);
}
