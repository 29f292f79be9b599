// Close Archive: back to the state with nothing open, and the archive file released.
#include "E2eFixture.h"

using namespace tarnquil_ui;

namespace {

class CloseArchiveTest : public TarnquilTest {
protected:
    // Launches the program itself, so a test calls this before any use of App, and returns the
    // path for later comparison.
    std::string OpenThreeEntries()
    {
        ArchiveBuilder archive;
        archive.Add("one", "1").Add("two", "22").Add("three", "333");
        const std::string path = WriteArchive(archive);
        Launch();
        OpenArchiveExpectingRows(path, 3);
        return path;
    }
};

}  // namespace

TEST_F(CloseArchiveTest, EmptiesTheListClearsTheStatusAndDisablesTheButtons)
{
    const std::string path = OpenThreeEntries();
    // A selected row and a typed output folder give the test something that closing must clear or
    // keep.
    App().List().Select(0);
    App().SetOutputDir(PathIn("out"));

    App().Press(kCloseArchive);
    EXPECT_EQ(App().Status(), "");
    EXPECT_EQ(App().List().Count(), 0);
    ExpectArchiveButtons(false);
    EXPECT_EQ(App().ArchivePath(), path) << "the path stays for the next Open Archive";
    EXPECT_EQ(App().OutputDir(), PathIn("out"));
    EXPECT_TRUE(CanWriteAndDelete(path));
}

TEST_F(CloseArchiveTest, CannotBePressedAgainOnceClosed)
{
    OpenThreeEntries();
    App().Press(kCloseArchive);
    EXPECT_FALSE(App().IsItemEnabled(kCloseArchive));
    // Press reports a disabled button by throwing, so the second press fails in the driver and the
    // status stays empty.
    EXPECT_THROW(App().Press(kCloseArchive), desktop::DesktopDriverError);
    EXPECT_EQ(App().Status(), "");
}

TEST_F(CloseArchiveTest, ArchiveCanBeOpenedAgainAfterClosing)
{
    const std::string path = OpenThreeEntries();
    App().Press(kCloseArchive);
    // The path is not typed again: Open Archive works from the text that closing left in the edit.
    App().Press(kOpenArchive);
    EXPECT_EQ(App().Status(), "Files: 3");
    EXPECT_EQ(App().List().Count(), 3);
    ExpectArchiveButtons(true);
}
