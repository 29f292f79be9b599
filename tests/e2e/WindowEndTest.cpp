// The ways the main window ends with an archive open: close box, Close in the system menu,
// Alt+F4, Exit, Escape and Enter in either edit. Each ends the program without a message and
// leaves the archive file free. The exit status has no meaning in this program, so only a
// crash is looked for in it.
#include "E2eFixture.h"

#include <functional>

using namespace tarnquil_ui;

namespace {

struct EndCase {
    const char* name;
    std::function<void(desktop::TarnquilProgram&)> end;
};

void AltF4(desktop::TarnquilProgram& app)
{
    // Bit 29 of a WM_SYSKEYDOWN is the Alt key being down.
    const UINT scan = (MapVirtualKeyA(VK_F4, MAPVK_VK_TO_VSC) & 0xFFu) << 16;
    HWND focus = desktop::FocusOf(app.MainWindow());
    desktop::Post(focus ? focus : app.MainWindow(), WM_SYSKEYDOWN, VK_F4,
                  static_cast<LPARAM>(scan | 0x20000001u));
}

const EndCase kCases[] = {
    {"CloseBox", [](desktop::TarnquilProgram& app) { app.PressCloseBox(); }},
    {"SystemMenuClose", [](desktop::TarnquilProgram& app) { app.ChooseSystemCommand(SC_CLOSE); }},
    {"AltF4", AltF4},
    {"ExitButton", [](desktop::TarnquilProgram& app) { app.PressWithoutWaiting(kExit); }},
    {"Escape", [](desktop::TarnquilProgram& app) { app.PressKeyInWindow(VK_ESCAPE); }},
    {"EnterInArchivePath", [](desktop::TarnquilProgram& app) { app.PressKeyIn(kArchivePath, VK_RETURN); }},
    {"EnterInOutputDir", [](desktop::TarnquilProgram& app) { app.PressKeyIn(kOutputDir, VK_RETURN); }},
};

class WindowEndTest : public TarnquilTest, public ::testing::WithParamInterface<EndCase> {};

}  // namespace

TEST_P(WindowEndTest, EndsTheProgramAndReleasesTheArchive)
{
    ArchiveBuilder archive;
    archive.Add("a.txt", "abc").Add("b.txt", "def");
    const std::string path = WriteArchive(archive);
    Launch();
    OpenArchiveExpectingRows(path, 2);
    App().List().Select(1);
    ASSERT_FALSE(CanWriteAndDelete(path)) << "the open archive should be held";

    GetParam().end(App());
    const DWORD exitCode = App().WaitForExit();
    EXPECT_FALSE(IsCrashStatus(exitCode)) << std::hex << exitCode;
    EXPECT_TRUE(CanWriteAndDelete(path));
}

TEST_P(WindowEndTest, EndsTheProgramWithNothingOpen)
{
    Launch();
    GetParam().end(App());
    EXPECT_FALSE(IsCrashStatus(App().WaitForExit()));
}

INSTANTIATE_TEST_SUITE_P(Ways, WindowEndTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });
