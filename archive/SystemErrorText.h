#pragma once

#include <string>

// The system's own text for a Win32 error code, without its trailing period and line end;
// "error N" when the system has none.
std::string SystemErrorText(unsigned long code);
