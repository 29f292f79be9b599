#pragma once

#include <string>

// Removes a temporary file when the program is stopped from outside while it is being written:
// SIGINT, SIGTERM, SIGHUP, SIGQUIT and SIGBUS (a read error in a mapped archive) on Linux,
// Ctrl-C, Ctrl-Break and closing the console on Windows. The handler removes the guarded paths
// and then lets the signal take its default course, so the program still ends as that signal
// ends it.
//
// Any number of guards may live at once, on any threads (operations that write archives side
// by side each guard their own file). The handlers are set while at least one guard lives and
// the ones found before are put back when the last ends. At most kMaxGuarded paths are guarded
// at a time; a guard beyond that guards nothing (Guarding() is false) and the file it names is
// still removed by its writer on every failure it sees.
class CTemporaryFileGuard
{
public:
    static constexpr int kMaxGuarded = 64;

    explicit CTemporaryFileGuard(const std::string& path);
    CTemporaryFileGuard(const CTemporaryFileGuard&) = delete;
    CTemporaryFileGuard& operator=(const CTemporaryFileGuard&) = delete;
    // Stops guarding; from then on the path is no longer removed.
    ~CTemporaryFileGuard();

    bool Guarding() const { return m_nSlot >= 0; }

private:
    int m_nSlot = -1;
};
