#pragma once

#include "framework/Exceptions.h"

// Shows an error that left a command: one box captioned with the application's title,
// with the error's text and style.
void AfxReportError(const CException& error);

// The report of a failed allocation (std::bad_alloc), the same as for a CMemoryException.
void AfxReportOutOfMemory();
