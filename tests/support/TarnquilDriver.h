// Tarnquil.exe driven from another process through its real controls: the main window
// (dialog 102), its choosers and its About box (dialog 100).
#pragma once

#include "CommonDialogs.h"
#include "DesktopProcess.h"
#include "DesktopWindows.h"
#include "RemoteListView.h"

#include <windows.h>

#include <string>

namespace tarnquil_ui {

constexpr int kArchivePath = 1001;
constexpr int kBrowseArchive = 1002;
constexpr int kExtract = 1004;
constexpr int kSelectAll = 1005;
constexpr int kSelectNone = 1006;
constexpr int kEntryList = 1007;
constexpr int kOpenArchive = 1008;
constexpr int kCloseArchive = 1009;
constexpr int kStatus = 1010;
constexpr int kOutputDir = 1011;
constexpr int kBrowseOutputDir = 1012;
constexpr int kAbout = 1014;
constexpr int kExit = IDOK;
constexpr int kCredits = 1015;  // in the About box
constexpr UINT kAboutSystemCommand = 0x0010;

constexpr const char* kMainCaption = "Tarnquil";
constexpr const char* kAboutCaption = "About Tarnquil";

}  // namespace tarnquil_ui

namespace desktop {

class TarnquilProgram {
public:
    // Starts the program (in `workingDir`, empty: ours) and waits for its main window.
    explicit TarnquilProgram(const std::string& exePath, const std::string& workingDir = "",
                             DWORD timeoutMs = 20000);

    DesktopProcess& Process() { return m_process; }
    DWORD ProcessId() const { return m_process.Id(); }
    HWND MainWindow() const { return m_main; }
    HWND Item(int id) const { return ControlOf(m_main, id); }
    RemoteListView List() const;

    std::string ArchivePath() const { return GetText(Item(tarnquil_ui::kArchivePath)); }
    std::string OutputDir() const { return GetText(Item(tarnquil_ui::kOutputDir)); }
    std::string Status() const { return GetText(Item(tarnquil_ui::kStatus)); }
    // As typing would: the edit's text changes and it notifies its window.
    void SetArchivePath(const std::string& path) { SetText(Item(tarnquil_ui::kArchivePath), path); }
    void SetOutputDir(const std::string& path) { SetText(Item(tarnquil_ui::kOutputDir), path); }
    bool IsItemEnabled(int id) const { return IsEnabled(Item(id)); }

    // Clicks a button and returns when its handler has run.
    void Press(int id) { Click(Item(id)); }
    // Clicks a button whose handler opens a modal window, and returns at once.
    void PressWithoutWaiting(int id) { PostClick(Item(id)); }
    void Sync() const { desktop::Sync(m_main); }

    void OpenArchive(const std::string& windowsPath);
    void SelectAll() { Press(tarnquil_ui::kSelectAll); }
    void Extract() { Press(tarnquil_ui::kExtract); }

    // Both choosers through their real dialogs; each returns once the command has finished.
    void BrowseArchive(const std::string& windowsPath);
    void CancelBrowseArchive();
    void BrowseOutputDir(const std::string& windowsPath);
    void CancelBrowseOutputDir();

    HWND WaitForAboutBox(DWORD timeoutMs = kDefaultTimeoutMs) const;
    HWND FindAboutBox() const;

    // The ways the window ends, as the platform delivers them.
    void PressCloseBox() { Post(m_main, WM_CLOSE, 0, 0); }
    void ChooseSystemCommand(UINT command) { Post(m_main, WM_SYSCOMMAND, command, 0); }
    void PressKeyInWindow(UINT virtualKey) { PressKeyOnFocus(m_main, virtualKey); }
    void PressKeyIn(int id, UINT virtualKey) { PressKey(Item(id), virtualKey); }
    DWORD WaitForExit(DWORD timeoutMs = kDefaultTimeoutMs) { return m_process.WaitForExit(timeoutMs); }

private:
    DesktopProcess m_process;
    HWND m_main = nullptr;
};

}  // namespace desktop
