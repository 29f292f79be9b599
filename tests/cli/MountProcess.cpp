#include "MountProcess.h"

#include "CliRun.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Long enough for a sanitizer build on a busy machine; a hung daemon is killed after it.
constexpr auto kLimit = std::chrono::seconds(60);
constexpr auto kPoll = std::chrono::milliseconds(5);

std::string Canonical(const std::string& path)
{
    std::error_code ignored;
    return std::filesystem::weakly_canonical(path, ignored).string();
}

bool OnPath(const std::string& program)
{
    const char* path = std::getenv("PATH");
    std::stringstream folders(path ? path : "");
    for (std::string folder; std::getline(folders, folder, ':');)
        if (!folder.empty() && ::access((folder + "/" + program).c_str(), X_OK) == 0)
            return true;
    return false;
}

// Reaps `pid` if it has ended by `deadline`; its raw wait status, or -1.
int WaitFor(pid_t pid, std::chrono::steady_clock::time_point deadline)
{
    for (;;) {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid)
            return status;
        if (std::chrono::steady_clock::now() > deadline)
            return -1;
        std::this_thread::sleep_for(kPoll);
    }
}

int ExitStatus(int status)
{
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

void UnmountIfMounted(const std::string& mountPoint)
{
    if (!IsMountPoint(mountPoint))
        return;
    RunQuietly({"fusermount3", "-u", mountPoint});
    if (IsMountPoint(mountPoint))
        RunQuietly({"umount", "-l", mountPoint});
}

}  // namespace

std::string WhyMountCannotRun()
{
    if (!TARNQUIL_MOUNT_BUILT)
        return "tarnquil-cli is built without libfuse3 (libfuse3-dev was missing)";
    const int fd = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return std::string("FUSE is not available here: /dev/fuse: ") + std::strerror(errno);
    ::close(fd);
    if (!OnPath("fusermount3"))
        return "fusermount3 (package fuse3) is not on PATH";
    return std::string();
}

bool IsMountPoint(const std::string& path)
{
    const std::string wanted = Canonical(path);
    std::ifstream table("/proc/self/mountinfo");
    for (std::string line; std::getline(table, line);) {
        std::istringstream fields(line);
        std::string id, parent, device, root, mountPoint;
        fields >> id >> parent >> device >> root >> mountPoint;
        if (mountPoint == wanted)
            return true;
    }
    return false;
}

int RunQuietly(const std::vector<std::string>& argv)
{
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    const pid_t child = ::fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        const int null = ::open("/dev/null", O_RDWR);
        if (null < 0 || ::dup2(null, 0) < 0 || ::dup2(null, 1) < 0 || ::dup2(null, 2) < 0)
            ::_exit(127);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    const int status = WaitFor(child, std::chrono::steady_clock::now() + kLimit);
    if (status == -1) {
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        return -1;
    }
    return ExitStatus(status);
}

bool WaitUntilGone(pid_t pid)
{
    const auto deadline = std::chrono::steady_clock::now() + kLimit;
    const std::string stat = "/proc/" + std::to_string(pid) + "/stat";
    while (std::chrono::steady_clock::now() < deadline) {
        std::ifstream file(stat);
        std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        // Gone, or a zombie that only waits for whoever adopted it.
        const size_t close = text.rfind(')');
        if (!file || close == std::string::npos || text.compare(close, 3, ") Z") == 0)
            return true;
        std::this_thread::sleep_for(kPoll);
    }
    return false;
}

CMountProcess::CMountProcess(const std::string& workingDir, const std::vector<std::string>& args,
                             const std::string& mountPoint, const std::string& capturePath)
    : m_mountPoint(mountPoint), m_capturePath(capturePath)
{
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(CliProgramPath().c_str()));
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    const pid_t parent = ::getpid();
    m_pid = ::fork();
    if (m_pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent)
            ::_exit(127);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        for (const int signal : {SIGINT, SIGTERM, SIGHUP})
            ::signal(signal, SIG_DFL);
        const int in = ::open("/dev/null", O_RDONLY);
        const int out = ::open(capturePath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(out, 2) < 0 ||
            ::chdir(workingDir.c_str()) != 0)
            ::_exit(127);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    const auto deadline = std::chrono::steady_clock::now() + kLimit;
    while (m_pid > 0 && Running() && !IsMountPoint(m_mountPoint) &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(kPoll);
}

CMountProcess::~CMountProcess()
{
    UnmountIfMounted(m_mountPoint);
    if (Running()) {
        ::kill(m_pid, SIGTERM);
        if (Wait() == -1) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
}

bool CMountProcess::Running()
{
    if (m_pid <= 0 || m_status != -1)
        return false;
    int status = 0;
    if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
        m_status = status;
        return false;
    }
    return true;
}

void CMountProcess::Signal(int signal)
{
    if (Running())
        ::kill(m_pid, signal);
}

int CMountProcess::Unmount()
{
    RunQuietly({"fusermount3", "-u", m_mountPoint});
    return Wait();
}

int CMountProcess::Wait()
{
    if (m_pid <= 0)
        return -1;
    if (m_status == -1)
        m_status = WaitFor(m_pid, std::chrono::steady_clock::now() + kLimit);
    return m_status == -1 ? -1 : ExitStatus(m_status);
}

std::string CMountProcess::Stderr() const
{
    std::ifstream file(m_capturePath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

CBackgroundMount::~CBackgroundMount()
{
    UnmountIfMounted(m_mountPoint);
    if (m_daemon > 0 && !WaitUntilGone(m_daemon))
        ::kill(m_daemon, SIGKILL);
}

pid_t CBackgroundMount::FindDaemon(const std::string& program)
{
    for (const auto& item : std::filesystem::directory_iterator("/proc")) {
        const std::string name = item.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream file(item.path() / "cmdline", std::ios::binary);
        std::vector<std::string> args;
        for (std::string arg; std::getline(file, arg, '\0');)
            args.push_back(arg);
        if (args.size() > 1 && args[0] == program && args[1] == "mount" &&
            std::find(args.begin(), args.end(), m_mountPoint) != args.end()) {
            m_daemon = static_cast<pid_t>(std::stoi(name));
            return m_daemon;
        }
    }
    return -1;
}
