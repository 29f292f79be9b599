// Select All and Select None: only the selected state of the rows changes, the list takes the
// focus, and the focused row stays where it was.
#include "E2eFixture.h"

using namespace tarnquil_ui;

namespace {

// Checks that the two selection buttons act on row state alone. SetUp starts the program and opens
// a six-entry archive, so each test begins with rows 0 to 5 listed. A test then sets a selection
// or focus directly in the list, presses a button and reads the state back. GoogleTest builds a
// new fixture object for each test.
class SelectionTest : public TarnquilTest {
protected:
    void SetUp() override
    {
        TarnquilTest::SetUp();
        ArchiveBuilder archive;
        for (int i = 0; i < 6; ++i)
            archive.Add("row" + std::to_string(i), "x");
        Launch();
        OpenArchiveExpectingRows(WriteArchive(archive), 6);
    }
};

}  // namespace

TEST_F(SelectionTest, SelectAllSelectsEveryRowAndFocusesTheList)
{
    // One row is selected beforehand, so a command that toggled rows instead of selecting them
    // would leave row 4 out.
    App().List().Select(4);
    App().SelectAll();
    EXPECT_EQ(App().List().SelectedRows(), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(desktop::FocusOf(App().MainWindow()), App().Item(kEntryList));
}

TEST_F(SelectionTest, SelectNoneClearsEverySelection)
{
    App().List().Select(1);
    App().List().Select(3);
    App().Press(kSelectNone);
    EXPECT_TRUE(App().List().SelectedRows().empty());
    EXPECT_EQ(desktop::FocusOf(App().MainWindow()), App().Item(kEntryList));
}

TEST_F(SelectionTest, FocusedRowStaysTheSame)
{
    App().List().SetState(2, LVIS_FOCUSED, LVIS_FOCUSED);
    ASSERT_EQ(App().List().FocusedRow(), 2);
    App().SelectAll();
    EXPECT_EQ(App().List().FocusedRow(), 2);
    App().Press(kSelectNone);
    EXPECT_EQ(App().List().FocusedRow(), 2);
}

TEST_F(SelectionTest, SelectionDoesNotTouchTheStatusOrTheButtons)
{
    App().SelectAll();
    App().Press(kSelectNone);
    EXPECT_EQ(App().Status(), "Files: 6");
    ExpectArchiveButtons(true);
}
