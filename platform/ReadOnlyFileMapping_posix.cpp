#include "platform/ReadOnlyFileMapping.h"

#include <cerrno>
#include <cstring>
#include <limits>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

bool CReadOnlyFileMapping::Open(const std::string& path, std::string& error)
{
    Close();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    struct stat info;
    if (::fstat(fd, &info) != 0) {
        error = std::strerror(errno);
        ::close(fd);
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        error = S_ISDIR(info.st_mode) ? "is a folder" : "not a regular file";
        ::close(fd);
        return false;
    }
    const uint64_t length = static_cast<uint64_t>(info.st_size);
    if (length > std::numeric_limits<size_t>::max()) {
        error = "too large to map";
        ::close(fd);
        return false;
    }
    void* view = nullptr;
    if (length > 0) {
        view = ::mmap(nullptr, static_cast<size_t>(length), PROT_READ, MAP_SHARED, fd, 0);
        if (view == MAP_FAILED) {
            error = std::strerror(errno);
            ::close(fd);
            return false;
        }
    }
    m_nFd = fd;
    m_pView = static_cast<const unsigned char*>(view);
    m_nLength = length;
    m_bOpen = true;
    return true;
}

void CReadOnlyFileMapping::Close()
{
    if (m_pView)
        ::munmap(const_cast<unsigned char*>(m_pView), static_cast<size_t>(m_nLength));
    if (m_nFd >= 0)
        ::close(m_nFd);
    m_pView = nullptr;
    m_nLength = 0;
    m_nFd = -1;
    m_bOpen = false;
}
