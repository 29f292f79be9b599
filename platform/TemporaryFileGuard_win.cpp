// The stop handler of the temporary-file guards on Windows: console events.
#include "platform/GuardedFiles.h"

#include <windows.h>

namespace {

// Runs on a thread of its own. The temporary files are open for writing with delete sharing,
// so DeleteFileA marks each and the system removes it when the process ends and its handle
// closes; FALSE hands the event on to the default handler, which ends the process.
BOOL WINAPI RemoveGuardedFilesOnConsoleEvent(DWORD)
{
    platform::guarded_files::RemoveAllNow();
    return FALSE;
}

}  // namespace

namespace platform {
namespace guarded_files {

void RemoveNow(const char* path)
{
    ::DeleteFileA(path);
}

void InstallStopHandlers()
{
    ::SetConsoleCtrlHandler(RemoveGuardedFilesOnConsoleEvent, TRUE);
}

void RestoreStopHandlers()
{
    ::SetConsoleCtrlHandler(RemoveGuardedFilesOnConsoleEvent, FALSE);
}

}  // namespace guarded_files
}  // namespace platform
