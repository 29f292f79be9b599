#include "platform/FileLock.h"

#include "platform/ScopedHandle_win.h"
#include "platform/SystemErrorText.h"

#include <windows.h>

namespace platform {

namespace {

// Far past the end of any archive (they stop short of 4 GiB), so the lock never covers data.
constexpr DWORD kLockOffsetHigh = 0x40000000;

}  // namespace

CFileLock::~CFileLock()
{
    Unlock();
}

bool CFileLock::Lock(const std::string& path, Mode mode, std::string& error)
{
    Unlock();
    HANDLE file = ::CreateFileA(path.c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (!IsValid(file)) {
        error = SystemErrorText(::GetLastError());
        return false;
    }
    OVERLAPPED at = {};
    at.OffsetHigh = kLockOffsetHigh;
    if (!::LockFileEx(file, mode == Mode::Exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0, 0, 1, 0, &at)) {
        error = SystemErrorText(::GetLastError());
        ::CloseHandle(file);
        return false;
    }
    m_hFile = file;
    return true;
}

void CFileLock::Unlock()
{
    if (!IsValid(m_hFile))
        return;
    // Released at once: the system frees the locks of a closed handle only in its own time.
    OVERLAPPED at = {};
    at.OffsetHigh = kLockOffsetHigh;
    ::UnlockFileEx(m_hFile, 0, 1, 0, &at);
    ::CloseHandle(m_hFile);
    m_hFile = nullptr;
}

bool CFileLock::Held() const
{
    return IsValid(m_hFile);
}

}  // namespace platform
