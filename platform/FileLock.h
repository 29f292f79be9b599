#pragma once

#include <string>

namespace platform {

// A lock on a file that writers take exclusively and readers shared, on a handle of its own
// (advisory: only programs that ask for it wait). POSIX: flock on the file; Windows: a lock on
// a byte far past the end, so no read or write of the file's bytes is ever refused. Released
// in the destructor, and by the system when the process dies.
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
