#pragma once

#include <windows.h>

// The framework's Help command, sent by F1.
constexpr UINT ID_HELP = 0xE146;  // 57670

// While at least one of these exists on the thread, F1 pressed in a modal dialog (or a
// message box) without Shift, Ctrl or Alt sends the Help command to the main window, or to
// the dialog itself when there is no main window.
class CHelpKeyFilter {
public:
    CHelpKeyFilter();
    ~CHelpKeyFilter();
    CHelpKeyFilter(const CHelpKeyFilter&) = delete;
    CHelpKeyFilter& operator=(const CHelpKeyFilter&) = delete;
};
