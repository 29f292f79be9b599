// Mounts under test, always cleaned up: every helper here unmounts and reaps what it started,
// also when an assertion fails, and every wait has a limit, so a hung FUSE daemon fails a
// test instead of hanging the suite. Linux only.
#pragma once

#include <string>
#include <vector>

#include <sys/types.h>

// Why mount tests cannot run on this machine and build, or empty when they can.
std::string WhyMountCannotRun();

// True when `path` is a mount point now (/proc/self/mountinfo).
bool IsMountPoint(const std::string& path);

// Runs a program found on PATH with its output discarded; its exit status, or -1 when it
// could not be run or did not end within the limit (it is then killed).
int RunQuietly(const std::vector<std::string>& argv);

// Waits until process `pid` (not a child of this one) has ended; false after the limit.
bool WaitUntilGone(pid_t pid);

// tarnquil-cli with `args` (a foreground mount) as a child process in `workingDir`, its stdout
// and stderr in `capturePath`. The constructor returns once `mountPoint` is mounted or the
// program has ended. The destructor unmounts and ends the process whatever state it is in;
// the process also gets SIGTERM if this one dies first.
class CMountProcess
{
public:
    CMountProcess(const std::string& workingDir, const std::vector<std::string>& args,
                  const std::string& mountPoint, const std::string& capturePath);
    CMountProcess(const CMountProcess&) = delete;
    CMountProcess& operator=(const CMountProcess&) = delete;
    ~CMountProcess();

    bool Running();
    bool Mounted() { return Running() && IsMountPoint(m_mountPoint); }
    void Signal(int signal);
    // fusermount3 -u, then Wait().
    int Unmount();
    // The exit status (128 + N for signal N), or -1 when it did not end within the limit.
    int Wait();
    std::string Stderr() const;

private:
    std::string m_mountPoint;
    std::string m_capturePath;
    pid_t m_pid = -1;
    int m_status = -1;  // once reaped
};

// A mount made by a background `tarnquil-cli mount`: the destructor unmounts it and kills the
// daemon if either is still there.
class CBackgroundMount
{
public:
    explicit CBackgroundMount(std::string mountPoint) : m_mountPoint(std::move(mountPoint)) {}
    CBackgroundMount(const CBackgroundMount&) = delete;
    CBackgroundMount& operator=(const CBackgroundMount&) = delete;
    ~CBackgroundMount();

    // The daemon: the process running `program` with the mount point among its arguments.
    pid_t FindDaemon(const std::string& program);

private:
    std::string m_mountPoint;
    pid_t m_daemon = -1;
};
