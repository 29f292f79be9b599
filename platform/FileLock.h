#pragma once

#include <string>

namespace platform {

// A lock on a file that writers take exclusively and readers shared, on a handle of its own
// (advisory: only programs that ask for it wait). POSIX: flock on the file; Windows: a lock on
// a byte far past the end, so no read or write of the file's bytes is ever refused. Released
// in the destructor, and by the system when the process dies.
// Windows replaces no file by a rename while a handle of it is open, the lock's own included:
// a writer that renames over the file it locked lets go of the lock just before.
#ifdef _WIN32
constexpr bool kLockKeepsRenamesOut = true;
#else
constexpr bool kLockKeepsRenamesOut = false;
#endif

class CFileLock
{
public:
    enum class Mode { Shared, Exclusive };

    CFileLock() = default;
    CFileLock(const CFileLock&) = delete;
    CFileLock& operator=(const CFileLock&) = delete;
    ~CFileLock();

    // Waits until the lock is granted. False with the reason when the file cannot be opened.
    bool Lock(const std::string& path, Mode mode, std::string& error);
    void Unlock();
    bool Held() const;

private:
#ifdef _WIN32
    void* m_hFile = nullptr;
#else
    int m_nFd = -1;
#endif
};

}  // namespace platform
