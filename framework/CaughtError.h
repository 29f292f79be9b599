#pragma once

// Reports the exception being handled (call it only inside a catch block): a CException
// through AfxReportError, std::bad_alloc as out of memory, anything else with a generic
// text. Never throws, so it is safe where no exception may reach Win32.
void AfxReportCaughtError() noexcept;
