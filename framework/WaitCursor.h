#pragma once

// The application's busy cursor. Begins nest by count: the system wait cursor is shown while
// any begin is outstanding, and the last end restores the cursor shown before the first begin.
// An end without a begin does nothing.
void AfxBeginWaitCursor();
void AfxEndWaitCursor();

// True while a begin is outstanding (a window answering WM_SETCURSOR keeps the wait cursor).
bool AfxIsWaitCursorShown();

// Begins the busy cursor for its lifetime, so the end also runs when an error leaves.
class CWaitCursor {
public:
    CWaitCursor();
    ~CWaitCursor();
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;

    // Shows the wait cursor again, for example after a message box changed it.
    void Restore();
};
