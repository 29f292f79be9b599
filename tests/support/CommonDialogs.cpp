/*
 * Drives the file-open dialog and the folder browser of another process through window messages. A
 * caller first gets a dialog's handle from a find function, which looks once, or a wait function,
 * which also syncs with the window before returning it. It then passes that handle to a choose or
 * cancel function, which clicks a button and waits until the window is gone. Text that the folder
 * browser or its tree must read or fill in goes through memory in the target process.
 */
#include "CommonDialogs.h"

#include "DesktopProcess.h"

#include <commctrl.h>
#include <shlobj.h>

namespace desktop {

namespace {

constexpr int kFileNameCombo = 1148;
constexpr int kFileNameEdit = 1152;
// Class #32770 is common to ordinary dialogs, so the caption is what picks out the folder browser.
constexpr const char* kFolderBrowserCaption = "Browse for Folder";

HWND FolderTree(HWND browser)
{
    HWND tree = FindWindowExA(browser, nullptr, "SysTreeView32", nullptr);
    if (!tree)
        throw DesktopDriverError("the folder browser has no folder tree");
    return tree;
}

// Text of the tree's selected item: the display name of the folder the browser would return.
std::string SelectedFolderName(HANDLE process, HWND tree)
{
    const LRESULT item = Send(tree, TVM_GETNEXTITEM, TVGN_CARET, 0);
    // With nothing selected the result is empty, which matches no real folder name, so the
    // caller's wait goes on.
    if (!item)
        return std::string();
    constexpr size_t kCapacity = MAX_PATH + 1;
    // One block holds the TVITEMA and, right behind it, the text buffer. The tree follows both
    // pointers in its own address space, so neither may point into this process.
    RemoteMemory memory(process, sizeof(TVITEMA) + kCapacity);
    TVITEMA query{};
    query.mask = TVIF_TEXT;
    query.hItem = reinterpret_cast<HTREEITEM>(item);
    query.pszText = static_cast<char*>(memory.At(sizeof query));
    query.cchTextMax = static_cast<int>(kCapacity);
    memory.Write(0, &query, sizeof query);
    if (!Send(tree, TVM_GETITEMA, 0, memory.AsParam()))
        return std::string();
    std::string text(kCapacity, '\0');
    memory.Read(sizeof query, &text[0], text.size());
    text.resize(text.find('\0'));
    return text;
}

bool IsFileOpenDialog(HWND window)
{
    return IsWindowVisible(window) && ClassNameOf(window) == "#32770" &&
           (HasControl(window, kFileNameCombo) || HasControl(window, kFileNameEdit));
}

HWND FileNameBox(HWND dialog)
{
    return HasControl(dialog, kFileNameCombo) ? ControlOf(dialog, kFileNameCombo)
                                              : ControlOf(dialog, kFileNameEdit);
}

}  // namespace

HWND FindFileOpenDialog(DWORD processId)
{
    return FindTopLevelWindow(processId, IsFileOpenDialog);
}

HWND WaitForFileOpenDialog(DWORD processId, DWORD timeoutMs)
{
    HWND dialog = WaitForTopLevelWindow(processId, IsFileOpenDialog, timeoutMs, "the file-open dialog");
    // The dialog fills its controls after it is shown; a sent message returns once it idles.
    Sync(dialog);
    return dialog;
}

void ChooseFileInDialog(HWND dialog, const std::string& windowsPath)
{
    SetText(FileNameBox(dialog), windowsPath);
    PostClick(ControlOf(dialog, IDOK));
    WaitForWindowGone(dialog, kDefaultTimeoutMs, "the file-open dialog after Open on " + windowsPath);
}

void CancelChooser(HWND dialog, const std::string& what)
{
    PostClick(ControlOf(dialog, IDCANCEL));
    WaitForWindowGone(dialog, kDefaultTimeoutMs, what + " after Cancel");
}

HWND FindFolderBrowser(DWORD processId)
{
    return FindTopLevelWindow(processId, VisibleWindowNamed("#32770", kFolderBrowserCaption));
}

HWND WaitForFolderBrowser(DWORD processId, DWORD timeoutMs)
{
    HWND browser = WaitForTopLevelWindow(processId, VisibleWindowNamed("#32770", kFolderBrowserCaption),
                                         timeoutMs, "the folder browser");
    Sync(browser);
    return browser;
}

void ChooseFolderInBrowser(HANDLE process, HWND browser, const std::string& windowsPath)
{
    RemoteMemory path(process, windowsPath.size() + 1);
    path.Write(0, windowsPath.c_str(), windowsPath.size() + 1);
    // Wine's browser may still select its start folder after it first shows, over a selection
    // made too early: select until the tree shows the folder.
    std::string folderName = windowsPath;
    // "C:\Mods\Data\" becomes "C:\Mods\Data" here and "Data" below, since the tree gives only an
    // item's own name. Without a backslash, find_last_of gives npos, npos + 1 wraps to 0 and
    // nothing is erased.
    while (!folderName.empty() && folderName.back() == '\\')
        folderName.pop_back();
    folderName.erase(0, folderName.find_last_of('\\') + 1);
    HWND tree = FolderTree(browser);
    WaitUntil(
        [&] {
            // TRUE says the parameter is a path string, not an item ID list. The remote copy must
            // outlive the loop, as each try sends its address again.
            Send(browser, BFFM_SETSELECTIONA, TRUE, path.AsParam());
            Sync(browser);
            return SelectedFolderName(process, tree) == folderName;
        },
        kDefaultTimeoutMs, "the folder browser to select " + windowsPath);
    PostClick(ControlOf(browser, IDOK));
    WaitForWindowGone(browser, kDefaultTimeoutMs, "the folder browser after OK on " + windowsPath);
}

}  // namespace desktop
