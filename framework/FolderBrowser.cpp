/*
 * Picks a folder through the shell and frees the returned item list in the destructor, while COM
 * is still initialised.
 */
#include "framework/FolderBrowser.h"

// S_FALSE (already initialised on this thread) also needs its CoUninitialize.
CFolderBrowser::CFolderBrowser() : m_bComInitialised(SUCCEEDED(::CoInitialize(nullptr))), m_szPath()
{
}

CFolderBrowser::~CFolderBrowser()
{
    LPMALLOC allocator = nullptr;
    if (SUCCEEDED(::SHGetMalloc(&allocator)) && allocator != nullptr) {
        // Null if Browse was not called or its last run returned FALSE.
        if (m_pItemList != nullptr)
            allocator->Free(m_pItemList);
        allocator->Release();
    }
    if (m_bComInitialised)
        ::CoUninitialize();
}

BOOL CFolderBrowser::Browse(const char* title, UINT flags)
{
    // An earlier run's path must not show through if this run writes nothing.
    m_szPath[0] = '\0';
    BROWSEINFOA info = {};
    info.pszDisplayName = m_szPath;
    info.lpszTitle = title;
    info.ulFlags = flags;
    m_pItemList = ::SHBrowseForFolderA(&info);
    if (m_pItemList == nullptr)
        return FALSE;
    ::SHGetPathFromIDListA(m_pItemList, m_szPath);
    return TRUE;
}
