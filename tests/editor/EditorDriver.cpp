/*
 * Drives the running editor from the test's process by window messages, and by typed keys where
 * shortcuts are tested. Queries that pass a pointer use a block of the editor's own memory: it is
 * filled there, the message is sent, and the answer is read back. Sent messages return when
 * handled; posted ones are followed by WaitForPostedInput, and long work by WaitIdle. Commands
 * that open a dialog are posted, then the dialog is found and answered. Waits that run out and
 * items that cannot be found are reported as DesktopDriverError.
 */
#include "EditorDriver.h"

#include "CommonDialogs.h"
#include "editor/Resource.h"

#include <commctrl.h>
#include <shlobj.h>

#include <cstring>

namespace desktop {

namespace {

// Picks the main window out of the program's windows; the title would not do, as it changes with
// the archive and its unsaved edits.
constexpr const char* kMainClass = "TarnquilEditorWindow";

// Copies a T out of the editor's memory byte by byte, so T must be a plain structure such as RECT.
// The offset counts bytes.
template <class T>
T ReadBack(const RemoteMemory& memory, size_t offset = 0)
{
    T value{};
    memory.Read(offset, &value, sizeof value);
    return value;
}

}  // namespace

// Launches the program and returns only when its main window is visible, since every other method
// sends to m_main or to its controls.
EditorProgram::EditorProgram(const std::string& exePath, const std::string& arguments, DWORD timeoutMs)
    : m_process(DesktopProcess::Launch(exePath, "", arguments))
{
    m_main = WaitForTopLevelWindow(
        m_process.Id(), [](HWND window) { return IsWindowVisible(window) && ClassNameOf(window) == kMainClass; },
        timeoutMs, "the editor's main window");
    desktop::Sync(m_main);
}

RemoteListView EditorProgram::List() const
{
    return RemoteListView(m_process.Handle(), Item(IDC_ENTRIES));
}

// The low word of the answer is the length without the final 0, hence the + 1: "BIG4" has length
// 4, takes 5 bytes, and is cut to 4 again at the 0. The status bar writes through the pointer in
// its own process, so the buffer must lie there.
std::string EditorProgram::StatusPart(int part) const
{
    HWND status = Item(IDC_STATUS);
    const LRESULT length = Send(status, SB_GETTEXTLENGTHA, part, 0);
    RemoteMemory memory(m_process.Handle(), LOWORD(length) + 1);
    Send(status, SB_GETTEXTA, part, memory.AsParam());
    std::string text(LOWORD(length) + 1, '\0');
    memory.Read(0, &text[0], text.size());
    text.resize(text.find('\0'));
    return text;
}

// Returns when the window has handled the command. A command that shows a modal dialog would block
// the test here; CommandWithoutWaiting is for those.
void EditorProgram::Command(UINT id)
{
    Send(m_main, WM_COMMAND, MAKEWPARAM(id, 0), 0);
}

void EditorProgram::CommandWithoutWaiting(UINT id)
{
    Post(m_main, WM_COMMAND, MAKEWPARAM(id, 0), 0);
}

// Goes straight to the control, so the editor need not be in front as it must be for TypeKeys.
void EditorProgram::PressKey(int controlId, UINT virtualKey)
{
    desktop::PressKey(Item(controlId), virtualKey);
    WaitForPostedInput();
}

void EditorProgram::BringToFront() const
{
    // Typed keys go to the window in front, whichever program's it is.
    WaitUntil([&] {
        // Asked again on each poll, because Windows may refuse to change the foreground window.
        SetForegroundWindow(m_main);
        return GetForegroundWindow() == m_main;
    }, kDefaultTimeoutMs, "the editor's window in front");
    desktop::Sync(m_main);
}

// For keys whose effect the caller awaits itself; the editor may not have handled them yet when
// this returns.
void EditorProgram::TypeKeysWithoutWaiting(const std::vector<WORD>& down)
{
    BringToFront();
    desktop::TypeKeys(down);
}

// Types the keys and returns when the editor has handled them, with the focus moved to the filter
// box as the proof and then moved back.
void EditorProgram::TypeKeys(const std::vector<WORD>& down)
{
    BringToFront();
    const HWND before = FocusOf(m_main);
    const HWND filter = Item(IDC_FILTER);
    // With the focus already there, its arrival would also prove nothing.
    if (before == filter)
        throw DesktopDriverError("keys typed into the filter box would edit its text");
    desktop::TypeKeys(down);
    // Typed input is taken after posted messages, in the order it was typed: Ctrl+F typed
    // behind the keys moves the focus to the filter box once they are handled. While work the
    // keys started runs, the window takes no command: then Ctrl+F is typed again once the work
    // is over. Tab goes round the panes back to where the focus was.
    bool handled = false;
    for (int tries = 0; tries < 3 && !handled; ++tries) {
        WaitIdle();
        desktop::TypeKeys({VK_CONTROL, 'F'});
        const ULONGLONG until = GetTickCount64() + 3000;
        // Ends when the focus has arrived, after 3 seconds, or as soon as Open is disabled, which
        // means the keys started work and Ctrl+F may be lost. In that case the next round waits
        // for the work to end and types it again.
        while (!(handled = FocusOf(m_main) == filter) && GetTickCount64() < until && IsCommandEnabled(ID_FILE_OPEN))
            Sleep(20);
    }
    if (!handled)
        throw DesktopDriverError("the typed keys were not handled");
    // Each Tab is waited for before the focus is looked at again, or the loop would step past the
    // pane it started from. The count bounds the loop.
    for (int i = 0; i < 8 && FocusOf(m_main) != before; ++i) {
        desktop::PressKeyOnFocus(m_main, VK_TAB);
        WaitForPostedInput();
    }
}

void EditorProgram::WaitForPostedInput() const
{
    // A sent message is handled before posted ones, and Wine's WaitForInputIdle returns at once
    // once the program has been idle: a marker posted behind the input (the list's hover time,
    // which nothing here uses) says the input was handled when the list has taken it.
    WaitForInputIdle(m_process.Handle(), kDefaultTimeoutMs);
    HWND list = Item(IDC_ENTRIES);
    const LRESULT hover = Send(list, LVM_GETHOVERTIME, 0, 0);
    // Must differ from the present value, or the wait below would end before the marker was taken:
    // 4321 normally, 4322 if the list already has 4321.
    const LPARAM marker = hover == 4321 ? 4322 : 4321;
    Post(list, LVM_SETHOVERTIME, 0, marker);
    WaitUntil([&] { return Send(list, LVM_GETHOVERTIME, 0, 0) == marker; }, kDefaultTimeoutMs,
              "the posted input to be handled");
    // Puts the old value back, so the list is left as it was found.
    Send(list, LVM_SETHOVERTIME, 0, hover);
    desktop::Sync(m_main);
}

// Asks the toolbar, not the menu, so it holds for commands that have a button; for any other id
// the answer is false.
bool EditorProgram::IsCommandEnabled(UINT id) const
{
    return Send(Item(IDC_TOOLBAR), TB_ISBUTTONENABLED, id, 0) != 0;
}

void EditorProgram::WaitIdle(DWORD timeoutMs) const
{
    // The Open button is disabled while the editor works, so its state stands for the whole
    // program's.
    WaitUntil([&] { return IsCommandEnabled(ID_FILE_OPEN); }, timeoutMs, "the editor's work to end");
    desktop::Sync(m_main);
}

std::vector<std::string> EditorProgram::Names() const
{
    const RemoteListView list = List();
    std::vector<std::string> names;
    const int count = list.Count();
    for (int row = 0; row < count; ++row)
        names.push_back(list.Text(row, 0));
    return names;
}

// Replaces the selection. The focus goes to the topmost matching row, whatever the order of
// `names`. A name that is not listed is passed over, and one listed twice selects both rows.
void EditorProgram::SelectNames(const std::vector<std::string>& names)
{
    const RemoteListView list = List();
    // Row -1 stands for all rows: their selection and focus are cleared first.
    list.SetState(-1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    bool focused = false;
    const std::vector<std::string> rows = Names();
    for (size_t row = 0; row < rows.size(); ++row) {
        for (const std::string& name : names) {
            if (rows[row] != name)
                continue;
            const UINT state = focused ? LVIS_SELECTED : LVIS_SELECTED | LVIS_FOCUSED;
            list.SetState(static_cast<int>(row), state, state);
            focused = true;
        }
    }
    desktop::Sync(m_main);
}

// The block holds the query and, right behind it, the room for the text. pszText must be an
// address in the editor's process, so it comes from memory.At and not from a local buffer. A text
// of 512 characters or more comes back cut.
std::string EditorProgram::TreeText(HWND tree, HTREEITEM item) const
{
    constexpr size_t kCapacity = 512;
    RemoteMemory memory(m_process.Handle(), sizeof(TVITEMA) + kCapacity);
    TVITEMA query{};
    query.mask = TVIF_TEXT;
    query.hItem = item;
    query.pszText = static_cast<char*>(memory.At(sizeof query));
    query.cchTextMax = static_cast<int>(kCapacity);
    memory.Write(0, &query, sizeof query);
    Send(tree, TVM_GETITEMA, 0, memory.AsParam());
    std::string text(kCapacity, '\0');
    memory.Read(sizeof query, &text[0], text.size());
    text.resize(text.find('\0'));
    return text;
}

// Goes through the siblings in a loop and through the children by recursion; a null item, as a
// folder without children gives, ends it. Parents come before their children: data, data\art,
// data\ini.
void EditorProgram::WalkTree(HWND tree, HTREEITEM item, const std::string& path,
                             std::vector<std::pair<std::string, HTREEITEM>>& out) const
{
    for (; item != nullptr;
         item = reinterpret_cast<HTREEITEM>(Send(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(item)))) {
        const std::string here = path.empty() ? TreeText(tree, item) : path + "\\" + TreeText(tree, item);
        out.emplace_back(here, item);
        // Leaves the folders open, so that FolderPoint later finds a rectangle for any of them.
        Send(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(item));
        const auto child = reinterpret_cast<HTREEITEM>(
            Send(tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(item)));
        WalkTree(tree, child, here, out);
    }
}

std::vector<std::pair<std::string, HTREEITEM>> EditorProgram::TreeItems() const
{
    HWND tree = Item(IDC_FOLDERS);
    const auto root = reinterpret_cast<HTREEITEM>(Send(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
    std::vector<std::pair<std::string, HTREEITEM>> items;
    // The root is listed under the empty name and its label is never read, so paths begin with the
    // first folder, as in entry names.
    items.emplace_back("", root);
    WalkTree(tree, reinterpret_cast<HTREEITEM>(Send(tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(root))),
             "", items);
    return items;
}

std::vector<std::string> EditorProgram::Folders() const
{
    std::vector<std::string> folders;
    for (const auto& item : TreeItems())
        folders.push_back(item.first);
    return folders;
}

// Walks the whole tree again each time, since item handles from an earlier walk may be gone after
// an edit. Throws when the folder is not there.
void EditorProgram::SelectFolder(const std::string& folder) const
{
    for (const auto& item : TreeItems()) {
        if (item.first == folder) {
            Send(Item(IDC_FOLDERS), TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item.second));
            desktop::Sync(m_main);
            return;
        }
    }
    throw DesktopDriverError("no folder \"" + folder + "\" in the editor's tree");
}

POINT EditorProgram::FolderPoint(const std::string& folder) const
{
    // Selecting the folder scrolls it into view and gives its handle as the caret item, but also
    // changes what the list shows.
    SelectFolder(folder);
    HWND tree = Item(IDC_FOLDERS);
    const auto item = reinterpret_cast<HTREEITEM>(Send(tree, TVM_GETNEXTITEM, TVGN_CARET, 0));
    RemoteMemory memory(m_process.Handle(), sizeof(RECT));
    RECT rect{};
    std::memcpy(&rect, &item, sizeof item);  // TVM_GETITEMRECT takes the item in the rectangle
    memory.Write(0, &rect, sizeof rect);
    // TRUE asks for the rectangle of the text alone, so its middle lies on the label.
    Send(tree, TVM_GETITEMRECT, TRUE, memory.AsParam());
    rect = ReadBack<RECT>(memory);
    POINT point{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
    // From the tree's coordinates to the main window's, which DropAt expects.
    MapWindowPoints(tree, m_main, &point, 1);
    return point;
}

void EditorProgram::SetFilter(const std::string& text)
{
    SetText(Item(IDC_FILTER), text);
    desktop::Sync(m_main);
}

void EditorProgram::ClickColumn(int column)
{
    // A click of the left button in the middle of the column's header.
    HWND list = Item(IDC_ENTRIES);
    HWND header = reinterpret_cast<HWND>(Send(list, LVM_GETHEADER, 0, 0));
    RemoteMemory memory(m_process.Handle(), sizeof(RECT));
    Send(header, HDM_GETITEMRECT, column, memory.AsParam());
    RECT rect = ReadBack<RECT>(memory);
    // A heading out of sight is scrolled to first, as a user would.
    POINT left{rect.left, 0}, right{rect.right, 0};
    // The header's own coordinates do not change as the list scrolls sideways; mapped to the list
    // they tell whether the column is in sight.
    MapWindowPoints(header, list, &left, 1);
    MapWindowPoints(header, list, &right, 1);
    RECT client{};
    GetClientRect(list, &client);
    if (left.x < 0 || right.x > client.right) {
        // Scrolls by the distance from the list's left edge: 900 brings a heading at 900 towards
        // that edge, and -120 scrolls back by 120.
        Send(list, LVM_SCROLL, left.x, 0);
        desktop::Sync(m_main);
        Send(header, HDM_GETITEMRECT, column, memory.AsParam());
        rect = ReadBack<RECT>(memory);
    }
    const LPARAM at = MAKELPARAM((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    Post(header, WM_MOUSEMOVE, 0, at);
    Post(header, WM_LBUTTONDOWN, MK_LBUTTON, at);
    Post(header, WM_LBUTTONUP, 0, at);
    desktop::Sync(header);
    desktop::Sync(m_main);
}

void EditorProgram::DropOnFolder(const std::vector<std::string>& paths, const std::string& folder)
{
    DropAt(paths, FolderPoint(folder));
}

// A negative row means the empty part of the list: the point lies 4 pixels above its lower edge,
// below the last row while the rows do not fill the list.
void EditorProgram::DropOnList(const std::vector<std::string>& paths, int row)
{
    HWND list = Item(IDC_ENTRIES);
    RECT rect{};
    GetClientRect(list, &rect);
    POINT point{(rect.right) / 2, rect.bottom - 4};
    if (row >= 0)
        point = RowPoint(row);
    MapWindowPoints(list, m_main, &point, 1);
    DropAt(paths, point);
}

POINT EditorProgram::RowPoint(int row) const
{
    RemoteMemory memory(m_process.Handle(), sizeof(RECT));
    RECT item{};
    // The message reads in `left` which part of the row is wanted and then overwrites the whole
    // rectangle. The point returned is in the list's coordinates.
    item.left = LVIR_LABEL;
    memory.Write(0, &item, sizeof item);
    Send(Item(IDC_ENTRIES), LVM_GETITEMRECT, row, memory.AsParam());
    item = ReadBack<RECT>(memory);
    return {(item.left + item.right) / 2, (item.top + item.bottom) / 2};
}

void EditorProgram::DoubleClickRow(int row)
{
    HWND list = Item(IDC_ENTRIES);
    const POINT point = RowPoint(row);
    const LPARAM at = MAKELPARAM(point.x, point.y);
    Post(list, WM_MOUSEMOVE, 0, at);
    Post(list, WM_LBUTTONDOWN, MK_LBUTTON, at);
    Post(list, WM_LBUTTONUP, 0, at);
    // Windows makes double clicks only out of real mouse input, so the message is posted here, in
    // the place of the second press.
    Post(list, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
    Post(list, WM_LBUTTONUP, 0, at);
    WaitForPostedInput();
}

void EditorProgram::DropAt(const std::vector<std::string>& paths, POINT clientPoint)
{
    // An HDROP is a block of the receiving process's memory: a DROPFILES, then the paths,
    // each ended by a 0 byte, and one more 0 byte.
    std::string files;
    // Two paths A and B become A, 0, B, 0, 0; the last 0 tells the reader that no path follows.
    for (const std::string& path : paths)
        files += path + '\0';
    files += '\0';
    DROPFILES header{};
    // The offset from the start of the block to the first path, which is why the paths are written
    // right behind the header.
    header.pFiles = sizeof header;
    header.pt = clientPoint;
    // The point is given in the client area of the window that gets the message, the main window.
    header.fNC = FALSE;
    header.fWide = FALSE;
    // The block stays until the program ends: the window reads it whenever it takes the
    // posted message, which may be after anything this driver sends.
    m_drops.push_back(std::make_unique<RemoteMemory>(m_process.Handle(), sizeof header + files.size()));
    RemoteMemory& memory = *m_drops.back();
    memory.Write(0, &header, sizeof header);
    memory.Write(sizeof header, files.data(), files.size());
    Post(m_main, WM_DROPFILES, reinterpret_cast<WPARAM>(memory.At()), 0);
    WaitForPostedInput();
}

HWND EditorProgram::PreviewItem(int id) const
{
    return ControlOf(Item(IDC_PREVIEW), id);
}

std::string EditorProgram::PreviewInfo() const
{
    return GetText(PreviewItem(IDC_PREVIEW_INFO));
}

std::string EditorProgram::WaitForPreviewOf(const std::string& name, DWORD timeoutMs) const
{
    const std::string first = name + "\r\n";
    std::string info, before;
    try {
        // Read twice alike: a text that changes between WM_GETTEXTLENGTH and WM_GETTEXT comes cut.
        WaitUntil(
            [&] {
                // The previous reading is kept, so the condition holds only when two polls in a
                // row give the same text, the text starts with this name, and it is past
                // "Reading...".
                before = info;
                info = PreviewInfo();
                return info == before && info.compare(0, first.size(), first) == 0 && info != first + "Reading...";
            },
            timeoutMs, "the preview of " + name);
    } catch (const DesktopDriverError&) {
        throw DesktopDriverError("the pane did not show " + name + "; it says \"" + info + "\"");
    }
    desktop::Sync(m_main);
    // The name line is taken off; the caller gets what follows it.
    return info.substr(first.size());
}

// The pane's whole text must equal the note. When the time runs out, the error quotes the last
// text read.
void EditorProgram::WaitForPreviewNote(const std::string& note, DWORD timeoutMs) const
{
    std::string info;
    try {
        WaitUntil([&] { return (info = PreviewInfo()) == note; }, timeoutMs, "the pane's note");
    } catch (const DesktopDriverError&) {
        throw DesktopDriverError("the pane did not say \"" + note + "\"; it says \"" + info + "\"");
    }
}

COLORREF EditorProgram::ScreenPixel(HWND control, int x, int y) const
{
    // The pixel is read from the screen, so no other window may lie over the editor. It stays
    // topmost afterwards.
    SetWindowPos(m_main, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // What the move uncovered is painted once the program's queue is empty.
    desktop::Sync(m_main);
    Sleep(50);
    desktop::Sync(m_main);
    POINT at{x, y};
    ClientToScreen(control, &at);
    HDC screen = GetDC(nullptr);
    const COLORREF colour = GetPixel(screen, at.x, at.y);
    ReleaseDC(nullptr, screen);
    return colour;
}

void EditorProgram::OpenByMenu(const std::string& path)
{
    CommandWithoutWaiting(ID_FILE_OPEN);
    HWND dialog = WaitForFileOpenDialog(ProcessId());
    ChooseFileInDialog(dialog, path);
    WaitIdle();
}

void EditorProgram::RenameFocused(const std::string& name)
{
    PressKey(IDC_ENTRIES, VK_F2);
    HWND edit = nullptr;
    // The list creates its edit box only when editing starts, and the message gives null until
    // then.
    WaitUntil([&] { return (edit = reinterpret_cast<HWND>(Send(Item(IDC_ENTRIES), LVM_GETEDITCONTROL, 0, 0))) != nullptr; },
              kDefaultTimeoutMs, "the list's name editor");
    SetText(edit, name);
    desktop::PressKey(edit, VK_RETURN);
    // A refused name opens a message box; its loop still handles the posted marker, so this
    // returns and the caller can answer the box.
    WaitForPostedInput();
}

HWND EditorProgram::WaitForDialogWith(int controlId, DWORD timeoutMs) const
{
    return WaitForTopLevelWindow(
        ProcessId(),
        [controlId](HWND window) {
            // Message boxes and other dialogs share this window class, so the control decides
            // which one is meant.
            return IsWindowVisible(window) && ClassNameOf(window) == "#32770" && HasControl(window, controlId);
        },
        timeoutMs, "the editor's dialog with control " + std::to_string(controlId));
}

// Posts the click and does not wait for the dialog to close; Answer does both.
void EditorProgram::Press(HWND dialog, int buttonId)
{
    desktop::Sync(dialog);
    PostClick(ControlOf(dialog, buttonId));
}

void EditorProgram::Answer(HWND dialog, int buttonId)
{
    Press(dialog, buttonId);
    WaitForWindowGone(dialog, kDefaultTimeoutMs, "the editor's dialog");
    desktop::Sync(m_main);
}

}  // namespace desktop
