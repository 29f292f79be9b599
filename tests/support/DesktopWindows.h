// Finding and operating windows of another process, for tests that drive a program the way a
// user would. Every wait has a timeout and throws DesktopDriverError with a message that says
// what was awaited; windows are always matched by process id, so tests running side by side
// never pick each other's windows.
#pragma once

#include <windows.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace desktop {

constexpr DWORD kDefaultTimeoutMs = 10000;

class DesktopDriverError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

void WaitUntil(const std::function<bool()>& ready, DWORD timeoutMs, const std::string& what);

std::string ClassNameOf(HWND window);
std::string CaptionOf(HWND window);
DWORD ProcessIdOf(HWND window);
std::string DescribeWindow(HWND window);

std::vector<HWND> TopLevelWindowsOf(DWORD processId);

using WindowPredicate = std::function<bool(HWND)>;
HWND FindTopLevelWindow(DWORD processId, const WindowPredicate& matches);
HWND WaitForTopLevelWindow(DWORD processId, const WindowPredicate& matches, DWORD timeoutMs,
                           const std::string& what);
// A visible top-level window of the process with this class (null: any) and caption.
WindowPredicate VisibleWindowNamed(const char* className, const std::string& caption);
void WaitForWindowGone(HWND window, DWORD timeoutMs, const std::string& what);

HWND ControlOf(HWND dialog, int id);
bool HasControl(HWND dialog, int id);

LRESULT Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
             DWORD timeoutMs = kDefaultTimeoutMs);
void Post(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Returns once the window's thread has come back to a message loop, i.e. once whatever it was
// handling has finished (or it waits inside a modal loop).
void Sync(HWND window, DWORD timeoutMs = kDefaultTimeoutMs);

std::string GetText(HWND window);
void SetText(HWND window, const std::string& text);
bool IsEnabled(HWND window);
bool IsVisible(HWND window);
RECT WindowRect(HWND window);
// The pixels shown in `area` of the screen (screen coordinates), top row first, each 0x00RRGGBB.
std::vector<uint32_t> ScreenPixels(const RECT& area);
// Writes what `window` shows on the screen, frame included, as a 24-bit BMP file.
void SaveWindowPicture(HWND window, const std::string& path);

// A user cannot click a disabled button (and Wine, unlike Windows, delivers BN_CLICKED for
// BM_CLICK on one), so both refuse disabled buttons and buttons of disabled windows. Under
// Wine BM_CLICK does nothing while another process's window is in the foreground. Click returns when the handler has run;
// PostClick returns at once, for a click that opens a modal window.
void Click(HWND button);
void PostClick(HWND button);

HWND FocusOf(HWND windowOfThread);
HWND ActiveWindowOf(HWND windowOfThread);
// Keyboard input as the target's message loop sees it: WM_KEYDOWN and WM_KEYUP posted to the
// control that has the focus in the window's thread (to the window itself when none has).
// Under this Wine (8.0, no window manager) that is enough: the dialog manager's message loop
// turns a posted Escape into IDCANCEL and Enter into the default button, the framework sees
// F1, and an open menu takes End and Enter. keybd_event/SendInput are not needed, and would
// go to whichever window has the X focus rather than to the process under test.
void PressKey(HWND target, UINT virtualKey);
void PressKeyOnFocus(HWND windowOfThread, UINT virtualKey);
// Keys typed on the keyboard as the system takes them (SendInput), all pressed in order, then
// released: for the keys an accelerator reads with Ctrl or Shift held, which a posted key
// cannot hold. They go to the window in front.
void TypeKeys(const std::vector<WORD>& down);

// Converts a Unix path to the Windows path Wine shows it under (drive Z:); others unchanged.
std::string ToWindowsPath(const std::string& path);

}  // namespace desktop
