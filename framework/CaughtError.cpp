#include "framework/CaughtError.h"

#include "framework/ErrorReport.h"
#include "framework/Exceptions.h"
#include "framework/MessageBox.h"

#include <new>

void AfxReportCaughtError() noexcept
{
    try {
        try {
            throw;
        } catch (const CException& error) {
            AfxReportError(error);
        } catch (const std::bad_alloc&) {
            AfxReportOutOfMemory();
        } catch (...) {
            AfxMessageBox("An unexpected error occurred.", MB_ICONSTOP);
        }
    } catch (...) {
        // The report itself failed (no memory left for it): a beep is all that is left.
        ::MessageBeep(MB_ICONHAND);
    }
}
