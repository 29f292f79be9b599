#pragma once

#include <windows.h>

#include <string>

class CWnd;

// The common file-open dialog (GetOpenFileNameA) with a path buffer of MAX_PATH characters.
class CFileDialog {
public:
    // filter: pairs of description and pattern separated by '|', ended by "||".
    // Only the open dialog exists; `openFileDialog` is kept for the familiar signature.
    CFileDialog(BOOL openFileDialog, const char* defaultExtension = nullptr,
                const char* fileName = nullptr, DWORD flags = 0, const char* filter = nullptr,
                CWnd* parent = nullptr);

    // IDOK when a file was chosen; IDCANCEL when the dialog was cancelled or failed (also
    // for a path that does not fit the buffer). Owned by the parent, else by the main window,
    // which is disabled while the dialog is open.
    INT_PTR DoModal();

    // The chosen file's full path.
    std::string GetPathName() const { return m_szFileName; }

private:
    std::string m_strDefaultExtension;
    bool m_bHasDefaultExtension;
    std::string m_strFilter;  // '|' already turned into string ends
    DWORD m_dwFlags;
    CWnd* m_pParentWnd;
    char m_szFileName[MAX_PATH];
};

// The filter text of the file dialog: each '|' becomes a string end.
std::string FileDialogFilter(const char* filter);
