#include "platform/PositionedFile.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

CPositionedFile::~CPositionedFile()
{
    if (m_nFd >= 0)
        ::close(m_nFd);
}

bool CPositionedFile::Open(const std::string& path, std::string& error)
{
    if (m_nFd >= 0) {
        ::close(m_nFd);
        m_nFd = -1;
    }
    m_nFd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (m_nFd < 0) {
        error = std::strerror(errno);
        return false;
    }
    if (::fstat(m_nFd, &m_opened) != 0) {
        error = std::strerror(errno);
        return false;
    }
    if (!S_ISREG(m_opened.st_mode)) {
        error = S_ISDIR(m_opened.st_mode) ? "is a folder" : "not a regular file";
        return false;
    }
    return true;
}

bool CPositionedFile::ReadAt(uint64_t offset, void* buffer, size_t size, int& errorNumber) const
{
    char* out = static_cast<char*>(buffer);
    while (size > 0) {
        const ssize_t got = ::pread(m_nFd, out, size, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            errorNumber = got < 0 ? errno : EIO;
            return false;
        }
        out += got;
        offset += static_cast<uint64_t>(got);
        size -= static_cast<size_t>(got);
    }
    return true;
}

bool CPositionedFile::Unchanged() const
{
    struct stat now;
    return ::fstat(m_nFd, &now) == 0 && now.st_size == m_opened.st_size &&
           now.st_mtim.tv_sec == m_opened.st_mtim.tv_sec &&
           now.st_mtim.tv_nsec == m_opened.st_mtim.tv_nsec;
}
