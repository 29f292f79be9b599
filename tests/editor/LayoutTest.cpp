// The editor as a first-time user sees it: at its default size every column of the list can
// be read beside the preview pane, and the empty window says how to begin.

#include "EditorFixture.h"
#include "editor/Resource.h"

#include <gmock/gmock.h>

using ::testing::HasSubstr;

namespace {

class LayoutTest : public EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        for (const char* section : {"Window", "Columns"})
            ForgetEditorSettings(section);
    }
};

RECT ScreenRect(HWND window)
{
    RECT rect{};
    GetWindowRect(window, &rect);
    return rect;
}

bool Inside(const RECT& inner, const RECT& outer)
{
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

TEST_F(LayoutTest, AtTheDefaultSizeEveryColumnIsReadableBesideThePreview)
{
    desktop::EditorProgram& app = Launch();
    const HWND list = app.Item(IDC_ENTRIES);
    const desktop::RemoteListView view = app.List();
    const std::vector<desktop::ListColumn> columns = view.Columns();
    ASSERT_EQ(columns.size(), 6u);
    int total = 0;
    for (const desktop::ListColumn& column : columns) {
        // The header's own margins take some of the width too.
        EXPECT_GE(column.width, view.StringWidth(column.text) + 12) << column.text;
        total += column.width;
    }
    RECT client{};
    GetClientRect(list, &client);
    EXPECT_LE(total, client.right) << "a column lies beyond the list's visible width";
    EXPECT_EQ(GetWindowLongA(list, GWL_STYLE) & WS_HSCROLL, 0);

    // The pane beside it is wide enough to show something.
    const RECT pane = ScreenRect(app.Item(IDC_PREVIEW));
    EXPECT_TRUE(IsWindowVisible(app.Item(IDC_PREVIEW)));
    EXPECT_GE(pane.right - pane.left, 300);
    EXPECT_LE(ScreenRect(list).right, pane.left) << "the pane covers the list";
}

TEST_F(LayoutTest, TheEmptyWindowSaysHowToOpenAnArchiveUntilOneIsOpen)
{
    const std::string archive = WriteArchive(SampleArchive());
    desktop::EditorProgram& app = Launch();
    const HWND hint = app.Item(IDC_EMPTY_HINT);
    ASSERT_NE(hint, nullptr);
    EXPECT_TRUE(IsWindowVisible(hint));
    EXPECT_THAT(desktop::GetText(hint), HasSubstr("File > Open"));
    EXPECT_THAT(desktop::GetText(hint), HasSubstr("drop one here"));
    EXPECT_TRUE(Inside(ScreenRect(hint), ScreenRect(app.Item(IDC_ENTRIES)))) << "drawn in the list's area";
    EXPECT_EQ(GetWindowLongA(app.Item(IDC_ENTRIES), GWL_STYLE) & WS_HSCROLL, 0) << "the empty list scrolls nowhere";

    app.OpenByMenu(archive);
    EXPECT_EQ(app.List().Count(), 4);
    EXPECT_FALSE(IsWindowVisible(hint));
}

}  // namespace
