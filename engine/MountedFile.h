#pragma once

#include "platform/FileLock.h"
#include "platform/PositionedFile.h"

#include <memory>
#include <string>

#include <sys/stat.h>

// How an archive on the disk stands against the version of it a mount read.
enum class MountFreshness
{
    Current,      // the path still names the file that was read, as it was
    Changed,      // an edit has committed, or another file now has the path: read it again
    Interrupted,  // an interrupted edit's journal lies beside it: nothing to read until a
                  // command that opens the archive rolls the edit back
};

// The archive file behind one version of a mount, open for positioned reads, and the checks
// that keep the mount from serving an edit half done. An edit in place holds the archive's
// exclusive lock from before its journal exists until it has removed it; the mount takes the
// shared lock while it reads the index and for the moment of each read, never across requests
// (an edit would wait for ever), so a read waits for an edit that is running and then finds
// whether the bytes it is after are still where this version has them. POSIX only.
class CMountedFile
{
public:
    // Opens `path` (made absolute, since serving goes on in "/"), holding the shared lock in
    // `lock` for the caller's reads of the index. False with the reason ("cannot open: ...", an
    // interrupted edit) otherwise.
    bool Open(const std::string& path, platform::CFileLock& lock, std::string& reason);

    const CPositionedFile& File() const { return m_file; }
    const std::string& Path() const { return m_path; }

    // Waits for an edit that is running, then compares.
    MountFreshness Freshness() const;
    // Takes the shared lock for one read of this version's bytes: 0 with it in `lock`, or EIO
    // when the file has changed since it was opened (its bytes may lie elsewhere now) or an
    // interrupted edit's journal lies beside it. A file that another has replaced by a rename
    // never changes, so its bytes stay readable.
    int LockForRead(std::unique_ptr<platform::CFileLock>& lock) const;

private:
    std::string m_path;
    CPositionedFile m_file;
};

// `path` made absolute without following its last component: what a rename replaces.
std::string AbsoluteArchivePath(const std::string& path);
