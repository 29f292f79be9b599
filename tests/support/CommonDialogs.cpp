#include "CommonDialogs.h"

#include "DesktopProcess.h"

#include <shlobj.h>

namespace desktop {

namespace {

constexpr int kFileNameCombo = 1148;
constexpr int kFileNameEdit = 1152;
constexpr const char* kFolderBrowserCaption = "Browse for Folder";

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
    Send(browser, BFFM_SETSELECTIONA, TRUE, path.AsParam());
    PostClick(ControlOf(browser, IDOK));
    WaitForWindowGone(browser, kDefaultTimeoutMs, "the folder browser after OK on " + windowsPath);
}

}  // namespace desktop
