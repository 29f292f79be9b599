// The file limit: the least a program must do to write an archive's entries out as files under
// this platform. Maps the archive and, per entry, creates OUTDIR\name, writes its bytes from
// the view in one call and closes it. The folders must exist already.
// With --busy-cursor it also shows the wait cursor around each write, over a window of its
// own under the pointer, as a program must that shows it per entry.
// Prints one JSON line: files written, failures, milliseconds.
#include "BareArchiveView.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// A visible window over the middle of the screen, where the pointer of a virtual display rests.
HWND CreateWindowUnderPointer()
{
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "FileWriteLimit";
    RegisterClassA(&windowClass);
    const int width = GetSystemMetrics(SM_CXSCREEN);
    const int height = GetSystemMetrics(SM_CYSCREEN);
    HWND window = CreateWindowExA(0, "FileWriteLimit", "File write limit", WS_POPUP | WS_VISIBLE,
                                  width / 4, height / 4, width / 2, height / 2, nullptr, nullptr,
                                  windowClass.hInstance, nullptr);
    UpdateWindow(window);
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&message);
    return window;
}

}  // namespace

int main(int argc, char** argv)
{
    const bool busyCursor = argc == 4 && std::strcmp(argv[1], "--busy-cursor") == 0;
    if (busyCursor) {
        ++argv;
        --argc;
    }
    if (argc != 3) {
        std::fprintf(stderr, "usage: FileWriteLimit [--busy-cursor] ARCHIVE OUTDIR\n");
        return 2;
    }
    const HCURSOR wait = LoadCursor(nullptr, IDC_WAIT);
    if (busyCursor)
        CreateWindowUnderPointer();
    limits::Stopwatch clock;
    limits::BareArchiveView archive(argv[1]);
    if (!archive.IsValid()) {
        std::fprintf(stderr, "cannot map %s\n", argv[1]);
        return 1;
    }
    const std::string folder = argv[2];
    unsigned written = 0;
    unsigned failed = 0;
    std::string path;
    archive.ForEachEntry([&](uint32_t offset, uint32_t size, const char* name) {
        path.assign(folder).append("\\").append(name);
        HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                  CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        DWORD done = 0;
        if (file == INVALID_HANDLE_VALUE) {
            ++failed;
            return;
        }
        const HCURSOR previous = busyCursor ? SetCursor(wait) : nullptr;
        const bool ok = WriteFile(file, archive.Base() + offset, size, &done, nullptr) && done == size;
        if (busyCursor)
            SetCursor(previous);
        if (ok)
            ++written;
        else
            ++failed;
        CloseHandle(file);
    });
    const double ms = clock.Milliseconds();
    std::printf("{\"files\": %u, \"failed\": %u, \"ms\": %.3f}\n", written, failed, ms);
    return failed == 0 ? 0 : 1;
}
