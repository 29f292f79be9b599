// The system's choosers as another process shows them: the file-open dialog
// (GetOpenFileNameA) and the folder browser (SHBrowseForFolderA).
#pragma once

#include "DesktopWindows.h"

#include <windows.h>

#include <string>

namespace desktop {

// A visible file-open dialog of the process: a #32770 with the file name box (the
// ComboBoxEx32 1148 of the Explorer-style dialog, or the edit 1152 of the old style).
HWND WaitForFileOpenDialog(DWORD processId, DWORD timeoutMs = kDefaultTimeoutMs);
HWND FindFileOpenDialog(DWORD processId);
// Types the path into the file name box and presses Open; returns once the dialog is gone.
void ChooseFileInDialog(HWND dialog, const std::string& windowsPath);
// Presses Cancel (id 2) of a chooser and returns once it is gone.
void CancelChooser(HWND dialog, const std::string& what);

HWND WaitForFolderBrowser(DWORD processId, DWORD timeoutMs = kDefaultTimeoutMs);
HWND FindFolderBrowser(DWORD processId);
// Selects the folder (BFFM_SETSELECTIONA with the path placed in the target's memory) and
// presses OK; returns once the browser is gone.
void ChooseFolderInBrowser(HANDLE process, HWND browser, const std::string& windowsPath);

}  // namespace desktop
