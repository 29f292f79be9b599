#include "MessageBoxProbe.h"

#include "WaitScale.h"

#include <chrono>
#include <cstdint>
#include <cstdlib>

namespace {

constexpr int kTextId = 0xFFFF;
constexpr int kIconId = 1088;
constexpr DWORD kMessageTimeoutMs = 2000;

DWORD MessageTimeoutMs()
{
    return test_waits::Scaled(kMessageTimeoutMs);
}

constexpr DWORD kPollMs = 20;

std::string ClassOf(HWND window)
{
    char name[64] = {};
    GetClassNameA(window, name, sizeof(name));
    return name;
}

// Reads a window's text by message, which works for windows of other threads and processes.
std::string TextOf(HWND window)
{
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutA(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, MessageTimeoutMs(),
                             &length))
        return std::string();
    std::string text(static_cast<size_t>(length) + 1, '\0');
    DWORD_PTR copied = 0;
    if (!SendMessageTimeoutA(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(&text[0]),
                             SMTO_ABORTIFHUNG, MessageTimeoutMs(), &copied))
        return std::string();
    text.resize(static_cast<size_t>(copied));
    return text;
}

BOOL CALLBACK CollectChild(HWND child, LPARAM param)
{
    reinterpret_cast<std::vector<HWND>*>(param)->push_back(child);
    return TRUE;
}

std::vector<HWND> ChildrenOf(HWND parent)
{
    std::vector<HWND> children;
    EnumChildWindows(parent, CollectChild, reinterpret_cast<LPARAM>(&children));
    return children;
}

bool IsPushButton(HWND child)
{
    if (ClassOf(child) != "Button")
        return false;
    const LONG_PTR kind = GetWindowLongPtrA(child, GWL_STYLE) & BS_TYPEMASK;
    return kind == BS_PUSHBUTTON || kind == BS_DEFPUSHBUTTON;
}

// A message box, as opposed to another dialog of the process: the message static and at least
// one visible push button, and nothing but statics and buttons. A dialog that has a modal box
// on top of it is disabled, so only the box itself is enabled.
bool LooksLikeMessageBox(HWND window)
{
    if (!IsWindowVisible(window) || !IsWindowEnabled(window) || ClassOf(window) != "#32770")
        return false;
    bool hasText = false, hasButton = false;
    for (HWND child : ChildrenOf(window)) {
        const std::string kind = ClassOf(child);
        if (kind != "Static" && kind != "Button")
            return false;
        if (kind == "Static" && GetDlgCtrlID(child) == kTextId)
            hasText = true;
        if (IsPushButton(child) && IsWindowVisible(child))
            hasButton = true;
    }
    return hasText && hasButton;
}

struct Search {
    DWORD processId;
    HWND found;
};

BOOL CALLBACK FindInProcess(HWND window, LPARAM param)
{
    Search* search = reinterpret_cast<Search*>(param);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == search->processId && LooksLikeMessageBox(window)) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

// The standard icons a message box can show, with the style that asks for each.
struct StandardIcon {
    LPCSTR id;
    UINT style;
};
const StandardIcon kStandardIcons[] = {
    {IDI_EXCLAMATION, MB_ICONEXCLAMATION},
    {IDI_HAND, MB_ICONSTOP},
    {IDI_QUESTION, MB_ICONQUESTION},
    {IDI_ASTERISK, MB_ICONINFORMATION},
};

UINT IconByHandle(HICON shown)
{
    for (const StandardIcon& candidate : kStandardIcons)
        if (LoadIconA(nullptr, candidate.id) == shown)
            return candidate.style;
    return 0;
}

// The 32-bit pixels of a w x h memory bitmap selected into `dc`.
std::vector<uint32_t> PixelsOf(HDC dc, HBITMAP bitmap, int w, int h)
{
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
    GetDIBits(dc, bitmap, 0, h, pixels.data(), &info, DIB_RGB_COLORS);
    return pixels;
}

bool Near(uint32_t a, uint32_t b)
{
    for (int shift = 0; shift < 24; shift += 8) {
        int ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
        if (std::abs(ca - cb) > 24)
            return false;
    }
    return true;
}

}  // namespace

HWND FindMessageBox(DWORD processId)
{
    Search search{processId, nullptr};
    EnumWindows(FindInProcess, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

namespace {

// One look at the screen where the icon is: the standard icon it shows, or 0.
UINT StandardIconShownNow(HWND iconStatic)
{
    RECT rect;
    if (!GetWindowRect(iconStatic, &rect))
        return 0;
    const int w = rect.right - rect.left, h = rect.bottom - rect.top;
    if (w <= 0 || h <= 0 || w > 256 || h > 256)
        return 0;

    // Make sure the icon has been painted, then take it from the screen.
    RedrawWindow(iconStatic, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);
    Sleep(test_waits::Scaled(50));
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, w, h);
    HGDIOBJ previous = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, w, h, screen, rect.left, rect.top, SRCCOPY);
    SelectObject(memory, previous);
    const std::vector<uint32_t> shown = PixelsOf(memory, bitmap, w, h);

    // Draw each candidate over the shown background and keep the closest match.
    const uint32_t background = shown[0];
    UINT best = 0;
    double bestScore = 0.0;
    for (const StandardIcon& candidate : kStandardIcons) {
        previous = SelectObject(memory, bitmap);
        HBRUSH brush = CreateSolidBrush(RGB((background >> 16) & 0xFF, (background >> 8) & 0xFF,
                                            background & 0xFF));
        RECT all = {0, 0, w, h};
        FillRect(memory, &all, brush);
        DeleteObject(brush);
        DrawIconEx(memory, 0, 0, LoadIconA(nullptr, candidate.id), 0, 0, 0, nullptr, DI_NORMAL);
        SelectObject(memory, previous);
        const std::vector<uint32_t> drawn = PixelsOf(memory, bitmap, w, h);
        size_t same = 0, inked = 0;
        for (size_t i = 0; i < shown.size(); ++i) {
            if (!Near(drawn[i], background) || !Near(shown[i], background)) {
                ++inked;
                if (Near(drawn[i], shown[i]))
                    ++same;
            }
        }
        const double score = inked == 0 ? 0.0 : static_cast<double>(same) / inked;
        if (score > bestScore) {
            bestScore = score;
            best = candidate.style;
        }
    }

    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return bestScore >= 0.9 ? best : 0;
}

}  // namespace

UINT StandardIconByPixels(HWND iconStatic)
{
    // A loaded machine may paint the box, or take another window off it, only a while later.
    constexpr int kLooks = 8;
    for (int look = 1;; ++look) {
        const UINT shown = StandardIconShownNow(iconStatic);
        if (shown != 0 || look == kLooks || !IsWindowVisible(iconStatic))
            return shown;
        Sleep(test_waits::Scaled(100));
    }
}

SeenMessageBox ReadMessageBox(HWND box)
{
    // A box is visible before its thread has filled it in and reached its message loop; on a
    // slow machine it is read empty, or its thread is still "hung" for SMTO_ABORTIFHUNG. A
    // message that waits for the loop comes back only once the box is complete.
    SendMessageTimeoutA(box, WM_NULL, 0, 0, SMTO_NORMAL, MessageTimeoutMs(), nullptr);
    SeenMessageBox seen;
    seen.window = box;
    seen.caption = TextOf(box);
    seen.owner = GetWindow(box, GW_OWNER);
    seen.topmost = (GetWindowLongPtrA(box, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
    for (HWND child : ChildrenOf(box)) {
        if (GetParent(child) != box)
            continue;
        const int id = GetDlgCtrlID(child);
        if (IsPushButton(child) && IsWindowVisible(child))
            seen.buttonIds.push_back(id);
        else if (id == kTextId && ClassOf(child) == "Static")
            seen.text = TextOf(child);
    }

    HWND iconStatic = GetDlgItem(box, kIconId);
    if (iconStatic != nullptr && IsWindowVisible(iconStatic)) {
        DWORD_PTR icon = 0;
        SendMessageTimeoutA(iconStatic, STM_GETICON, 0, 0, SMTO_ABORTIFHUNG, MessageTimeoutMs(),
                            &icon);
        seen.hasIcon = icon != 0;
        if (seen.hasIcon) {
            DWORD owner = 0;
            GetWindowThreadProcessId(box, &owner);
            // Icon handles can be compared only inside the process that loaded them.
            seen.icon = owner == GetCurrentProcessId()
                            ? IconByHandle(reinterpret_cast<HICON>(icon))
                            : StandardIconByPixels(iconStatic);
        }
    }
    return seen;
}

namespace {

// Looks for a box of the process until `timeoutMs` (not scaled) has passed.
std::optional<SeenMessageBox> PollForMessageBox(DWORD processId, DWORD timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        HWND box = FindMessageBox(processId);
        if (box != nullptr)
            return ReadMessageBox(box);
        if (std::chrono::steady_clock::now() >= deadline)
            return std::nullopt;
        Sleep(kPollMs);
    }
}

}  // namespace

std::optional<SeenMessageBox> WaitForMessageBox(DWORD processId, DWORD timeoutMs)
{
    return PollForMessageBox(processId, test_waits::Scaled(timeoutMs));
}

void DismissMessageBox(const SeenMessageBox& seen)
{
    HWND box = seen.window;
    int answer = seen.buttonIds.empty() ? IDOK : seen.buttonIds.front();
    for (int id : seen.buttonIds)
        if (id == IDOK)
            answer = IDOK;
    PostMessageA(box, WM_COMMAND, MAKEWPARAM(answer, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(box, answer)));

    // Gone (or at least hidden) before we return, so the next search never finds it again.
    const auto gone = std::chrono::steady_clock::now() + std::chrono::milliseconds(test_waits::Scaled(5000));
    while (IsWindow(box) && IsWindowVisible(box) && std::chrono::steady_clock::now() < gone)
        Sleep(kPollMs / 4);
}

std::optional<SeenMessageBox> AnswerMessageBox(DWORD processId, DWORD timeoutMs)
{
    std::optional<SeenMessageBox> seen = WaitForMessageBox(processId, timeoutMs);
    if (seen)
        DismissMessageBox(*seen);
    return seen;
}

MessageBoxWatcher::MessageBoxWatcher(DWORD processId)
    : m_processId(processId), m_thread(&MessageBoxWatcher::Run, this)
{
}

MessageBoxWatcher::~MessageBoxWatcher()
{
    m_stop = true;
    m_thread.join();
}

void MessageBoxWatcher::Run()
{
    while (!m_stop) {
        std::optional<SeenMessageBox> seen = PollForMessageBox(m_processId, 100);
        if (!seen)
            continue;
        // Recorded before it is answered, so whoever the box was blocking sees the record
        // as soon as it goes on.
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_seen.push_back(*seen);
            m_changed.notify_all();
        }
        DismissMessageBox(*seen);
    }
}

std::vector<SeenMessageBox> MessageBoxWatcher::Seen() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_seen;
}

bool MessageBoxWatcher::WaitForCount(size_t count, DWORD timeoutMs) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    const auto limit = std::chrono::milliseconds(test_waits::Scaled(timeoutMs));
    return m_changed.wait_for(lock, limit,
                              [&] { return m_seen.size() >= count; });
}
