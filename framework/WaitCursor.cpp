#include "framework/WaitCursor.h"

#include <windows.h>

namespace {

// The busy cursor belongs to the user-interface thread, like the cursor itself.
int waitCount = 0;
HCURSOR cursorBeforeWait = nullptr;

HCURSOR WaitCursorHandle()
{
    return LoadCursor(nullptr, IDC_WAIT);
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
