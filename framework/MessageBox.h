#pragma once

#include <windows.h>

// A modal message box captioned with the application's title and owned by the main window
// when there is one. A type without an icon gets the exclamation icon (the question icon
// for yes/no boxes). Returns the button pressed (IDOK, ...), or 0 if no box could be shown.
int AfxMessageBox(const char* text, UINT type = MB_OK);
