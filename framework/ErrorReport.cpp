#include "framework/ErrorReport.h"

#include "framework/MessageBox.h"

#include <new>

void AfxReportError(const CException& error)
{
    std::string text;
    try {
        text = error.GetErrorMessage();
    } catch (const std::bad_alloc&) {
        // No memory left for the text itself: say so instead.
        AfxReportOutOfMemory();
        return;
    }
    AfxMessageBox(text.c_str(), MB_OK | error.GetReportStyle());
}

void AfxReportOutOfMemory()
{
    // Built without allocating, since memory is what ran out.
    AfxMessageBox("Out of memory.", MB_OK | MB_ICONEXCLAMATION | MB_SYSTEMMODAL);
}
