// Starts the editor with an archive open and an INI entry selected in the list, shown in the
// preview pane, and saves its main window as a 24-bit BMP taken from the screen; then ends the
// program.
//
//   editor_screenshot_pose.exe EDITOR_EXE SCRATCH_DIR OUTPUT.bmp
#include "ArchiveBuilder.h"
#include "EditorDriver.h"

#include <cstdio>
#include <filesystem>

namespace {

// The one entry with readable text, since the preview pane shows it in the picture; the other
// entries are a single repeated character.
const char kTank[] =
    "; The harbour's tank\r\n"
    "Object AmericaTankCrusader\r\n"
    "  DisplayName      = OBJECT:Crusader\r\n"
    "  Side             = America\r\n"
    "  EditorSorting    = VEHICLE\r\n"
    "  BuildCost        = 900\r\n"
    "  BuildTime        = 10.0   // seconds\r\n"
    "  VisionRange      = 150\r\n"
    "\r\n"
    "  Body = ActiveBody ModuleTag_02\r\n"
    "    MaxHealth      = 480.0\r\n"
    "    InitialHealth  = 480.0\r\n"
    "  End\r\n"
    "\r\n"
    "  Locomotor = SET_NORMAL TankWheels\r\n"
    "  Geometry         = BOX\r\n"
    "  GeometryMajorRadius = 15.0\r\n"
    "  GeometryMinorRadius = 8.0\r\n"
    "End\r\n";

std::string Filler(size_t size, char c)
{
    return std::string(size, c);
}

}  // namespace

// Returns 0 once the picture is saved, 1 when any step throws and 2 for a wrong number of
// arguments. The archive is written before the editor starts because the editor is given its path
// on the command line.
int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s EDITOR_EXE SCRATCH_DIR OUTPUT.bmp\n", argv[0]);
        return 2;
    }
    try {
        const std::string scratch = desktop::ToWindowsPath(argv[2]);
        std::filesystem::create_directories(scratch);
        ArchiveBuilder archive;
        archive.Add("Art\\Textures\\crate01.tga", Filler(15669, 'c'))
            .Add("Art\\Textures\\harbour_dock.tga", Filler(9330, 'd'))
            .Add("Art\\Textures\\harbour_water.tga", Filler(27634, 'w'))
            .Add("Audio\\Sounds\\horn.wav", Filler(7855, 'h'))
            .Add("Audio\\Sounds\\step01.wav", Filler(20043, 's'))
            .Add("Data\\INI\\Armor.ini", Filler(13834, ' '))
            .Add("Data\\INI\\GameData.ini", Filler(25126, ' '))
            .Add("Data\\INI\\Object\\AmericaTank.ini", kTank)
            .Add("Data\\INI\\Object\\ChinaInfantry.ini", Filler(12349, ' '))
            .Add("Data\\INI\\Weapon.ini", Filler(35550, ' '))
            .Add("Maps\\Harbour\\map.ini", Filler(34931, ' '))
            .Add("Maps\\Harbour\\map.str", Filler(6150, ' '));
        const std::string archivePath = scratch + "\\Harbour.big";
        archive.WriteTo(archivePath);

        // The quotes keep a scratch path with spaces together as one argument.
        desktop::EditorProgram app(desktop::ToWindowsPath(argv[1]), "\"" + archivePath + "\"");
        // The rows must be there before one can be selected by name, and the preview must show
        // that entry before the picture is taken.
        app.WaitIdle();
        app.SelectNames({"Data\\INI\\Object\\AmericaTank.ini"});
        app.WaitForPreviewOf("Data\\INI\\Object\\AmericaTank.ini");
        // The list highlights its selection only while it has the focus.
        SetForegroundWindow(app.MainWindow());
        // Sent straight to the main window, so its focus handling runs and has finished before the
        // repaint below.
        desktop::Send(app.MainWindow(), WM_SETFOCUS, 0, 0);
        // RDW_UPDATENOW paints the frame and every child before the call returns, instead of
        // leaving it to later paint messages.
        RedrawWindow(app.MainWindow(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
        app.Sync();
        // The picture is read from the screen, which can lag behind the finished painting, hence
        // the half second.
        Sleep(500);
        desktop::SaveWindowPicture(app.MainWindow(), desktop::ToWindowsPath(argv[3]));
        // Ends the process without going through its close handling, so no question can hold it
        // up.
        app.Process().Terminate();
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "screenshot: %s\n", error.what());
        return 1;
    }
}
