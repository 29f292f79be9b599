#include "platform/OutputFile.h"

#include "platform/FileEventLog.h"
#include "platform/SystemErrorText.h"

#include <algorithm>
#include <cerrno>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// Writes all of `size` bytes, as write() may take fewer than asked.
bool WriteAll(int fd, const unsigned char* data, uint64_t size, std::string& error)
{
    while (size > 0) {
        const size_t chunk = size > (1u << 30) ? (1u << 30) : static_cast<size_t>(size);
        const ssize_t written = ::write(fd, data, chunk);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            error = SystemErrorText(errno);
            return false;
        }
        data += written;
        size -= static_cast<uint64_t>(written);
    }
    return true;
}

// In-kernel copy from `in` at `offset`. Returns the bytes it copied before the kernel
// declined (EXDEV, ENOSYS, EINVAL, EOPNOTSUPP: the caller copies the rest itself), or -1
// with `error` set on a real failure.
int64_t CopyInKernel(int in, uint64_t offset, int out, uint64_t size, std::string& error)
{
    uint64_t done = 0;
    while (done < size) {
        loff_t from = static_cast<loff_t>(offset + done);
        const uint64_t left = size - done;
        const size_t chunk = left > (1u << 30) ? (1u << 30) : static_cast<size_t>(left);
        const ssize_t copied = ::copy_file_range(in, &from, out, nullptr, chunk, 0);
        if (copied < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)
                return static_cast<int64_t>(done);
            error = SystemErrorText(errno);
            return -1;
        }
        if (copied == 0)
            break;  // the source is shorter than it was
        done += static_cast<uint64_t>(copied);
    }
    return static_cast<int64_t>(done);
}

// Copies `size` bytes of `in` from `offset` through a fixed buffer, for what the kernel would
// not copy. Stops early, without an error, where the file ends; returns the bytes copied or -1.
int64_t CopyByReading(int in, uint64_t offset, int out, uint64_t size, std::string& error)
{
    std::vector<unsigned char> buffer(static_cast<size_t>(std::min<uint64_t>(size, 1u << 20)));
    uint64_t done = 0;
    while (done < size) {
        const uint64_t left = size - done;
        const size_t want = left < buffer.size() ? static_cast<size_t>(left) : buffer.size();
        const ssize_t got = ::pread(in, buffer.data(), want, static_cast<off_t>(offset + done));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            error = SystemErrorText(errno);
            return -1;
        }
        if (got == 0)
            break;
        if (!WriteAll(out, buffer.data(), static_cast<uint64_t>(got), error))
            return -1;
        done += static_cast<uint64_t>(got);
    }
    return static_cast<int64_t>(done);
}

}  // namespace

COutputFile::~COutputFile()
{
    if (m_nFd >= 0)
        ::close(m_nFd);
}

COutputFile::CreateResult COutputFile::Create(const std::string& path, bool overwrite,
                                              std::string& error)
{
    // O_NOFOLLOW: a link already sitting at the output path is never written through.
    int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW;
    flags |= overwrite ? O_TRUNC : O_EXCL;
    const int fd = ::open(path.c_str(), flags, 0666);
    if (fd < 0) {
        if (errno == EEXIST && !overwrite)
            return CreateResult::Exists;
        error = errno == ELOOP ? "a symbolic link is in the way" : SystemErrorText(errno);
        return CreateResult::Failed;
    }
    m_nFd = fd;
    m_path = path;
    RecordFileEvent(FileEventKind::Create, path);
    return CreateResult::Created;
}

bool COutputFile::CreateNew(const std::string& path, std::string& error)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        error = SystemErrorText(errno);
        return false;
    }
    // Held until the file is closed: a later write finds it taken, and knows it is not an
    // abandoned one (RemoveIfAbandoned).
    ::flock(fd, LOCK_EX | LOCK_NB);
    m_nFd = fd;
    m_path = path;
    RecordFileEvent(FileEventKind::Create, path);
    return true;
}

bool COutputFile::OpenForUpdate(const std::string& path, std::string& error)
{
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        error = SystemErrorText(errno);
        return false;
    }
    m_nFd = fd;
    m_path = path;
    return true;
}

bool COutputFile::SeekTo(uint64_t offset, std::string& error)
{
    if (::lseek(m_nFd, static_cast<off_t>(offset), SEEK_SET) < 0) {
        error = SystemErrorText(errno);
        return false;
    }
    return true;
}

bool COutputFile::Truncate(uint64_t length, std::string& error)
{
    if (::ftruncate(m_nFd, static_cast<off_t>(length)) != 0) {
        error = SystemErrorText(errno);
        return false;
    }
    RecordFileEvent(FileEventKind::Truncate, m_path, length);
    return true;
}

bool COutputFile::Length(uint64_t& length, std::string& error) const
{
    struct stat info;
    if (::fstat(m_nFd, &info) != 0) {
        error = SystemErrorText(errno);
        return false;
    }
    length = static_cast<uint64_t>(info.st_size);
    return true;
}

uint64_t COutputFile::Position() const
{
    const off_t position = ::lseek(m_nFd, 0, SEEK_CUR);
    return position < 0 ? 0 : static_cast<uint64_t>(position);
}

void COutputFile::RecordWrite(uint64_t start)
{
    CFileEventLog* log = ActiveFileEventLog();
    if (!log)
        return;
    FileEvent event;
    event.kind = FileEventKind::Write;
    event.path = m_path;
    event.offset = start;
    const uint64_t end = Position();
    event.bytes.resize(static_cast<size_t>(end > start ? end - start : 0));
    // Read back through a descriptor of its own: this one may be open for writing only.
    const int in = event.bytes.empty() ? -1 : ::open(m_path.c_str(), O_RDONLY | O_CLOEXEC);
    if (in >= 0) {
        if (::pread(in, event.bytes.data(), event.bytes.size(), static_cast<off_t>(start)) !=
            static_cast<ssize_t>(event.bytes.size()))
            event.bytes.clear();
        ::close(in);
    }
    log->Add(std::move(event));
}

bool COutputFile::Write(const void* data, uint64_t size, std::string& error)
{
    const uint64_t start = ActiveFileEventLog() ? Position() : 0;
    const bool written = WriteAll(m_nFd, static_cast<const unsigned char*>(data), size, error);
    RecordWrite(start);
    return written;
}

bool COutputFile::WriteFromMapping(const CReadOnlyFileMapping& archive, uint64_t offset,
                                   uint64_t size, std::string& error)
{
    if (size == 0)
        return true;
    struct Recorder
    {
        COutputFile& file;
        uint64_t start;
        ~Recorder() { file.RecordWrite(start); }
    } recorder{*this, ActiveFileEventLog() ? Position() : 0};
    const int64_t copied = CopyInKernel(archive.Descriptor(), offset, m_nFd, size, error);
    if (copied < 0)
        return false;
    const uint64_t done = static_cast<uint64_t>(copied);
    const int64_t rest = CopyByReading(archive.Descriptor(), offset + done, m_nFd, size - done, error);
    if (rest < 0)
        return false;
    if (static_cast<uint64_t>(rest) != size - done) {
        error = "the archive is shorter than it was";
        return false;
    }
    return true;
}

bool COutputFile::AppendFile(const std::string& path, uint64_t expectedSize, std::string& error)
{
    const int in = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        error = SystemErrorText(errno);
        return false;
    }
    struct Closer
    {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{in};
    struct Recorder
    {
        COutputFile& file;
        uint64_t start;
        ~Recorder() { file.RecordWrite(start); }
    } recorder{*this, ActiveFileEventLog() ? Position() : 0};

    const int64_t copied = CopyInKernel(in, 0, m_nFd, expectedSize, error);
    if (copied < 0)
        return false;
    uint64_t done = static_cast<uint64_t>(copied);
    const int64_t rest = CopyByReading(in, done, m_nFd, expectedSize - done, error);
    if (rest < 0)
        return false;
    done += static_cast<uint64_t>(rest);
    unsigned char extra;
    if (done != expectedSize || ::pread(in, &extra, 1, static_cast<off_t>(done)) > 0) {
        error = "changed size while it was being packed";
        return false;
    }
    return true;
}

bool COutputFile::TakePermissionsOf(const std::string& path, std::string& error)
{
    struct stat info;
    if (::stat(path.c_str(), &info) != 0 || ::fchmod(m_nFd, info.st_mode & 07777) != 0) {
        error = SystemErrorText(errno);
        return false;
    }
    return true;
}

bool COutputFile::Flush(std::string& error)
{
    if (m_nFd >= 0 && ::fsync(m_nFd) != 0) {
        error = SystemErrorText(errno);
        return false;
    }
    RecordFileEvent(FileEventKind::Flush, m_path);
    return true;
}

bool COutputFile::Close(std::string& error)
{
    if (m_nFd < 0)
        return true;
    const int fd = m_nFd;
    m_nFd = -1;
    if (::close(fd) != 0) {
        error = SystemErrorText(errno);
        return false;
    }
    return true;
}

}  // namespace platform
