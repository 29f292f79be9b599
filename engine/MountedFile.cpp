#include "engine/MountedFile.h"

#include "engine/EditJournal.h"

#include <cerrno>
#include <cstdlib>

namespace {

bool SameVersion(const struct stat& one, const struct stat& other)
{
    return one.st_dev == other.st_dev && one.st_ino == other.st_ino && one.st_size == other.st_size &&
           one.st_mtim.tv_sec == other.st_mtim.tv_sec && one.st_mtim.tv_nsec == other.st_mtim.tv_nsec;
}

}  // namespace

std::string AbsoluteArchivePath(const std::string& path)
{
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    char* resolved = ::realpath(folder.c_str(), nullptr);
    if (!resolved)
        return path;
    std::string result = resolved;
    std::free(resolved);
    if (result.back() != '/')
        result += '/';
    return result + path.substr(slash == std::string::npos ? 0 : slash + 1);
}

bool CMountedFile::Open(const std::string& path, platform::CFileLock& lock, std::string& reason)
{
    m_path = AbsoluteArchivePath(path);
    std::string error;
    if (!lock.Lock(m_path, platform::CFileLock::Mode::Shared, error)) {
        reason = "cannot open: " + error;
        return false;
    }
    if (JournalOfOursBeside(m_path)) {
        reason = "an edit was interrupted (" + JournalPathOf(path) +
                 " lies beside it); a command that opens the archive rolls it back";
        return false;
    }
    if (!m_file.Open(m_path, error)) {
        reason = "cannot open: " + error;
        return false;
    }
    return true;
}

MountFreshness CMountedFile::Freshness() const
{
    platform::CFileLock lock;
    std::string error;
    // No file at the path: nothing to read again; what was opened stays served.
    if (!lock.Lock(m_path, platform::CFileLock::Mode::Shared, error))
        return MountFreshness::Current;
    if (JournalOfOursBeside(m_path))
        return MountFreshness::Interrupted;
    struct stat now;
    if (::stat(m_path.c_str(), &now) != 0)
        return MountFreshness::Current;
    return SameVersion(now, m_file.OpenedStatus()) && m_file.Unchanged() ? MountFreshness::Current
                                                                           : MountFreshness::Changed;
}

int CMountedFile::LockForRead(std::unique_ptr<platform::CFileLock>& lock) const
{
    std::unique_ptr<platform::CFileLock> held(new platform::CFileLock);
    std::string error;
    // No file at the path: none that an edit could be changing in place either.
    if (!held->Lock(m_path, platform::CFileLock::Mode::Shared, error))
        held.reset();
    if (JournalOfOursBeside(m_path) || !m_file.Unchanged())
        return EIO;
    lock = std::move(held);
    return 0;
}
