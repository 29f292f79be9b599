/*
 * Finds windows of a process, reads and operates them through messages and input, and takes
 * pictures of them from the screen. Searches list the top-level windows by process id and put a
 * predicate to each, and waits repeat such a check through WaitUntil. Text, clicks and
 * synchronisation go through Send, which blocks until the target answers, or through Post, which
 * only queues. WaitUntil and Send scale the timeout themselves, so callers pass it unscaled.
 * Failures are mostly reported as DesktopDriverError, with DescribeWindow naming the window.
 */
#include "DesktopWindows.h"

#include "WaitScale.h"

#include <fstream>
#include <sstream>

namespace desktop {

namespace {

constexpr DWORD kPollIntervalMs = 10;

// Carries the wanted process id and the caller's vector through the single LPARAM of EnumWindows;
// both need to last only for that call.
struct EnumState {
    DWORD processId;
    std::vector<HWND>* windows;
};

BOOL CALLBACK CollectWindowOfProcess(HWND window, LPARAM param)
{
    auto* state = reinterpret_cast<EnumState*>(param);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == state->processId)
        state->windows->push_back(window);
    // Returning FALSE would stop the enumeration at this window.
    return TRUE;
}

std::string Hex(UINT_PTR value)
{
    std::ostringstream text;
    text << "0x" << std::hex << value;
    return text.str();
}

}  // namespace

void WaitUntil(const std::function<bool()>& ready, DWORD timeoutMs, const std::string& what)
{
    timeoutMs = test_waits::Scaled(timeoutMs);
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    for (;;) {
        // The condition is tested before the clock, so it runs at least once even with a timeout
        // of 0, and once more after the last sleep. An exception from it ends the wait.
        if (ready())
            return;
        if (GetTickCount64() >= deadline)
            throw DesktopDriverError("timed out after " + std::to_string(timeoutMs) +
                                     " ms waiting for " + what);
        Sleep(kPollIntervalMs);
    }
}

std::string ClassNameOf(HWND window)
{
    char name[256] = "";
    GetClassNameA(window, name, sizeof name);
    return name;
}

std::string CaptionOf(HWND window)
{
    // For another process's window this reads the stored caption without sending a message, so a
    // hung target cannot block it. It does not fetch the text of controls there; GetText does.
    // Captions are cut at 511 characters.
    char caption[512] = "";
    GetWindowTextA(window, caption, sizeof caption);
    return caption;
}

DWORD ProcessIdOf(HWND window)
{
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    return processId;
}

std::string DescribeWindow(HWND window)
{
    // Gives, for example, `#32770 "Save" (0x1a2b, visible)`.
    return ClassNameOf(window) + " \"" + CaptionOf(window) + "\" (" +
           Hex(reinterpret_cast<UINT_PTR>(window)) + (IsWindowVisible(window) ? ", visible)" : ")");
}

std::vector<HWND> TopLevelWindowsOf(DWORD processId)
{
    std::vector<HWND> windows;
    EnumState state{processId, &windows};
    EnumWindows(CollectWindowOfProcess, reinterpret_cast<LPARAM>(&state));
    return windows;
}

HWND FindTopLevelWindow(DWORD processId, const WindowPredicate& matches)
{
    // Several windows may match; the first in enumeration order wins.
    for (HWND window : TopLevelWindowsOf(processId))
        if (matches(window))
            return window;
    return nullptr;
}

HWND WaitForTopLevelWindow(DWORD processId, const WindowPredicate& matches, DWORD timeoutMs,
                           const std::string& what)
{
    HWND found = nullptr;
    try {
        WaitUntil([&] { return (found = FindTopLevelWindow(processId, matches)) != nullptr; },
                  timeoutMs, what + " of process " + std::to_string(processId));
    } catch (const DesktopDriverError& error) {
        // The windows are listed afresh after the timeout, so the message shows what was there
        // instead of the awaited one, often a box with an unexpected caption.
        std::string seen;
        for (HWND window : TopLevelWindowsOf(processId))
            seen += "\n  " + DescribeWindow(window);
        throw DesktopDriverError(std::string(error.what()) + "; its top-level windows:" +
                                 (seen.empty() ? std::string(" none") : seen));
    }
    return found;
}

WindowPredicate VisibleWindowNamed(const char* className, const std::string& caption)
{
    // Copied into a string because the predicate may outlive the caller's pointer, and null
    // becomes the empty name that matches any class.
    std::string wantedClass = className ? className : "";
    return [wantedClass, caption](HWND window) {
        return IsWindowVisible(window) &&
               (wantedClass.empty() || ClassNameOf(window) == wantedClass) &&
               CaptionOf(window) == caption;
    };
}

void WaitForWindowGone(HWND window, DWORD timeoutMs, const std::string& what)
{
    // A window that is only hidden counts as gone, as some programs hide a window instead of
    // destroying it.
    WaitUntil([&] { return !IsWindow(window) || !IsWindowVisible(window); }, timeoutMs,
              what + " to close");
}

HWND ControlOf(HWND dialog, int id)
{
    // GetDlgItem looks at direct children only, so a control inside a nested dialog needs that
    // dialog as `dialog`.
    HWND control = GetDlgItem(dialog, id);
    if (!control)
        throw DesktopDriverError("no control " + std::to_string(id) + " in " +
                                 DescribeWindow(dialog));
    return control;
}

bool HasControl(HWND dialog, int id)
{
    return GetDlgItem(dialog, id) != nullptr;
}

LRESULT Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam, DWORD timeoutMs)
{
    DWORD_PTR result = 0;
    timeoutMs = test_waits::Scaled(timeoutMs);
    // The return value tells whether the message was answered; the answer itself is in `result`,
    // so an answer of 0 is not a failure.
    if (!SendMessageTimeoutA(window, message, wParam, lParam, SMTO_NORMAL, timeoutMs, &result))
        throw DesktopDriverError("message " + Hex(message) + " to " + DescribeWindow(window) +
                                 " was not answered within " + std::to_string(timeoutMs) +
                                 " ms (is a modal window open, or did the program end?)");
    return static_cast<LRESULT>(result);
}

void Post(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!PostMessageA(window, message, wParam, lParam))
        throw DesktopDriverError("cannot post message " + Hex(message) + " to " +
                                 DescribeWindow(window));
}

void Sync(HWND window, DWORD timeoutMs)
{
    // WM_NULL does nothing in the target, so only the wait for its answer matters.
    Send(window, WM_NULL, 0, 0, timeoutMs);
}

std::string GetText(HWND window)
{
    const LRESULT length = Send(window, WM_GETTEXTLENGTH, 0, 0);
    // WM_GETTEXT counts the terminator in the buffer size but not in its result: "Open" reports 4,
    // gets a buffer of 5 and copies 4. The reported length may exceed the real one, hence the
    // resize to `copied`. Windows carries this text between processes itself, so no RemoteMemory
    // is needed.
    std::string text(static_cast<size_t>(length) + 1, '\0');
    const LRESULT copied = Send(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(&text[0]));
    text.resize(static_cast<size_t>(copied));
    return text;
}

void SetText(HWND window, const std::string& text)
{
    Send(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

bool IsEnabled(HWND window)
{
    return IsWindowEnabled(window) != FALSE;
}

bool IsVisible(HWND window)
{
    return IsWindowVisible(window) != FALSE;
}

RECT WindowRect(HWND window)
{
    RECT rect{};
    if (!GetWindowRect(window, &rect))
        throw DesktopDriverError("cannot read the rectangle of " + DescribeWindow(window));
    return rect;
}

// A button in a disabled window (one a modal window is open over) cannot be clicked either.
static void RequireEnabled(HWND button)
{
    if (!IsEnabled(button))
        throw DesktopDriverError("cannot click disabled button " + DescribeWindow(button));
    // Disabling a window does not change the enabled state of its children, so the top-level
    // window is checked separately.
    HWND window = GetAncestor(button, GA_ROOT);
    if (!IsEnabled(window))
        throw DesktopDriverError("cannot click " + DescribeWindow(button) + " in disabled window " +
                                 DescribeWindow(window));
}

void Click(HWND button)
{
    RequireEnabled(button);
    // A handler that stays in a modal window makes this throw at the timeout; use PostClick there.
    Send(button, BM_CLICK, 0, 0);
}

void PostClick(HWND button)
{
    RequireEnabled(button);
    Post(button, BM_CLICK, 0, 0);
}

static bool ThreadInfoOf(HWND windowOfThread, GUITHREADINFO& info)
{
    info = GUITHREADINFO{};
    // GetGUIThreadInfo fails unless the size is set beforehand.
    info.cbSize = sizeof info;
    return GetGUIThreadInfo(GetWindowThreadProcessId(windowOfThread, nullptr), &info) != FALSE;
}

HWND FocusOf(HWND windowOfThread)
{
    GUITHREADINFO info;
    // Null means either that no window of the thread has the focus or that the thread could not be
    // queried.
    return ThreadInfoOf(windowOfThread, info) ? info.hwndFocus : nullptr;
}

HWND ActiveWindowOf(HWND windowOfThread)
{
    GUITHREADINFO info;
    return ThreadInfoOf(windowOfThread, info) ? info.hwndActive : nullptr;
}

void PressKey(HWND target, UINT virtualKey)
{
    // Repeat count 1 and the scan code; a key-up also has the previous-state and transition bits.
    const UINT scanCode = (MapVirtualKeyA(virtualKey, MAPVK_VK_TO_VSC) & 0xFFu) << 16;
    // The scan code sits in bits 16 to 23. Escape, with scan code 1, gives 0x00010001 for the
    // press and 0xC0010001 for the release.
    Post(target, WM_KEYDOWN, virtualKey, static_cast<LPARAM>(scanCode | 1u));
    Post(target, WM_KEYUP, virtualKey, static_cast<LPARAM>(scanCode | 0xC0000001u));
}

void PressKeyOnFocus(HWND windowOfThread, UINT virtualKey)
{
    HWND focus = FocusOf(windowOfThread);
    PressKey(focus ? focus : windowOfThread, virtualKey);
}

void TypeKeys(const std::vector<WORD>& down)
{
    std::vector<INPUT> inputs;
    for (const WORD key : down) {
        INPUT input{};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = key;
        inputs.push_back(input);
    }
    // Released in reverse, so modifiers listed first are held longest: Ctrl, S becomes Ctrl down,
    // S down, S up, Ctrl up.
    for (auto key = down.rbegin(); key != down.rend(); ++key) {
        INPUT input{};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = *key;
        input.ki.dwFlags = KEYEVENTF_KEYUP;
        inputs.push_back(input);
    }
    SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

std::vector<uint32_t> ScreenPixels(const RECT& area)
{
    const int width = area.right - area.left, height = area.bottom - area.top;
    if (width <= 0 || height <= 0)
        return {};
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    HGDIOBJ previous = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, screen, area.left, area.top, SRCCOPY);
    // GetDIBits requires that the bitmap is not selected into a device context.
    SelectObject(memory, previous);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
    GetDIBits(memory, bitmap, 0, static_cast<UINT>(height), pixels.data(), &info, DIB_RGB_COLORS);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    // The high byte of a 32-bit BI_RGB pixel is unused and may hold anything; clearing it lets
    // pixels be compared as plain numbers.
    for (uint32_t& pixel : pixels)
        pixel &= 0xFFFFFF;
    return pixels;
}

void SaveWindowPicture(HWND window, const std::string& path)
{
    const RECT rect = WindowRect(window);
    const int width = rect.right - rect.left, height = rect.bottom - rect.top;
    // The picture comes from the screen, so anything covering the window appears in it.
    const std::vector<uint32_t> pixels = ScreenPixels(rect);
    BITMAPINFOHEADER info{};
    info.biSize = sizeof info;
    info.biWidth = width;
    info.biHeight = height;  // bottom-up rows, as a BMP file stores them
    info.biPlanes = 1;
    info.biBitCount = 24;
    info.biCompression = BI_RGB;
    // BMP rows are padded to a multiple of 4 bytes: a width of 5 needs 15 bytes and takes 16, a
    // width of 4 takes exactly 12.
    const size_t stride = (static_cast<size_t>(width) * 3 + 3) & ~size_t(3);
    std::vector<unsigned char> rows(stride * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) {
        // `pixels` starts with the top row but the file with the bottom one, so row 0 goes last.
        unsigned char* row = rows.data() + stride * static_cast<size_t>(height - 1 - y);
        for (int x = 0; x < width; ++x) {
            const uint32_t pixel = pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
            // The file stores blue, green, red: 0x112233 becomes 33 22 11.
            row[3 * x] = static_cast<unsigned char>(pixel);
            row[3 * x + 1] = static_cast<unsigned char>(pixel >> 8);
            row[3 * x + 2] = static_cast<unsigned char>(pixel >> 16);
        }
    }
    BITMAPFILEHEADER file{};
    file.bfType = 0x4D42;  // "BM"
    file.bfOffBits = sizeof file + sizeof info;
    file.bfSize = file.bfOffBits + static_cast<DWORD>(rows.size());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(&file), sizeof file);
    out.write(reinterpret_cast<const char*>(&info), sizeof info);
    out.write(reinterpret_cast<const char*>(rows.data()), static_cast<std::streamsize>(rows.size()));
    // Stream errors stick, so this one check covers the opening and the three writes, though not
    // the final flush on closing.
    if (!out)
        throw DesktopDriverError("cannot write " + path);
}

std::string ToWindowsPath(const std::string& path)
{
    // "/tmp/a.bmp" becomes "Z:\tmp\a.bmp", while a relative "a/b" keeps its slash.
    if (path.empty() || path[0] != '/')
        return path;
    std::string windowsPath = "Z:" + path;
    for (char& c : windowsPath)
        if (c == '/')
            c = '\\';
    return windowsPath;
}

}  // namespace desktop
