#pragma once

#include <string>

// Removes the temporary archive when the program is stopped from outside while it is being
// written: SIGINT, SIGTERM, SIGHUP, SIGQUIT and SIGBUS (a read error in a mapped archive) on
// Linux, Ctrl-C, Ctrl-Break and closing the console on Windows. The handler only removes the
// one known path and then lets the signal take its default course, so the program still ends
// as that signal ends it. One guard at a time.
class CTemporaryFileGuard
{
public:
    explicit CTemporaryFileGuard(const std::string& path);
    CTemporaryFileGuard(const CTemporaryFileGuard&) = delete;
    CTemporaryFileGuard& operator=(const CTemporaryFileGuard&) = delete;
    // Stops guarding; from then on the path is no longer removed.
    ~CTemporaryFileGuard();

private:
    std::string m_path;
};
