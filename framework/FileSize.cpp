#include "framework/FileSize.h"

#include <cstring>

BOOL AfxGetFileSize(const char* path, DWORD* sizeHigh, DWORD* sizeLow)
{
    // A pattern would report whichever file matched first, not the one named.
    if (path == nullptr || std::strpbrk(path, "*?") != nullptr)
        return FALSE;

    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(path, &found);
    if (search == INVALID_HANDLE_VALUE)
        return FALSE;
    FindClose(search);

    if (sizeHigh != nullptr)
        *sizeHigh = found.nFileSizeHigh;
    if (sizeLow != nullptr)
        *sizeLow = found.nFileSizeLow;
    return TRUE;
}
