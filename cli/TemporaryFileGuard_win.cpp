#include "cli/TemporaryFileGuard.h"

#include <windows.h>

namespace {

const char* volatile g_pGuardedPath = nullptr;

// Runs on a thread of its own. The temporary file is open for writing with delete sharing,
// so DeleteFileA marks it and the system removes it when the process ends and its handle
// closes; FALSE hands the event on to the default handler, which ends the process.
BOOL WINAPI RemoveGuardedFileOnConsoleEvent(DWORD)
{
    const char* path = g_pGuardedPath;
    if (path)
        ::DeleteFileA(path);
    return FALSE;
}

}  // namespace

CTemporaryFileGuard::CTemporaryFileGuard(const std::string& path) : m_path(path)
{
    g_pGuardedPath = m_path.c_str();
    ::SetConsoleCtrlHandler(RemoveGuardedFileOnConsoleEvent, TRUE);
}

CTemporaryFileGuard::~CTemporaryFileGuard()
{
    ::SetConsoleCtrlHandler(RemoveGuardedFileOnConsoleEvent, FALSE);
    g_pGuardedPath = nullptr;
}
