/*
 * Runs the system's file-open dialog over one path buffer. The constructor splits the filter into
 * strings and puts any suggested name in the buffer; DoModal shows that name, and the dialog
 * writes the chosen path over it for GetPathName.
 */
#include "framework/FileDialog.h"

#include "framework/AppContext.h"
#include "framework/Wnd.h"

#include <commdlg.h>

#include <cstring>

// "Text|*.txt||" becomes "Text", "*.txt" and an empty string; the std::string keeps its full
// length across these embedded ends.
std::string FileDialogFilter(const char* filter)
{
    std::string text = filter != nullptr ? filter : "";
    for (char& c : text) {
        if (c == '|')
            c = '\0';
    }
    return text;
}

CFileDialog::CFileDialog(BOOL /*openFileDialog*/, const char* defaultExtension,
                         const char* fileName, DWORD flags, const char* filter, CWnd* parent)
    : m_strDefaultExtension(defaultExtension != nullptr ? defaultExtension : ""),
      m_bHasDefaultExtension(defaultExtension != nullptr),
      m_strFilter(FileDialogFilter(filter)),
      m_dwFlags(flags),
      m_pParentWnd(parent),
      m_szFileName()
{
    // A name longer than 259 characters is cut to leave room for the terminator.
    if (fileName != nullptr)
        lstrcpynA(m_szFileName, fileName, MAX_PATH);
}

INT_PTR CFileDialog::DoModal()
{
    OPENFILENAMEA ofn = {};
    ofn.lStructSize = sizeof(ofn);
    ofn.hwndOwner = m_pParentWnd != nullptr ? m_pParentWnd->m_hWnd : AfxGetMainWindowHandle();
    // std::string keeps one more NUL after the text, which ends the filter list.
    ofn.lpstrFilter = m_strFilter.empty() ? nullptr : m_strFilter.c_str();
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = m_szFileName;
    ofn.nMaxFile = MAX_PATH;
    ofn.lpstrDefExt = m_bHasDefaultExtension ? m_strDefaultExtension.c_str() : nullptr;
    ofn.Flags = m_dwFlags;
    return ::GetOpenFileNameA(&ofn) ? IDOK : IDCANCEL;
}
