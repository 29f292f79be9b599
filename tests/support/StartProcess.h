// Starts a program for a test. Wine now and then refuses a start with ERROR_INTERNAL_ERROR
// while the previous program is still being torn down; a moment later the same start works.
#pragma once

#include <windows.h>

// CreateProcessA with these arguments, tried again for a few seconds while Wine gives that
// error. Returns CreateProcessA's result; GetLastError holds the last failure.
BOOL StartProcessPatiently(const char* application, char* commandLine, BOOL inheritHandles,
                           DWORD creationFlags, const char* workingDir, STARTUPINFOA* startup,
                           PROCESS_INFORMATION* info);
