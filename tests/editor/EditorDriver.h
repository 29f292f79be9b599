// TarnquilEditor.exe driven from another process through its real window: menu commands as
// the menu sends them, keys posted to the focused control, the list and tree read through
// their messages, files dropped as Explorer drops them, and its dialogs answered.
#pragma once

#include "CommonDialogs.h"
#include "DesktopProcess.h"
#include "DesktopWindows.h"
#include "RemoteListView.h"

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

namespace desktop {

class EditorProgram {
public:
    // Starts the editor with `arguments` and waits for its main window.
    explicit EditorProgram(const std::string& exePath, const std::string& arguments = "",
                           DWORD timeoutMs = 20000);

    DesktopProcess& Process() { return m_process; }
    DWORD ProcessId() const { return m_process.Id(); }
    HWND MainWindow() const { return m_main; }
    HWND Item(int id) const { return ControlOf(m_main, id); }
    RemoteListView List() const;
    std::string Title() const { return GetText(m_main); }
    // The status bar's parts: shown/total, bytes, format, unsaved changes.
    std::string StatusPart(int part) const;

    // A command as its menu item sends it; returns once the window has handled it.
    void Command(UINT id);
    // The same for a command that opens a modal window: returns at once.
    void CommandWithoutWaiting(UINT id);
    void PressKey(int controlId, UINT virtualKey);
    // Keys typed on the keyboard (Ctrl+S: {VK_CONTROL, 'S'}) to the editor brought in front;
    // returns once the window has handled them, the focus back where it was.
    void TypeKeys(const std::vector<WORD>& down);
    // The same for keys that open a modal window: returns once they are typed.
    void TypeKeysWithoutWaiting(const std::vector<WORD>& down);
    // Waits until no work runs (the toolbar's Open button is enabled again).
    void WaitIdle(DWORD timeoutMs = kDefaultTimeoutMs) const;
    bool IsCommandEnabled(UINT id) const;

    // Column 0 of every row, top to bottom.
    std::vector<std::string> Names() const;
    // Selects the rows whose names are given (and only those).
    void SelectNames(const std::vector<std::string>& names);
    // The folder tree's paths ('\'-separated, the root as ""), depth first.
    std::vector<std::string> Folders() const;
    void SelectFolder(const std::string& folder) const;
    // Types into the filter box, as a user does (the box notifies its window).
    void SetFilter(const std::string& text);
    void ClickColumn(int column);

    // Files dropped from Explorer onto the tree's folder, or onto the list's row `row`
    // (-1: below the last row).
    void DropOnFolder(const std::vector<std::string>& paths, const std::string& folder);
    void DropOnList(const std::vector<std::string>& paths, int row = -1);
    void DropAt(const std::vector<std::string>& paths, POINT clientPoint);
    // A double click of the left button on row `row` of the list.
    void DoubleClickRow(int row);
    // The middle of row `row`'s label in the list's client area.
    POINT RowPoint(int row) const;

    // The preview pane's controls, and what its first line says.
    HWND PreviewItem(int id) const;
    std::string PreviewInfo() const;
    // Waits until the pane shows the entry `name` (its first line) made, and returns what the
    // line below says of it.
    std::string WaitForPreviewOf(const std::string& name, DWORD timeoutMs = kDefaultTimeoutMs) const;
    // Waits until the pane says `note` alone.
    void WaitForPreviewNote(const std::string& note, DWORD timeoutMs = kDefaultTimeoutMs) const;
    // The colour a user sees at (x, y) of `control`'s client area, read from the screen with
    // the editor's window brought on top of every other.
    COLORREF ScreenPixel(HWND control, int x, int y) const;

    // Opens the archive through File > Open and its dialog; returns once it is read.
    void OpenByMenu(const std::string& path);
    // Renames the focused row in place: F2, the new text, Enter.
    void RenameFocused(const std::string& name);

    // The editor's own questions, up now or within the timeout; null when none.
    HWND WaitForDialogWith(int controlId, DWORD timeoutMs = kDefaultTimeoutMs) const;
    void Answer(HWND dialog, int buttonId);
    // Presses the button once the dialog is ready, and returns at once (the program may end).
    void Press(HWND dialog, int buttonId);

    DWORD WaitForExit(DWORD timeoutMs = kDefaultTimeoutMs) { return m_process.WaitForExit(timeoutMs); }
    void Sync() const { desktop::Sync(m_main); }

private:
    void BringToFront() const;
    void WaitForPostedInput() const;
    POINT FolderPoint(const std::string& folder) const;

    std::string TreeText(HWND tree, HTREEITEM item) const;
    // Every folder of the tree with its item, the root first, depth first.
    std::vector<std::pair<std::string, HTREEITEM>> TreeItems() const;
    void WalkTree(HWND tree, HTREEITEM item, const std::string& path,
                  std::vector<std::pair<std::string, HTREEITEM>>& out) const;

    DesktopProcess m_process;
    HWND m_main = nullptr;
    std::vector<std::unique_ptr<RemoteMemory>> m_drops;  // the HDROP blocks handed over
};

}  // namespace desktop
