#include "fuse/Unmount.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

bool UnmountFolder(const std::string& folder, std::string& error)
{
    char absolute[PATH_MAX];
    if (::realpath(folder.c_str(), absolute) == nullptr) {
        error = std::strerror(errno);
        return false;
    }
    struct stat here, above;
    if (::stat(absolute, &here) == 0 && std::strcmp(absolute, "/") != 0 &&
        ::stat((std::string(absolute) + "/..").c_str(), &above) == 0 && here.st_dev == above.st_dev) {
        error = "nothing is mounted there";
        return false;
    }
    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) {
        error = std::strerror(errno);
        return false;
    }
    const pid_t child = ::fork();
    if (child < 0) {
        error = std::strerror(errno);
        ::close(pipeEnds[0]);
        ::close(pipeEnds[1]);
        return false;
    }
    if (child == 0) {
        ::dup2(pipeEnds[1], STDERR_FILENO);
        char program[] = "fusermount3";
        char unmount[] = "-u";
        char* argv[] = {program, unmount, absolute, nullptr};
        ::execvp(program, argv);
        const char text[] = "cannot run fusermount3 (package fuse3)";
        ssize_t ignored = ::write(STDERR_FILENO, text, sizeof text - 1);
        (void)ignored;
        ::_exit(127);
    }
    ::close(pipeEnds[1]);
    std::string said;
    char buffer[512];
    for (ssize_t got; (got = ::read(pipeEnds[0], buffer, sizeof buffer)) != 0;) {
        if (got < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        said.append(buffer, static_cast<size_t>(got));
    }
    ::close(pipeEnds[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return true;
    while (!said.empty() && (said.back() == '\n' || said.back() == '\r'))
        said.pop_back();
    // fusermount3 names itself and the folder; what follows them is the reason.
    const size_t reason = said.rfind(": ");
    error = said.empty() ? "fusermount3 failed" : reason == std::string::npos ? said : said.substr(reason + 2);
    return false;
}
