#include "platform/ReadOnlyFileMapping.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

#ifdef __linux__
constexpr size_t kLargePage = size_t(2) << 20;
// A shorter head is read through the mapping as it is: a large page would cost more than the
// faults it saves.
constexpr uint64_t kLeastCopiedHead = uint64_t(1) << 20;
#endif

// The whole file mapped read-only; a file of a large page or more starting on a large page
// boundary, so that CopyHead can put large pages at its start.
void* MapAligned(int fd, size_t length)
{
#ifdef __linux__
    if (length >= kLargePage) {
        void* const space = ::mmap(nullptr, length + kLargePage, PROT_NONE,
                                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (space != MAP_FAILED) {
            const uintptr_t start = reinterpret_cast<uintptr_t>(space);
            const uintptr_t aligned = (start + kLargePage - 1) & ~(uintptr_t(kLargePage) - 1);
            void* const view = ::mmap(reinterpret_cast<void*>(aligned), length, PROT_READ,
                                      MAP_SHARED | MAP_FIXED, fd, 0);
            if (view == MAP_FAILED) {
                ::munmap(space, length + kLargePage);
                return MAP_FAILED;
            }
            // What is left of the reservation on either side, to the page.
            const uintptr_t page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
            const uintptr_t viewEnd = (aligned + length + page - 1) & ~(page - 1);
            if (aligned > start)
                ::munmap(space, aligned - start);
            if (start + length + kLargePage > viewEnd)
                ::munmap(reinterpret_cast<void*>(viewEnd), start + length + kLargePage - viewEnd);
            return view;
        }
    }
#endif
    return ::mmap(nullptr, length, PROT_READ, MAP_SHARED, fd, 0);
}

}  // namespace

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
        view = MapAligned(fd, static_cast<size_t>(length));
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

void CReadOnlyFileMapping::CopyHead(uint64_t size)
{
#ifdef __linux__
    const uintptr_t start = reinterpret_cast<uintptr_t>(m_pView);
    if (!m_pView || size < kLeastCopiedHead || start % kLargePage != 0)
        return;
    const uint64_t page = static_cast<uint64_t>(::sysconf(_SC_PAGESIZE));
    const uint64_t mapped = (m_nLength + page - 1) / page * page;
    const size_t head = static_cast<size_t>(std::min<uint64_t>((size + kLargePage - 1) / kLargePage * kLargePage, mapped));
    void* const at = const_cast<unsigned char*>(m_pView);
    if (::mmap(at, head, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) == MAP_FAILED)
        return;  // the mapping stays as it was
    ::madvise(at, head, MADV_HUGEPAGE);
    const size_t bytes = static_cast<size_t>(std::min<uint64_t>(head, m_nLength));
    size_t done = 0;
    while (done < bytes) {
        const ssize_t got = ::pread(m_nFd, static_cast<unsigned char*>(at) + done, bytes - done,
                                    static_cast<off_t>(done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += static_cast<size_t>(got);
    }
    if (done == bytes) {
        ::mprotect(at, head, PROT_READ);
        return;
    }
    // The file could not be read (or is shorter than it was): the file's own pages go back.
    ::mmap(at, head, PROT_READ, MAP_SHARED | MAP_FIXED, m_nFd, 0);
#else
    (void)size;
#endif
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
