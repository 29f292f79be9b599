// The mount itself: a FUSE file system (libfuse3, the low-level interface) over a mount
// source (engine/MountSource.h): one archive (CMountedArchive) or a stack (CMountedStack),
// one version of it at a time (MountVersions.h), kept up with the archives' edits by
// CEditFollower. Inode numbers are a version's (the root is FUSE's 1): folders keep theirs
// while their paths stay folders, the files of each new version have new ones, and the inodes
// of files the kernel has not yet forgotten are served from their own version. Between
// changes the tree stays as it is, so the kernel may keep names, attributes, misses, listings
// and file pages as long as it likes; a change tells it what to drop (the names and misses it
// was given, the folders' attributes and listings). Files and folders need no open request
// (where the kernel can do without): a read names the inode, which names its version. Data
// goes from the archive's descriptor to the kernel by splice, without a copy through this
// process and without a mapping, under the archive's shared lock. Listings are plain: with
// the attributes in them (readdirplus) the kernel makes an inode for every name listed,
// which makes a walk of 100,000 entries slower than the lookups it saves a reader of every
// file.

#define FUSE_USE_VERSION 312

#include "fuse/MountService.h"

#include "engine/EntryText.h"
#include "engine/MountedArchive.h"
#include "engine/MountedStack.h"
#include "engine/RecoverArchive.h"
#include "fuse/EditFollower.h"
#include "fuse/MountVersions.h"

#include <fuse_lowlevel.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

constexpr double kCacheSeconds = 24 * 3600;
constexpr char kFuseDevice[] = "/dev/fuse";

// What every handler reaches through the session's user data.
struct ServedMount
{
    CMountVersions* versions = nullptr;
    // The kernel takes ENOSYS from open and opendir as "nothing to do" and stops asking.
    bool openNeedsNoReply = false;
    bool openDirNeedsNoReply = false;
};

const ServedMount& ServedOf(fuse_req_t request)
{
    return *static_cast<const ServedMount*>(fuse_req_userdata(request));
}

CMountVersions& VersionsOf(fuse_req_t request)
{
    return *ServedOf(request).versions;
}

struct stat NodeStatus(const CMountVersion& version, uint32_t id)
{
    const MountNode& node = version.Tree().Node(id);
    const struct stat& file = version.Source().SourceStatus();
    struct stat status = {};
    status.st_ino = version.InodeOf(id);
    status.st_mode = node.folder ? S_IFDIR | 0555 : S_IFREG | 0444;
    status.st_nlink = node.folder ? 2 + node.subfolders : 1;
    status.st_uid = file.st_uid;
    status.st_gid = file.st_gid;
    status.st_size = static_cast<off_t>(node.size);
    status.st_blksize = 4096;
    status.st_blocks = static_cast<blkcnt_t>((node.size + 511) / 512);
    status.st_atim = file.st_mtim;
    status.st_mtim = file.st_mtim;
    status.st_ctim = file.st_mtim;
    return status;
}

// The current version's folder node of `inode`; for any other inode replies ENOTDIR (ENOENT
// for one no version has) and gives CMountTree::kNone.
uint32_t FolderOrReply(fuse_req_t request, const CMountVersion& version, fuse_ino_t inode)
{
    const uint32_t id = version.NodeOf(inode);
    if (id != CMountTree::kNone && version.Tree().Node(id).folder)
        return id;
    fuse_reply_err(request, id == CMountTree::kNone ? ENOENT : ENOTDIR);
    return CMountTree::kNone;
}

fuse_entry_param EntryOf(const CMountVersion& version, uint32_t id)
{
    fuse_entry_param entry = {};
    entry.ino = version.InodeOf(id);
    entry.attr = NodeStatus(version, id);
    entry.attr_timeout = kCacheSeconds;
    entry.entry_timeout = kCacheSeconds;
    return entry;
}

void OnInit(void* data, fuse_conn_info* connection)
{
    ServedMount& served = *static_cast<ServedMount*>(data);
    connection->want &= ~(FUSE_CAP_READDIRPLUS | FUSE_CAP_READDIRPLUS_AUTO);
    if (connection->capable & FUSE_CAP_SPLICE_WRITE)
        connection->want |= FUSE_CAP_SPLICE_WRITE;
    if (connection->capable & FUSE_CAP_NO_OPEN_SUPPORT) {
        connection->want |= FUSE_CAP_NO_OPEN_SUPPORT;
        served.openNeedsNoReply = true;
    }
    if (connection->capable & FUSE_CAP_NO_OPENDIR_SUPPORT) {
        connection->want |= FUSE_CAP_NO_OPENDIR_SUPPORT;
        served.openDirNeedsNoReply = true;
    }
}

// Names are looked up in the current version; what the kernel is given is noted before the
// reply, so that a change of version can tell it to drop it.
void OnLookup(fuse_req_t request, fuse_ino_t parent, const char* name)
{
    CMountVersions& versions = VersionsOf(request);
    const CMountVersions::CReading reading(versions);
    CMountVersion& current = reading.Current();
    const uint32_t folder = FolderOrReply(request, current, parent);
    if (folder == CMountTree::kNone)
        return;
    const uint32_t child = current.Tree().Child(folder, name);
    if (child == CMountTree::kNone) {
        // Inode 0: the kernel keeps the miss for the timeout.
        fuse_entry_param miss = {};
        miss.entry_timeout = versions.NoteMiss(parent, name) ? kCacheSeconds : 0;
        fuse_reply_entry(request, &miss);
        return;
    }
    CMountVersions::NoteEntry(current, child);
    const fuse_entry_param entry = EntryOf(current, child);
    fuse_reply_entry(request, &entry);
}

void OnForget(fuse_req_t request, fuse_ino_t inode, uint64_t count)
{
    {
        const CMountVersions::CReading reading(VersionsOf(request));
        CMountVersions::Forget(reading, inode, count);
    }
    fuse_reply_none(request);
}

void OnForgetMulti(fuse_req_t request, size_t count, fuse_forget_data* forgets)
{
    {
        const CMountVersions::CReading reading(VersionsOf(request));
        for (size_t i = 0; i < count; ++i)
            CMountVersions::Forget(reading, forgets[i].ino, forgets[i].nlookup);
    }
    fuse_reply_none(request);
}

void OnGetAttr(fuse_req_t request, fuse_ino_t inode, fuse_file_info*)
{
    const CMountVersions::CReading reading(VersionsOf(request));
    uint32_t id = CMountTree::kNone;
    const std::shared_ptr<CMountVersion> version = reading.Find(inode, id);
    if (!version) {
        fuse_reply_err(request, ENOENT);
        return;
    }
    const struct stat status = NodeStatus(*version, id);
    fuse_reply_attr(request, &status, kCacheSeconds);
}

void OnOpenDir(fuse_req_t request, fuse_ino_t inode, fuse_file_info* info)
{
    const CMountVersions::CReading reading(VersionsOf(request));
    if (FolderOrReply(request, reading.Current(), inode) == CMountTree::kNone)
        return;
    if (ServedOf(request).openDirNeedsNoReply) {
        fuse_reply_err(request, ENOSYS);
        return;
    }
    info->cache_readdir = 1;
    info->keep_cache = 1;
    fuse_reply_open(request, info);
}

// Positions in a listing: 0 ".", 1 "..", then the children in order; each entry carries the
// position of the next one.
void OnReadDir(fuse_req_t request, fuse_ino_t inode, size_t size, off_t offset, fuse_file_info*)
{
    const CMountVersions::CReading reading(VersionsOf(request));
    const CMountVersion& current = reading.Current();
    const uint32_t id = FolderOrReply(request, current, inode);
    if (id == CMountTree::kNone)
        return;
    const MountNode& folder = current.Tree().Node(id);
    std::vector<char> buffer(size);
    size_t used = 0;
    std::string name;
    for (size_t position = static_cast<size_t>(offset); position < folder.children.size() + 2;
         ++position) {
        const uint32_t child = position == 0 ? id : position == 1 ? folder.parent : folder.children[position - 2];
        name = position == 0 ? "." : position == 1 ? ".." : std::string(current.Tree().Node(child).name);
        const struct stat status = NodeStatus(current, child);
        const size_t needed = fuse_add_direntry(request, buffer.data() + used, size - used, name.c_str(),
                                                &status, static_cast<off_t>(position + 1));
        if (needed > size - used)
            break;
        used += needed;
    }
    fuse_reply_buf(request, buffer.data(), used);
}

void OnOpen(fuse_req_t request, fuse_ino_t inode, fuse_file_info* info)
{
    const CMountVersions::CReading reading(VersionsOf(request));
    uint32_t id = CMountTree::kNone;
    const std::shared_ptr<CMountVersion> version = reading.Find(inode, id);
    if (!version) {
        fuse_reply_err(request, ENOENT);
        return;
    }
    if (version->Tree().Node(id).folder) {
        fuse_reply_err(request, EISDIR);
        return;
    }
    if ((info->flags & O_ACCMODE) != O_RDONLY) {
        fuse_reply_err(request, EROFS);
        return;
    }
    // ENOSYS where the kernel takes it for "open needs nothing from here": it stops asking.
    if (ServedOf(request).openNeedsNoReply) {
        fuse_reply_err(request, ENOSYS);
        return;
    }
    info->keep_cache = 1;
    fuse_reply_open(request, info);
}

// A file's inode is one version's, so a read gets that version's bytes, or EIO once they may
// no longer be where it has them (its archive changed in place); an archive replaced by a
// rename keeps its bytes for the reads of the files it showed. The version is kept, not the
// reading: a read may wait for an edit, and its reply changes nothing a new version drops.
void OnRead(fuse_req_t request, fuse_ino_t inode, size_t size, off_t offset, fuse_file_info*)
{
    uint32_t id = CMountTree::kNone;
    const std::shared_ptr<CMountVersion> version = CMountVersions::CReading(VersionsOf(request)).Find(inode, id);
    if (!version || version->Tree().Node(id).folder || offset < 0) {
        fuse_reply_err(request, EINVAL);
        return;
    }
    IMountSource::ReadPlan plan;
    const int error = version->Source().PlanRead(id, static_cast<uint64_t>(offset), size, plan);
    if (error != 0) {
        fuse_reply_err(request, error);
        return;
    }
    if (plan.bytes) {
        fuse_reply_buf(request, reinterpret_cast<const char*>(plan.bytes->data()) + plan.bytesOffset,
                       plan.count);
        return;
    }
    // The kernel splices the bytes from the descriptor while the plan holds the archive's
    // shared lock, so no edit in place runs meanwhile. A truncation by a program that takes no
    // lock, in the moment between PlanRead's check and the splice, shortens this one reply
    // instead of failing it; every later read sees the change and fails.
    fuse_bufvec data = FUSE_BUFVEC_INIT(plan.count);
    data.buf[0].flags = static_cast<fuse_buf_flags>(FUSE_BUF_IS_FD | FUSE_BUF_FD_SEEK);
    data.buf[0].fd = plan.descriptor;
    data.buf[0].pos = static_cast<off_t>(plan.fileOffset);
    fuse_reply_data(request, &data, static_cast<fuse_buf_copy_flags>(0));
}

void OnStatFs(fuse_req_t request, fuse_ino_t)
{
    const CMountVersions::CReading reading(VersionsOf(request));
    const CMountVersion& current = reading.Current();
    struct statvfs status = {};
    status.f_bsize = 4096;
    status.f_frsize = 4096;
    status.f_blocks = (static_cast<uint64_t>(current.Source().SourceStatus().st_size) + 4095) / 4096;
    status.f_files = current.Tree().NodeCount();
    status.f_namemax = CMountTree::kMaxComponentBytes;
    fuse_reply_statfs(request, &status);
}

fuse_lowlevel_ops Operations()
{
    fuse_lowlevel_ops ops = {};
    ops.init = OnInit;
    ops.lookup = OnLookup;
    ops.forget = OnForget;
    ops.forget_multi = OnForgetMulti;
    ops.getattr = OnGetAttr;
    ops.opendir = OnOpenDir;
    ops.readdir = OnReadDir;
    ops.open = OnOpen;
    ops.read = OnRead;
    ops.statfs = OnStatFs;
    return ops;
}

// A FUSE option value with the characters the option parser takes apart escaped.
std::string EscapedOptionValue(const std::string& value)
{
    std::string out;
    for (const char c : value) {
        if (c == ',' || c == '\\')
            out += '\\';
        out += c;
    }
    return out;
}

std::string AbsolutePath(const std::string& path)
{
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved)
        return std::string();
    const std::string result = resolved;
    std::free(resolved);
    return result;
}

// The FUSE device opened once to learn whether this machine can mount at all.
class CFuseDeviceProbe
{
public:
    CFuseDeviceProbe() : m_nFd(::open(kFuseDevice, O_RDWR | O_CLOEXEC)), m_nError(errno) {}
    CFuseDeviceProbe(const CFuseDeviceProbe&) = delete;
    CFuseDeviceProbe& operator=(const CFuseDeviceProbe&) = delete;
    ~CFuseDeviceProbe()
    {
        if (m_nFd >= 0)
            ::close(m_nFd);
    }
    bool Usable() const { return m_nFd >= 0; }
    int Error() const { return m_nError; }

private:
    int m_nFd;
    int m_nError;
};

// Where the background process reports what it finds while serving: the terminal the
// command was started from, if stderr is one, else nowhere (a pipe or file held open by the
// daemon would keep whoever reads it waiting for its end). Keeps its own copy of stderr
// across the detaching, which points stderr at /dev/null.
class CStderrKeeper
{
public:
    CStderrKeeper() : m_nFd(::isatty(STDERR_FILENO) ? ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0) : -1) {}
    CStderrKeeper(const CStderrKeeper&) = delete;
    CStderrKeeper& operator=(const CStderrKeeper&) = delete;
    ~CStderrKeeper()
    {
        if (m_nFd >= 0)
            ::close(m_nFd);
    }
    void Restore() const
    {
        if (m_nFd >= 0)
            ::dup2(m_nFd, STDERR_FILENO);
    }

private:
    int m_nFd;
};

// One FUSE session: made, its signal handlers set, mounted; undone in reverse order.
class CFuseSession
{
public:
    CFuseSession() = default;
    CFuseSession(const CFuseSession&) = delete;
    CFuseSession& operator=(const CFuseSession&) = delete;
    ~CFuseSession()
    {
        if (m_bMounted)
            fuse_session_unmount(m_pSession);
        if (m_bHandlers)
            fuse_remove_signal_handlers(m_pSession);
        if (m_pSession)
            fuse_session_destroy(m_pSession);
    }

    bool Create(const std::vector<std::string>& arguments, const fuse_lowlevel_ops& ops, void* data)
    {
        std::vector<char*> argv;
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        fuse_args args = FUSE_ARGS_INIT(static_cast<int>(argv.size()), argv.data());
        m_pSession = fuse_session_new(&args, &ops, sizeof ops, data);
        fuse_opt_free_args(&args);
        if (!m_pSession)
            return false;
        m_bHandlers = fuse_set_signal_handlers(m_pSession) == 0;
        return m_bHandlers;
    }
    bool Mount(const std::string& mountPoint)
    {
        m_bMounted = fuse_session_mount(m_pSession, mountPoint.c_str()) == 0;
        return m_bMounted;
    }
    fuse_session* Session() const { return m_pSession; }

private:
    fuse_session* m_pSession = nullptr;
    bool m_bHandlers = false;
    bool m_bMounted = false;
};

// The multi-threaded loop's settings (the defaults), released after the loop.
class CLoopConfig
{
public:
    CLoopConfig() : m_pConfig(fuse_loop_cfg_create()) {}
    CLoopConfig(const CLoopConfig&) = delete;
    CLoopConfig& operator=(const CLoopConfig&) = delete;
    ~CLoopConfig()
    {
        if (m_pConfig)
            fuse_loop_cfg_destroy(m_pConfig);
    }
    fuse_loop_config* Config() const { return m_pConfig; }

private:
    fuse_loop_config* m_pConfig;
};

// Serves `source`, opened and reported on already, at the mount point until it is unmounted,
// and each version read after an edit of its archives.
bool Serve(std::unique_ptr<IMountSource> source, const MountRequest& request, const std::string& shownName)
{
    CMountVersions versions(std::move(source));
    ServedMount served;
    served.versions = &versions;
    const std::string mountPoint = AbsolutePath(request.mountPoint);
    struct stat status;
    if (mountPoint.empty() || ::stat(mountPoint.c_str(), &status) != 0) {
        request.report("mount: " + request.mountPoint + ": " + std::strerror(errno));
        return false;
    }
    if (!S_ISDIR(status.st_mode)) {
        request.report("mount: " + request.mountPoint + ": not a folder");
        return false;
    }
    // A folder on another device than the one holding it is a mount point already.
    struct stat above;
    if (mountPoint != "/" && ::stat((mountPoint + "/..").c_str(), &above) == 0 && above.st_dev != status.st_dev) {
        request.report("mount: " + request.mountPoint + ": something is mounted there already (tarnquil-cli unmount " +
                       request.mountPoint + ")");
        return false;
    }
    {
        const CFuseDeviceProbe probe;
        if (!probe.Usable()) {
            request.report("mount: FUSE is not available here: " + std::string(kFuseDevice) + ": " +
                            std::strerror(probe.Error()));
            return false;
        }
    }

    const std::vector<std::string> arguments = {
        "tarnquil-cli", "-o",
        "ro,default_permissions,subtype=tarnquil,fsname=" + EscapedOptionValue(AbsolutePath(shownName))};
    const fuse_lowlevel_ops ops = Operations();
    CFuseSession session;
    if (!session.Create(arguments, ops, &served)) {
        request.report("mount: cannot start a FUSE session");
        return false;
    }
    if (!session.Mount(mountPoint)) {
        request.report("mount: cannot mount at " + request.mountPoint);
        return false;
    }
    // Returns in the background process only, once the parent has gone with status 0.
    const CStderrKeeper terminal;
    if (fuse_daemonize(request.foreground ? 1 : 0) != 0) {
        request.report("mount: cannot go into the background");
        return false;
    }
    if (!request.foreground)
        terminal.Restore();
    const CLoopConfig loop;
    if (!loop.Config()) {
        request.report("mount: not enough memory");
        return false;
    }
    CEditFollower follower(versions, session.Session(), request.report);
    if (!follower.Start()) {
        request.report(std::string("mount: cannot follow the archive's edits: ") + std::strerror(errno));
        return false;
    }
    fuse_session_loop_mt(session.Session(), loop.Config());
    return true;
}

// Passes what recovery says on to the report.
class CRecoveryReport : public IOperationCallback
{
public:
    explicit CRecoveryReport(const std::function<void(const std::string&)>& report) : m_report(report) {}
    void OnMessage(MessageKind, const std::string& text) override { m_report(text); }

private:
    const std::function<void(const std::string&)>& m_report;
};

// The mount opens the archive as every command does: an edit interrupted before is rolled
// back first. While it serves it never writes: one interrupted then waits for a command.
bool ServeArchive(const MountRequest& request)
{
    CRecoveryReport recovery(request.report);
    if (RecoverInterruptedWrites(request.archive, recovery) == Recovery::Refused)
        return false;
    std::unique_ptr<CMountedArchive> archive(new CMountedArchive);
    std::string reason;
    if (!archive->Open(request.archive, request.decompress, reason)) {
        request.report(request.archive + ": " + reason);
        return false;
    }
    for (const LeftOutEntry& left : archive->Tree().LeftOut())
        request.report(EntryMessage(request.archive, left.entry, archive->EntryName(left.entry),
                                    "left out: " + left.reason));
    archive->SetReporter(request.report);
    return Serve(std::move(archive), request, request.archive);
}

// The fsname is the first layer's path: a stack has no file of its own.
bool ServeStack(const MountRequest& request)
{
    std::unique_ptr<CMountedStack> stack(new CMountedStack);
    stack->Open(*request.stack, request.decompress, request.report);
    stack->SetReporter(request.report);
    const std::string shownName = request.stack->LayerCount() > 0 ? request.stack->Layer(0).path : "";
    return Serve(std::move(stack), request, shownName);
}

}  // namespace

bool ServeArchiveMount(const MountRequest& request)
{
    return request.stack ? ServeStack(request) : ServeArchive(request);
}
