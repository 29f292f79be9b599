#pragma once

#include <windows.h>

// The application's title: the executable's file name without its extension.
const char* AfxGetAppTitle();

// The window that owns the framework's message boxes; null when there is none.
HWND AfxGetMainWindowHandle();
void AfxSetMainWindowHandle(HWND window);
