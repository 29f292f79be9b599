/*
 * Starts the program, finds its main window and works its controls from outside. The constructor
 * launches the process first, since the window search needs its id, and the other methods rely on
 * the window found there. The chooser methods share one sequence: post the click, wait for the
 * dialog, answer or cancel it, then sync with the main window.
 */
#include "TarnquilDriver.h"

namespace desktop {

namespace {

// The main window is told from message boxes (same class, same caption) by its list.
bool IsTarnquilMainWindow(HWND window)
{
    return IsWindowVisible(window) && ClassNameOf(window) == "#32770" &&
           CaptionOf(window) == tarnquil_ui::kMainCaption && HasControl(window, tarnquil_ui::kEntryList);
}

}  // namespace

TarnquilProgram::TarnquilProgram(const std::string& exePath, const std::string& workingDir,
                                 DWORD timeoutMs)
    : m_process(DesktopProcess::Launch(exePath, workingDir))
{
    m_main = WaitForTopLevelWindow(m_process.Id(), IsTarnquilMainWindow, timeoutMs,
                                   "the visible main window \"Tarnquil\"");
    desktop::Sync(m_main);
}

RemoteListView TarnquilProgram::List() const
{
    // The returned object holds plain copies of the two handles and closes neither.
    return RemoteListView(m_process.Handle(), Item(tarnquil_ui::kEntryList));
}

void TarnquilProgram::OpenArchive(const std::string& windowsPath)
{
    // Press returns after the button's handler has run, so the path must already be in the edit.
    SetArchivePath(windowsPath);
    Press(tarnquil_ui::kOpenArchive);
}

void TarnquilProgram::BrowseArchive(const std::string& windowsPath)
{
    // A click that waited would not return while the chooser is open, and nothing could then
    // answer it.
    PressWithoutWaiting(tarnquil_ui::kBrowseArchive);
    ChooseFileInDialog(WaitForFileOpenDialog(m_process.Id()), windowsPath);
    Sync();
}

void TarnquilProgram::CancelBrowseArchive()
{
    PressWithoutWaiting(tarnquil_ui::kBrowseArchive);
    CancelChooser(WaitForFileOpenDialog(m_process.Id()), "the file-open dialog");
    Sync();
}

void TarnquilProgram::BrowseOutputDir(const std::string& windowsPath)
{
    PressWithoutWaiting(tarnquil_ui::kBrowseOutputDir);
    ChooseFolderInBrowser(m_process.Handle(), WaitForFolderBrowser(m_process.Id()), windowsPath);
    Sync();
}

void TarnquilProgram::CancelBrowseOutputDir()
{
    PressWithoutWaiting(tarnquil_ui::kBrowseOutputDir);
    CancelChooser(WaitForFolderBrowser(m_process.Id()), "the folder browser");
    Sync();
}

HWND TarnquilProgram::FindAboutBox() const
{
    // Looks once, for checking whether the box is up now, where WaitForAboutBox allows it time to
    // appear.
    return FindTopLevelWindow(m_process.Id(), VisibleWindowNamed("#32770", tarnquil_ui::kAboutCaption));
}

HWND TarnquilProgram::WaitForAboutBox(DWORD timeoutMs) const
{
    HWND box = WaitForTopLevelWindow(m_process.Id(),
                                     VisibleWindowNamed("#32770", tarnquil_ui::kAboutCaption),
                                     timeoutMs, "the About box");
    desktop::Sync(box);
    return box;
}

}  // namespace desktop
