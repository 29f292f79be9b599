/*
 * Repeats CreateProcessA while it fails with ERROR_INTERNAL_ERROR; success or a different error
 * ends the loop at once.
 */
#include "StartProcess.h"

#include "WaitScale.h"

BOOL StartProcessPatiently(const char* application, char* commandLine, BOOL inheritHandles,
                           DWORD creationFlags, const char* workingDir, STARTUPINFOA* startup,
                           PROCESS_INFORMATION* info)
{
    for (int attempt = 0;; ++attempt) {
        if (CreateProcessA(application, commandLine, nullptr, nullptr, inheritHandles,
                           creationFlags, nullptr, workingDir, startup, info))
            return TRUE;
        const DWORD error = GetLastError();
        // Attempts run from 0 to 20, so 21 starts with 20 pauses of 250 ms: 5 seconds at scale 1.
        if (error != ERROR_INTERNAL_ERROR || attempt == 20)
            return FALSE;
        Sleep(test_waits::Scaled(250));
        SetLastError(error);
    }
}
