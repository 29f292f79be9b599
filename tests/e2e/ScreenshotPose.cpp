// Starts Tarnquil with an archive open and a few rows selected, and saves its main window
// as a 24-bit BMP taken from the screen; then ends the program.
//
//   e2e_screenshot_pose.exe TARNQUIL_EXE SCRATCH_DIR OUTPUT.bmp
#include "ArchiveBuilder.h"
#include "TarnquilDriver.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

void SaveWindowPicture(HWND window, const std::string& path)
{
    const RECT rect = desktop::WindowRect(window);
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    HGDIOBJ previous = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY);
    SelectObject(memory, previous);

    BITMAPINFOHEADER info{};
    info.biSize = sizeof info;
    info.biWidth = width;
    info.biHeight = height;  // bottom-up rows, as a BMP file stores them
    info.biPlanes = 1;
    info.biBitCount = 24;
    info.biCompression = BI_RGB;
    const DWORD stride = (static_cast<DWORD>(width) * 3 + 3) & ~3u;
    std::vector<unsigned char> pixels(stride * static_cast<DWORD>(height));
    GetDIBits(memory, bitmap, 0, static_cast<UINT>(height), pixels.data(),
              reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);

    BITMAPFILEHEADER file{};
    file.bfType = 0x4D42;  // "BM"
    file.bfOffBits = sizeof file + sizeof info;
    file.bfSize = file.bfOffBits + static_cast<DWORD>(pixels.size());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(&file), sizeof file);
    out.write(reinterpret_cast<const char*>(&info), sizeof info);
    out.write(reinterpret_cast<const char*>(pixels.data()), static_cast<std::streamsize>(pixels.size()));
    if (!out)
        throw desktop::DesktopDriverError("cannot write " + path);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s TARNQUIL_EXE SCRATCH_DIR OUTPUT.bmp\n", argv[0]);
        return 2;
    }
    try {
        const std::string scratch = desktop::ToWindowsPath(argv[2]);
        std::filesystem::create_directories(scratch);
        ArchiveBuilder archive;
        archive.Add("readme.txt", std::string(1234, 'r'))
            .Add("textures\\grass.tga", std::string(65580, 'g'))
            .Add("textures\\stone.tga", std::string(65580, 's'))
            .Add("textures\\water.tga", std::string(131116, 'w'))
            .Add("sounds\\step.wav", std::string(22094, 'p'))
            .Add("sounds\\splash.wav", std::string(48044, 'a'))
            .Add("levels\\harbour.map", std::string(9311, 'h'))
            .Add("levels\\lighthouse.map", std::string(12877, 'l'))
            .Add("fonts\\title.fnt", std::string(4410, 'f'));
        const std::string archivePath = scratch + "\\harbour.hog";
        archive.WriteTo(archivePath);

        desktop::TarnquilProgram app(desktop::ToWindowsPath(argv[1]));
        app.OpenArchive(archivePath);
        app.SetOutputDir(scratch + "\\extracted");
        app.List().Select(1);
        app.List().Select(2);
        app.List().Select(3);
        // The list highlights its selection only while it has the focus.
        desktop::Send(app.MainWindow(), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(app.Item(tarnquil_ui::kEntryList)), TRUE);
        RedrawWindow(app.MainWindow(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
        app.Sync();
        Sleep(500);
        SaveWindowPicture(app.MainWindow(), desktop::ToWindowsPath(argv[3]));
        app.PressCloseBox();
        app.WaitForExit();
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "screenshot: %s\n", error.what());
        return 1;
    }
}
