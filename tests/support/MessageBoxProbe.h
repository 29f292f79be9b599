#pragma once

#include <windows.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// Finds, reads and answers real message boxes: a visible, enabled "#32770" window of the
// given process with the message static (id 0xFFFF) and push buttons. Works from a watcher
// thread of the same process and from another process.
struct SeenMessageBox {
    std::string caption, text;
    bool hasIcon = false;
    HWND owner = nullptr;
    // The standard icon shown (MB_ICONEXCLAMATION, MB_ICONSTOP, MB_ICONQUESTION,
    // MB_ICONINFORMATION), or 0 when there is none or it cannot be told.
    UINT icon = 0;
    // Control ids of the visible buttons, in the order of the box's children.
    std::vector<int> buttonIds;
    // WS_EX_TOPMOST, which system-modal boxes carry.
    bool topmost = false;
    // The box itself; no longer valid once it has been answered.
    HWND window = nullptr;
};

// Waits up to `timeoutMs` for a message box of `processId`, reads it, presses OK (or, in a
// box without OK, its first button) and waits for it to go away.
std::optional<SeenMessageBox> AnswerMessageBox(DWORD processId, DWORD timeoutMs);

// Waits up to `timeoutMs` for a message box of `processId` and reads it, leaving it up.
std::optional<SeenMessageBox> WaitForMessageBox(DWORD processId, DWORD timeoutMs);

// Presses OK (or, in a box without OK, its first button) and waits for the box to go away.
void DismissMessageBox(const SeenMessageBox& box);

// The first message box of `processId` that is up now, or null.
HWND FindMessageBox(DWORD processId);

// Reads a message box without answering it.
SeenMessageBox ReadMessageBox(HWND box);

// Tells the standard icon shown by an icon static from its pixels on the screen (for boxes of
// another process, whose icon handles mean nothing here); 0 if none matches.
UINT StandardIconByPixels(HWND iconStatic);

// Answers every message box of a process (by default this one) on a thread of its own for as
// long as it lives, and records what it saw.
class MessageBoxWatcher {
public:
    explicit MessageBoxWatcher(DWORD processId = GetCurrentProcessId());
    ~MessageBoxWatcher();
    MessageBoxWatcher(const MessageBoxWatcher&) = delete;
    MessageBoxWatcher& operator=(const MessageBoxWatcher&) = delete;

    std::vector<SeenMessageBox> Seen() const;
    // Waits until at least `count` boxes have been answered in all.
    bool WaitForCount(size_t count, DWORD timeoutMs) const;

private:
    void Run();

    DWORD m_processId;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::vector<SeenMessageBox> m_seen;
    std::thread m_thread;
};
