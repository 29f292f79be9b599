#pragma once

#include "fuse/MountVersions.h"

#include <functional>
#include <string>
#include <thread>
#include <unordered_set>

struct fuse_session;

// Keeps a mount up with the edits of its archives, on a thread of its own: it watches the
// archives' folders (inotify: an edit's journal removed, a rewrite renamed over the archive, a
// write) and looks again every second besides, for changes the watch cannot see (another
// machine's, over a network). Once an archive has changed (an edit committed, or another file
// now has its path) it reads a new version under the archive's shared lock, makes it current,
// and tells the kernel what to drop of the old one. While an interrupted edit's journal lies
// beside an archive, it keeps the version it has; the reads fail until a command rolls the
// edit back, and the archive as rolled back is then read as any change is.
//
// Requests do not look for changes themselves: most of what a reader gets the kernel serves
// from its caches (kept for a day) without asking, so an edit only shows once the kernel is
// told, and a look per request would cost every request without sparing that. The watch
// tells it within moments of the commit; reads, which do reach the mount, check under the
// lock whether their version's bytes are still there. The kernel is told from this thread
// only, never from a request's: a notification waits for the folder's lock, which the kernel
// may hold for that very request.
class CEditFollower
{
public:
    using Reporter = std::function<void(const std::string&)>;

    CEditFollower(CMountVersions& versions, fuse_session* session, Reporter report);
    CEditFollower(const CEditFollower&) = delete;
    CEditFollower& operator=(const CEditFollower&) = delete;
    // Stops the thread (after a check that is running, which may wait for an edit).
    ~CEditFollower();

    // Starts following: after the process has gone into the background, which keeps no thread.
    bool Start();

private:
    void Run();
    bool RelevantEvents();
    void CheckOnce();

    CMountVersions& m_versions;
    fuse_session* m_session;
    Reporter m_report;
    std::unordered_set<std::string> m_names;  // the archives' and their journals' file names
    int m_nWatch = -1;                        // inotify, or -1 where it cannot watch
    int m_nStop = -1;                         // an eventfd, written to stop
    std::thread m_thread;
    std::string m_lastProblem;
};
