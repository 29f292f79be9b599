// Starts Tarnquil with an archive open and a few rows selected, and saves its main window
// as a 24-bit BMP taken from the screen; then ends the program.
//
//   e2e_screenshot_pose.exe TARNQUIL_EXE SCRATCH_DIR OUTPUT.bmp
#include "ArchiveBuilder.h"
#include "TarnquilDriver.h"

#include <cstdio>
#include <filesystem>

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
        desktop::SaveWindowPicture(app.MainWindow(), desktop::ToWindowsPath(argv[3]));
        app.PressCloseBox();
        app.WaitForExit();
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "screenshot: %s\n", error.what());
        return 1;
    }
}
