#include "platform/FileLock.h"

#include "platform/SystemErrorText.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace platform {

CFileLock::~CFileLock()
{
    Unlock();
}

bool CFileLock::Lock(const std::string& path, Mode mode, std::string& error)
{
    Unlock();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = SystemErrorText(errno);
        return false;
    }
    while (::flock(fd, mode == Mode::Exclusive ? LOCK_EX : LOCK_SH) != 0) {
        if (errno == EINTR)
            continue;
        error = SystemErrorText(errno);
        ::close(fd);
        return false;
    }
    m_nFd = fd;
    return true;
}

void CFileLock::Unlock()
{
    if (m_nFd >= 0)
        ::close(m_nFd);  // releases the flock
    m_nFd = -1;
}

bool CFileLock::Held() const
{
    return m_nFd >= 0;
}

}  // namespace platform
