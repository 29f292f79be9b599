#include "platform/FileSystem.h"

#include "platform/FileEventLog.h"

#include "platform/SystemErrorText.h"

#include <cerrno>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

std::string JoinPath(const std::string& folder, const std::string& name)
{
    if (folder.empty())
        return name;
    if (folder.back() == '/')
        return folder + name;
    return folder + "/" + name;
}

bool QueryPath(const std::string& path, PathInfo& info, std::string& error)
{
    info = PathInfo();
    struct stat own;
    if (::lstat(path.c_str(), &own) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return true;
        error = SystemErrorText(errno);
        return false;
    }
    struct stat target = own;
    if (S_ISLNK(own.st_mode)) {
        info.isLink = true;
        if (::stat(path.c_str(), &target) != 0) {
            info.kind = PathKind::Other;  // a dangling link
            return true;
        }
    }
    info.kind = S_ISREG(target.st_mode)   ? PathKind::File
                : S_ISDIR(target.st_mode) ? PathKind::Folder
                                          : PathKind::Other;
    info.size = static_cast<uint64_t>(target.st_size);
    info.volume = static_cast<uint64_t>(target.st_dev);
    info.fileId = static_cast<uint64_t>(target.st_ino);
    info.modified = static_cast<uint64_t>(target.st_mtim.tv_sec) * 1000000000u +
                    static_cast<uint64_t>(target.st_mtim.tv_nsec);
    return true;
}

bool ListFolder(const std::string& folder, std::vector<std::string>& names, std::string& error)
{
    names.clear();
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) {
        error = SystemErrorText(errno);
        return false;
    }
    errno = 0;
    while (const dirent* item = ::readdir(dir)) {
        const char* name = item->d_name;
        if (std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0)
            names.emplace_back(name);
        errno = 0;
    }
    const int failure = errno;
    ::closedir(dir);
    if (failure != 0) {
        error = SystemErrorText(failure);
        return false;
    }
    return true;
}

bool MakeFolder(const std::string& path, std::string& error)
{
    if (::mkdir(path.c_str(), 0777) == 0)
        return true;
    const int failure = errno;
    struct stat info;
    if (failure == EEXIST && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
        return true;
    error = failure == EEXIST ? "a file of that name is in the way" : SystemErrorText(failure);
    return false;
}

bool MoveOverFile(const std::string& from, const std::string& to, std::string& error)
{
    if (::rename(from.c_str(), to.c_str()) == 0) {
        RecordFileEvent(FileEventKind::Rename, from, 0, to);
        return true;
    }
    error = SystemErrorText(errno);
    return false;
}

bool IsReadOnlyFile(const std::string& path)
{
    if (::access(path.c_str(), W_OK) == 0)
        return false;
    return errno == EACCES || errno == EPERM || errno == EROFS;
}

MoveResult MoveToName(const std::string& from, const std::string& to, bool replace, std::string& error)
{
    if (replace) {
        if (::rename(from.c_str(), to.c_str()) == 0) {
            RecordFileEvent(FileEventKind::Rename, from, 0, to);
            return MoveResult::Moved;
        }
        error = SystemErrorText(errno);
        return MoveResult::Failed;
    }
    // A second name that fails where the name is taken, then the first removed: a rename that
    // never replaces, on every file system with links (renameat2's RENAME_NOREPLACE is not on
    // them all).
    if (::link(from.c_str(), to.c_str()) != 0) {
        if (errno == EEXIST)
            return MoveResult::Exists;
        if (errno != EPERM && errno != ENOTSUP && errno != EOPNOTSUPP) {
            error = SystemErrorText(errno);
            return MoveResult::Failed;
        }
        // No links here (FAT and the like): the check and the rename are apart.
        struct stat taken;
        if (::lstat(to.c_str(), &taken) == 0)
            return MoveResult::Exists;
        return MoveToName(from, to, true, error);
    }
    ::unlink(from.c_str());
    RecordFileEvent(FileEventKind::Rename, from, 0, to);
    return MoveResult::Moved;
}

bool FlushFolderOf(const std::string& path, std::string& error)
{
    const size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string(".")
                               : slash == 0               ? std::string("/")
                                                          : path.substr(0, slash);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        error = SystemErrorText(errno);
        return false;
    }
    const bool flushed = ::fsync(fd) == 0 || errno == EINVAL || errno == ENOTSUP;
    if (!flushed)
        error = SystemErrorText(errno);
    ::close(fd);
    if (flushed)
        RecordFileEvent(FileEventKind::FlushFolder, path);
    return flushed;
}

void RemoveFileQuietly(const std::string& path)
{
    if (::unlink(path.c_str()) == 0)
        RecordFileEvent(FileEventKind::Remove, path);
}

bool RemoveFile(const std::string& path, std::string& error)
{
    if (::unlink(path.c_str()) != 0) {
        error = SystemErrorText(errno);
        return false;
    }
    RecordFileEvent(FileEventKind::Remove, path);
    return true;
}

// A writer holds an exclusive flock on its new file (COutputFile::CreateNew) until it closes
// it, and a process that dies loses its locks: a file whose lock can be taken is abandoned.
bool RemoveIfAbandoned(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info;
    bool removed = false;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        char start[4] = {};
        const ssize_t got = ::pread(fd, start, sizeof start, 0);
        // Zeros: a power cut kept the file's length but not its first bytes.
        const bool archive = got == 4 && (std::memcmp(start, "BIGF", 4) == 0 ||
                                          std::memcmp(start, "BIG4", 4) == 0 ||
                                          std::memcmp(start, "\0\0\0\0", 4) == 0);
        if ((info.st_size == 0 || archive) && ::unlink(path.c_str()) == 0) {
            RecordFileEvent(FileEventKind::Remove, path);
            removed = true;
        }
    }
    ::close(fd);
    return removed;
}

}  // namespace platform
