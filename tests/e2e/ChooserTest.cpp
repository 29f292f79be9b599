// The two choosers through the system's real dialogs: the file-open dialog for the archive
// and the folder browser for the output folder.
#include "E2eFixture.h"

using namespace tarnquil_ui;

namespace {

// Each test starts with the program running, nothing open and a two-entry archive on disk, so a
// test that needs it open has to open it first.
class ChooserTest : public TarnquilTest {
protected:
    void SetUp() override
    {
        // The base SetUp has to come first, because it makes the folder that WriteArchive writes
        // into.
        TarnquilTest::SetUp();
        ArchiveBuilder archive;
        archive.Add("one", "1").Add("two", "22");
        m_archive = WriteArchive(archive, "chosen.hog");
        Launch();
    }

    std::string m_archive;
};

}  // namespace

TEST_F(ChooserTest, ChosenArchiveFillsThePathWithoutOpeningIt)
{
    App().BrowseArchive(m_archive);
    EXPECT_EQ(App().ArchivePath(), m_archive);
    EXPECT_EQ(App().List().Count(), 0);
    ExpectArchiveButtons(false);
    EXPECT_TRUE(desktop::IsEnabled(App().MainWindow()));
}

TEST_F(ChooserTest, FileDialogIsModalToTheMainWindow)
{
    // The dialog has to be found and cancelled while the button's command is still in progress, so
    // this press must not wait for that command to end.
    App().PressWithoutWaiting(kBrowseArchive);
    HWND dialog = desktop::WaitForFileOpenDialog(App().ProcessId());
    EXPECT_FALSE(desktop::IsEnabled(App().MainWindow()));
    EXPECT_EQ(GetWindow(dialog, GW_OWNER), App().MainWindow());
    desktop::CancelChooser(dialog, "the file-open dialog");
    App().Sync();
    EXPECT_TRUE(desktop::IsEnabled(App().MainWindow()));
}

TEST_F(ChooserTest, ChoosingAFileClosesTheOpenArchiveEvenTheSameOne)
{
    OpenArchiveExpectingRows(m_archive, 2);
    App().BrowseArchive(m_archive);
    EXPECT_EQ(App().ArchivePath(), m_archive);
    // The choice closed an open archive, so its "Files: 2" gives way to an empty status.
    EXPECT_EQ(App().Status(), "");
    EXPECT_EQ(App().List().Count(), 0);
    ExpectArchiveButtons(false);
    // The chosen path is the one that was open, so this shows that the program let go of the file
    // and did not open it again.
    EXPECT_TRUE(CanWriteAndDelete(m_archive));
}

TEST_F(ChooserTest, ChoosingAFileAfterAFailedOpenKeepsTheFailureText)
{
    App().OpenArchive(PathIn("missing.hog"));
    ASSERT_EQ(App().Status(), "Can't open file.");
    App().BrowseArchive(m_archive);
    EXPECT_EQ(App().ArchivePath(), m_archive);
    // With no archive open there is nothing to close, so the status is not cleared as it is when a
    // choice closes an archive.
    EXPECT_EQ(App().Status(), "Can't open file.");
    ExpectArchiveButtons(false);
}

TEST_F(ChooserTest, CancellingTheFileDialogChangesNothing)
{
    // Path, output folder, status and selection are all given values other than the initial ones,
    // so a cancel that reset one of them would show.
    OpenArchiveExpectingRows(m_archive, 2);
    App().List().Select(1);
    App().SetOutputDir(PathIn("out"));
    App().CancelBrowseArchive();
    EXPECT_EQ(App().ArchivePath(), m_archive);
    EXPECT_EQ(App().OutputDir(), PathIn("out"));
    EXPECT_EQ(App().Status(), "Files: 2");
    EXPECT_EQ(App().List().Count(), 2);
    EXPECT_EQ(App().List().SelectedRows(), std::vector<int>{1});
    ExpectArchiveButtons(true);
}

TEST_F(ChooserTest, ChosenFolderShowsAtOnceAndLeavesTheArchiveOpen)
{
    const std::string out = MakeFolder("out folder");
    OpenArchiveExpectingRows(m_archive, 2);
    App().List().Select(0);
    App().BrowseOutputDir(out);
    EXPECT_EQ(App().OutputDir(), out);
    EXPECT_EQ(App().Status(), "Files: 2");
    EXPECT_EQ(App().List().SelectedRows(), std::vector<int>{0});
    ExpectArchiveButtons(true);
}

TEST_F(ChooserTest, FolderBrowserLeavesTheMainWindowUsable)
{
    OpenArchiveExpectingRows(m_archive, 2);
    App().PressWithoutWaiting(kBrowseOutputDir);
    HWND browser = desktop::WaitForFolderBrowser(App().ProcessId());
    EXPECT_TRUE(desktop::IsEnabled(App().MainWindow()));
    EXPECT_EQ(GetWindow(browser, GW_OWNER), nullptr);

    // Commands run while the browser is open.
    App().Press(kCloseArchive);
    // An empty list before the browser is cancelled proves that Close Archive was carried out
    // while it was still open.
    EXPECT_EQ(App().List().Count(), 0);

    desktop::CancelChooser(browser, "the folder browser");
    App().Sync();
    EXPECT_EQ(App().OutputDir(), "");
}

TEST_F(ChooserTest, CancellingTheFolderBrowserChangesNothing)
{
    OpenArchiveExpectingRows(m_archive, 2);
    App().SetOutputDir(PathIn("typed"));
    App().CancelBrowseOutputDir();
    EXPECT_EQ(App().OutputDir(), PathIn("typed"));
    EXPECT_EQ(App().ArchivePath(), m_archive);
    EXPECT_EQ(App().Status(), "Files: 2");
    ExpectArchiveButtons(true);
}
