#pragma once

#include <windows.h>

// The size of the file at `path` as the directory lists it, in two unsigned 32-bit halves.
// FALSE when there is no such file (or the path holds wildcards). Nothing is held afterwards.
BOOL AfxGetFileSize(const char* path, DWORD* sizeHigh, DWORD* sizeLow);
