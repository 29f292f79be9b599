#include "framework/WaitCursor.h"

#include <windows.h>

namespace {

// The busy cursor belongs to the user-interface thread, like the cursor itself.
int waitCount = 0;
HCURSOR cursorBeforeWait = nullptr;

// A shared system cursor stays valid for the life of the process: it is looked up once,
// since a long command shows and ends the busy cursor once per step.
HCURSOR WaitCursorHandle()
{
    static const HCURSOR wait = LoadCursor(nullptr, IDC_WAIT);
    return wait;
}

}  // namespace

void AfxBeginWaitCursor()
{
    HCURSOR previous = SetCursor(WaitCursorHandle());
    if (waitCount++ == 0)
        cursorBeforeWait = previous;
}

void AfxEndWaitCursor()
{
    if (waitCount == 0)
        return;
    if (--waitCount == 0) {
        SetCursor(cursorBeforeWait);
        cursorBeforeWait = nullptr;
    }
}

bool AfxIsWaitCursorShown()
{
    return waitCount > 0;
}

CWaitCursor::CWaitCursor()
{
    AfxBeginWaitCursor();
}

CWaitCursor::~CWaitCursor()
{
    AfxEndWaitCursor();
}

void CWaitCursor::Restore()
{
    if (waitCount > 0)
        SetCursor(WaitCursorHandle());
}
