// The main window as it first appears.
#include "E2eFixture.h"

using namespace tarnquil_ui;

namespace {

// Each test sees the program just started, before any input.
class InitialStateTest : public TarnquilTest {
protected:
    void SetUp() override
    {
        TarnquilTest::SetUp();
        Launch();
    }
};

}  // namespace

TEST_F(InitialStateTest, FieldsAreEmptyAndTheStatusTemplateTextNeverShows)
{
    EXPECT_EQ(desktop::CaptionOf(App().MainWindow()), "Tarnquil");
    EXPECT_EQ(App().Status(), "");
    EXPECT_EQ(App().ArchivePath(), "");
    EXPECT_EQ(App().OutputDir(), "");
}

TEST_F(InitialStateTest, ListHasTheNameAndSizeColumnsAndNoRows)
{
    const std::vector<desktop::ListColumn> columns = App().List().Columns();
    // Stops the test before columns[0] and columns[1] are read if either is missing.
    ASSERT_EQ(columns.size(), 2u);
    EXPECT_EQ(columns[0].text, "Name");
    EXPECT_EQ(columns[0].format, HDF_LEFT);
    EXPECT_EQ(columns[0].width, 200);
    EXPECT_EQ(columns[1].text, "Size");
    EXPECT_EQ(columns[1].format, HDF_RIGHT);
    EXPECT_EQ(columns[1].width, 70);
    EXPECT_EQ(App().List().Count(), 0);
}

TEST_F(InitialStateTest, OnlyTheArchiveButtonsAreDisabled)
{
    ExpectArchiveButtons(false);
    for (int id : {kArchivePath, kBrowseArchive, kOutputDir, kBrowseOutputDir, kEntryList, kOpenArchive,
                   kExit, kAbout})
        EXPECT_TRUE(App().IsItemEnabled(id)) << "control " << id;
}

TEST_F(InitialStateTest, ControlsShowTheirTexts)
{
    // Keyed by control id, because the two Browse buttons share one text.
    const std::pair<int, const char*> texts[] = {
        {kBrowseArchive, "Browse ..."}, {kBrowseOutputDir, "Browse ..."}, {kOpenArchive, "Open Archive"},
        {kCloseArchive, "Close Archive"}, {kExtract, "Extract"}, {kSelectAll, "Select All"},
        {kSelectNone, "Select None"}, {kExit, "Exit"}, {kAbout, "About"},
    };
    for (const auto& text : texts)
        EXPECT_EQ(desktop::GetText(App().Item(text.first)), text.second) << "control " << text.first;
}

TEST_F(InitialStateTest, FocusIsInTheArchivePathEdit)
{
    EXPECT_EQ(desktop::FocusOf(App().MainWindow()), App().Item(kArchivePath));
}

TEST_F(InitialStateTest, WindowIsCentredOnTheScreen)
{
    RECT work{};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    const RECT window = desktop::WindowRect(App().MainWindow());
    // The midpoints are compared, and the margin of 1 allows for rounding: a 401-pixel window from
    // 311 to 712 in a work area from 0 to 1024 has its middle at 511.5, not 512.
    EXPECT_NEAR((window.left + window.right) / 2.0, (work.left + work.right) / 2.0, 1.0);
    EXPECT_NEAR((window.top + window.bottom) / 2.0, (work.top + work.bottom) / 2.0, 1.0);
}

TEST_F(InitialStateTest, WindowHasNoMinimizeOrMaximizeBoxAndATaskbarButton)
{
    const LONG_PTR style = GetWindowLongPtrA(App().MainWindow(), GWL_STYLE);
    const LONG_PTR exStyle = GetWindowLongPtrA(App().MainWindow(), GWL_EXSTYLE);
    EXPECT_TRUE(style & WS_SYSMENU);
    // The mask tests three bits at once, so any one of them fails the check; without WS_THICKFRAME
    // the window also has no sizing border.
    EXPECT_FALSE(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME));
    EXPECT_TRUE(exStyle & WS_EX_APPWINDOW);
}

// GetSystemMenu answers nothing for another process's window under Wine (menus live in the
// process that made them), so the menu is walked as a user would: open it, go to its last
// item and choose it. The last item must be the About entry.
TEST_F(InitialStateTest, SystemMenuEndsWithTheAboutEntry)
{
    // SC_KEYMENU with a space opens the system menu as Alt+Space does. It is posted because an
    // open menu runs its own message loop, and a sent message would not return until the menu
    // closed.
    desktop::Post(App().MainWindow(), WM_SYSCOMMAND, SC_KEYMENU, ' ');
    // #32768 is the window class of menus. The keys must wait until it is visible, or they could
    // arrive before there is a menu to move in.
    desktop::WaitForTopLevelWindow(
        App().ProcessId(), [](HWND w) { return IsWindowVisible(w) && desktop::ClassNameOf(w) == "#32768"; },
        desktop::kDefaultTimeoutMs, "the open system menu");
    desktop::PressKey(App().MainWindow(), VK_END);
    desktop::PressKey(App().MainWindow(), VK_RETURN);
    HWND about = App().WaitForAboutBox();
    desktop::Click(desktop::ControlOf(about, IDOK));
    desktop::WaitForWindowGone(about, desktop::kDefaultTimeoutMs, "the About box");
}

TEST_F(InitialStateTest, StartingAndEndingWritesNothing)
{
    App().PressWithoutWaiting(kExit);
    App().WaitForExit();

    // Run from a folder of its own, in which it is also the current folder.
    const std::string copy = PathIn("Tarnquil.exe");
    // TRUE makes the copy fail if the target exists; SetUp left the folder empty, so nothing
    // stands in its way.
    ASSERT_TRUE(CopyFileA(Settings().exePath.c_str(), copy.c_str(), TRUE));
    Launch(copy, Dir());
    App().PressWithoutWaiting(kExit);
    App().WaitForExit();
    // The program's own folder and its current folder are the same here, so a file written to
    // either would appear in this list beside the copy.
    EXPECT_EQ(FilesIn(Dir()), std::vector<std::string>{"Tarnquil.exe"});
}
