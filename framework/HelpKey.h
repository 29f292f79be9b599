#pragma once

// While at least one of these exists on the thread (each modal run holds one), F1 pressed
// without Shift, Ctrl or Alt in any window of the thread becomes the Help command, sent to
// the main window (or to the dialog of the key when there is none). The key itself is
// swallowed, so it reaches no control.
class CHelpKeyFilter {
public:
    CHelpKeyFilter();
    ~CHelpKeyFilter();
    CHelpKeyFilter(const CHelpKeyFilter&) = delete;
    CHelpKeyFilter& operator=(const CHelpKeyFilter&) = delete;
};
