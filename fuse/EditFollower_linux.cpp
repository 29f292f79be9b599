#define FUSE_USE_VERSION 312

#include "fuse/EditFollower.h"

#include <fuse_lowlevel.h>

#include <cerrno>
#include <cstdint>
#include <memory>

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

// How often the archives are looked at without a word from the watch.
constexpr int kLookAgainMilliseconds = 1000;
constexpr uint32_t kWatchedEvents = IN_CLOSE_WRITE | IN_MODIFY | IN_ATTRIB | IN_CREATE | IN_DELETE |
                                    IN_MOVED_FROM | IN_MOVED_TO;

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path)
{
    return path.substr(path.rfind('/') + 1);
}

}  // namespace

CEditFollower::CEditFollower(CMountVersions& versions, fuse_session* session, Reporter report)
    : m_versions(versions), m_session(session), m_report(std::move(report))
{
}

CEditFollower::~CEditFollower()
{
    if (m_thread.joinable()) {
        // An eventfd's write only fails once its count would overflow, which one write cannot do.
        const uint64_t one = 1;
        while (::write(m_nStop, &one, sizeof one) < 0 && errno == EINTR) {
        }
        m_thread.join();
    }
    if (m_nWatch >= 0)
        ::close(m_nWatch);
    if (m_nStop >= 0)
        ::close(m_nStop);
}

bool CEditFollower::Start()
{
    m_nStop = ::eventfd(0, EFD_CLOEXEC);
    if (m_nStop < 0)
        return false;
    const std::vector<std::string> paths = m_versions.Current()->Source().ArchivePaths();
    if (paths.empty())
        return true;  // loose files only: each read already sees them as they are
    m_nWatch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    for (const std::string& path : paths) {
        m_names.insert(NameOf(path));
        m_names.insert(NameOf(path) + ".journal");
        if (m_nWatch >= 0)
            ::inotify_add_watch(m_nWatch, FolderOf(path).c_str(), kWatchedEvents);
    }
    m_thread = std::thread([this] { Run(); });
    return true;
}

void CEditFollower::Run()
{
    for (;;) {
        pollfd waits[2] = {{m_nStop, POLLIN, 0}, {m_nWatch, POLLIN, 0}};
        const int ready = ::poll(waits, m_nWatch >= 0 ? 2 : 1, kLookAgainMilliseconds);
        if (ready < 0 && errno != EINTR)
            return;
        if (waits[0].revents != 0)
            return;
        if (ready > 0 && !RelevantEvents())
            continue;
        CheckOnce();
    }
}

// Reads every event waiting; true when one is about an archive or its journal.
bool CEditFollower::RelevantEvents()
{
    bool relevant = false;
    alignas(inotify_event) char buffer[16384];
    for (;;) {
        const ssize_t got = ::read(m_nWatch, buffer, sizeof buffer);
        if (got <= 0)
            return relevant;
        for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= got;) {
            const inotify_event* event = reinterpret_cast<const inotify_event*>(buffer + at);
            if ((event->mask & IN_Q_OVERFLOW) != 0 || (event->len > 0 && m_names.count(event->name) > 0))
                relevant = true;
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
}

void CEditFollower::CheckOnce()
{
    m_versions.Prune();
    const std::shared_ptr<const CMountVersion> current = m_versions.Current();
    if (current->Source().Freshness() != MountFreshness::Changed)
        return;
    std::string reason;
    std::unique_ptr<IMountSource> next = current->Source().ReadAgain(reason);
    if (!next) {
        if (reason != m_lastProblem && m_report)
            m_report(reason + "; the mount keeps the tree it read before, and its reads fail");
        m_lastProblem = reason;
        return;
    }
    m_lastProblem.clear();
    const CMountVersions::Invalidations dropped = m_versions.Replace(std::move(next));
    // Errors here are inodes and names the kernel no longer holds.
    for (const uint64_t inode : dropped.inodes)
        fuse_lowlevel_notify_inval_inode(m_session, inode, 0, 0);
    for (const auto& [parent, name] : dropped.entries)
        fuse_lowlevel_notify_inval_entry(m_session, parent, name.c_str(), name.size());
}
