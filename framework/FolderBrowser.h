#pragma once

#include <windows.h>

#include <shlobj.h>

// One run of the shell's folder browser, with COM initialised for the object's lifetime.
// The browser has no owner and starts at the desktop. The chosen folder's item list is
// freed through the shell's allocator when the object ends.
class CFolderBrowser {
public:
    CFolderBrowser();   // CoInitialize
    ~CFolderBrowser();  // frees the item list (SHGetMalloc), then CoUninitialize
    CFolderBrowser(const CFolderBrowser&) = delete;
    CFolderBrowser& operator=(const CFolderBrowser&) = delete;

    // Shows the browser (SHBrowseForFolderA) with `title` and BIF_ `flags`. TRUE when a
    // folder was chosen; GetPath() then gives what SHGetPathFromIDListA wrote into the
    // buffer (over the display name the browser put there).
    BOOL Browse(const char* title, UINT flags);
    const char* GetPath() const { return m_szPath; }

private:
    bool m_bComInitialised;
    LPITEMIDLIST m_pItemList = nullptr;
    char m_szPath[MAX_PATH];
};
