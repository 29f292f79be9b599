#pragma once

#include <string>

// The system's own text for an error code (errno on POSIX, a Win32 error code on Windows),
// without a trailing period and line end; "error N" when the system has none.
std::string SystemErrorText(unsigned long code);
