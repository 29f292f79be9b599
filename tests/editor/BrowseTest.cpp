// Opening and browsing: the command line, File > Open and a drop open an archive; the tree
// holds its folders, the list sorts by every column and narrows as the filter is typed, and
// the status bar and title say what is shown.

#include "EditorFixture.h"
#include "editor/Resource.h"

#include <gmock/gmock.h>

using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::IsSupersetOf;
using ::testing::UnorderedElementsAreArray;

namespace {

class BrowseTest : public EditorTest {
protected:
    // The toolbar buttons that change with the archive, the selection and the history, as
    // their own states say which are enabled (no menu is opened, which would set them too).
    std::vector<std::string> EnabledButtons()
    {
        const std::pair<UINT, const char*> buttons[] = {{ID_FILE_SAVE, "Save"},
                                                        {ID_EDIT_DELETE, "Delete"},
                                                        {ID_EDIT_UNDO, "Undo"},
                                                        {ID_EDIT_REDO, "Redo"},
                                                        {ID_EXTRACT_SELECTED, "Extract"}};
        std::vector<std::string> enabled;
        for (const auto& [id, name] : buttons)
            if (App().IsCommandEnabled(id))
                enabled.push_back(name);
        return enabled;
    }
};

TEST_F(BrowseTest, CommandLineOpensTheArchiveWithItsFoldersColumnsAndStatus)
{
    const std::string path = WriteArchive(SampleArchive(), "sample.big");
    desktop::EditorProgram& app = LaunchOn(path);

    EXPECT_EQ(app.Title(), "sample.big - Tarnquil Editor");
    EXPECT_THAT(app.Names(), ElementsAre("data\\art\\a.tga", "data\\art\\b.tga", "data\\ini\\game.ini", "readme.txt"));
    EXPECT_THAT(app.Folders(), ElementsAre("", "data", "data\\art", "data\\ini"));
    const desktop::RemoteListView list = app.List();
    std::vector<std::string> titles;
    for (const desktop::ListColumn& column : list.Columns())
        titles.push_back(column.text);
    EXPECT_THAT(titles, ElementsAre("Name", "Size", "Stored Size", "Compressed", "Offset", "Change"));
    const ArchiveBuilder sample = SampleArchive();
    EXPECT_EQ(list.Text(0, 1), "1,000");
    EXPECT_EQ(list.Text(0, 2), "1,000");
    EXPECT_EQ(list.Text(0, 3), "");
    EXPECT_EQ(list.Text(1, 4), std::to_string(sample.DataOffset(1)).insert(1, ","));
    EXPECT_EQ(app.StatusPart(0), "4 of 4 entries shown");
    EXPECT_EQ(app.StatusPart(1), "1,520 bytes");
    EXPECT_EQ(app.StatusPart(2), "BIGF");
    EXPECT_EQ(app.StatusPart(3), "");
    CloseExpectingCleanExit();
}

// The names once the list shows `expected`, or as they stand after the wait: the header acts on
// a click a moment after it has taken the button's messages, and the list may be read while it
// sorts.
std::vector<std::string> NamesWhenSorted(desktop::EditorProgram& app, const std::vector<std::string>& expected)
{
    try {
        desktop::WaitUntil([&] { return app.Names() == expected; }, desktop::kDefaultTimeoutMs, "the sorted list");
    } catch (const desktop::DesktopDriverError&) {
    }
    return app.Names();
}

TEST_F(BrowseTest, EveryColumnSortsBothWays)
{
    ArchiveBuilder archive;
    archive.Add("b.txt", std::string(30, 'b')).Add("a.txt", std::string(20, 'a')).Add("C.txt", std::string(10, 'c'));
    desktop::EditorProgram& app = LaunchOn(WriteArchive(archive));
    EXPECT_THAT(app.Names(), ElementsAre("a.txt", "b.txt", "C.txt"));  // by name, case left out

    struct Case {
        int column;
        std::vector<std::string> ascending;
    };
    const Case cases[] = {
        {1, {"C.txt", "a.txt", "b.txt"}},  // size
        {2, {"C.txt", "a.txt", "b.txt"}},  // stored size
        {4, {"b.txt", "a.txt", "C.txt"}},  // offset: the order on disk
        {0, {"a.txt", "b.txt", "C.txt"}},  // name
    };
    for (const Case& c : cases) {
        app.ClickColumn(c.column);
        EXPECT_EQ(NamesWhenSorted(app, c.ascending), c.ascending) << "column " << c.column;
        const std::vector<std::string> descending(c.ascending.rbegin(), c.ascending.rend());
        app.ClickColumn(c.column);
        EXPECT_EQ(NamesWhenSorted(app, descending), descending) << "column " << c.column << " clicked again";
    }
}

TEST_F(BrowseTest, FilterNarrowsAsTypedAndTheTreeChoosesAFolder)
{
    desktop::EditorProgram& app = LaunchOn(WriteArchive(SampleArchive()));
    struct Case {
        const char* filter;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"*.ini", {"data\\ini\\game.ini"}},                        // a pattern over the whole name
        {"data/art/?.tga", {"data\\art\\a.tga", "data\\art\\b.tga"}},  // '/' matches '\'
        {"ART", {"data\\art\\a.tga", "data\\art\\b.tga"}},          // plain text, case left out
        {"readme *.ini", {"data\\ini\\game.ini", "readme.txt"}},    // any word
        {"nothing-like-it", {}},
        {"", {"data\\art\\a.tga", "data\\art\\b.tga", "data\\ini\\game.ini", "readme.txt"}},
    };
    for (const Case& c : cases) {
        app.SetFilter(c.filter);
        EXPECT_EQ(app.Names(), c.names) << "filter \"" << c.filter << "\"";
        EXPECT_EQ(app.StatusPart(0), std::to_string(c.names.size()) + " of 4 entries shown") << c.filter;
    }
    app.SelectFolder("data\\art");
    EXPECT_THAT(app.Names(), ElementsAre("data\\art\\a.tga", "data\\art\\b.tga"));
    app.SetFilter("b");
    EXPECT_THAT(app.Names(), ElementsAre("data\\art\\b.tga"));
    app.SelectFolder("");
    EXPECT_THAT(app.Names(), ElementsAre("data\\art\\b.tga"));
}

// The game takes folders that differ only in ASCII letter case or in '\\' against '/' for
// one, and so do the filter and the stack: the tree shows each once, spelled as most of its
// entries spell it (a tie: as the first of them in the index), with every entry of either
// spelling below it.
TEST_F(BrowseTest, FoldersSpelledInOtherLetterCaseOrSeparatorAreOneFolder)
{
    ArchiveBuilder archive;
    archive.Add("Sounds\\a.wav", "a").Add("sounds/b.wav", "b").Add("sounds\\c.wav", "c")
        .Add("SOUNDS/Music/d.mp3", "d").Add("sounds\\music\\e.mp3", "e").Add("sounds\\MUSIC/f.mp3", "f")
        .Add("art\\A.tga", "A").Add("Art/b.tga", "b").Add("readme.txt", "r");
    desktop::EditorProgram& app = LaunchOn(WriteArchive(archive));
    EXPECT_THAT(app.Folders(), ElementsAre("", "art", "sounds", "sounds\\Music"));

    struct Case {
        const char* folder;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"sounds", {"Sounds\\a.wav", "sounds/b.wav", "sounds\\c.wav", "SOUNDS/Music/d.mp3",
                    "sounds\\music\\e.mp3", "sounds\\MUSIC/f.mp3"}},
        {"sounds\\Music", {"SOUNDS/Music/d.mp3", "sounds\\music\\e.mp3", "sounds\\MUSIC/f.mp3"}},
        {"art", {"art\\A.tga", "Art/b.tga"}},
    };
    for (const Case& c : cases) {
        app.SelectFolder(c.folder);
        EXPECT_THAT(app.Names(), UnorderedElementsAreArray(c.names)) << c.folder;
    }
}

// New Folder names its folder apart from one that differs only in letter case, which the tree
// would show as the same folder.
TEST_F(BrowseTest, NewFolderTakesANameNoFolderHasInAnyLetterCase)
{
    ArchiveBuilder archive;
    archive.Add("new folder\\a.txt", "a");
    desktop::EditorProgram& app = LaunchOn(WriteArchive(archive));
    app.Command(ID_EDIT_NEW_FOLDER);
    EXPECT_THAT(app.Folders(), ElementsAre("", "new folder", "New Folder (2)"));
}

// An archive cut short (a download that stopped early) opens with every entry listed and a
// line above the list that says how many of them lie past its end; a whole one shows no such
// line.
TEST_F(BrowseTest, AnArchiveCutShortListsEveryEntryAndSaysHowManyLieOutsideTheFile)
{
    ArchiveBuilder archive;
    archive.Add("one.txt", std::string(100, '1')).Add("two.txt", std::string(100, '2')).Add("three.txt", std::string(100, '3'));
    const std::string whole = archive.String();
    struct Case {
        size_t length;
        std::string notice;  // empty: none shown
    };
    const Case cases[] = {
        {archive.DataOffset(2) + 99, "1 entry lies outside the file: it is cut short or damaged"},
        {archive.DataOffset(1) + 50, "2 entries lie outside the file: it is cut short or damaged"},
        {archive.DataOffset(0), "3 entries lie outside the file: it is cut short or damaged"},
        {whole.size(), ""},
    };
    desktop::EditorProgram& app = Launch();
    int n = 0;
    for (const Case& c : cases) {
        app.OpenByMenu(WriteFile("cut" + std::to_string(++n) + ".big", whole.substr(0, c.length)));
        const HWND notice = app.Item(IDC_NOTICE);
        EXPECT_THAT(app.Names(), ElementsAre("one.txt", "three.txt", "two.txt")) << c.length << " bytes";
        EXPECT_EQ(IsWindowVisible(notice) != FALSE, !c.notice.empty()) << c.length << " bytes";
        if (!c.notice.empty()) {
            EXPECT_EQ(desktop::GetText(notice), c.notice) << c.length << " bytes";
        }
    }
}

TEST_F(BrowseTest, FileOpenAndADropOpenArchivesOfEitherSignature)
{
    const std::string first = WriteArchive(SampleArchive(), "first.big");
    ArchiveBuilder big4;
    big4.Signature("BIG4").Add("maps\\one.map", "map");
    const std::string second = WriteArchive(big4, "second.big");

    desktop::EditorProgram& app = Launch();
    EXPECT_EQ(app.Title(), "Tarnquil Editor");
    EXPECT_EQ(app.List().Count(), 0);
    app.OpenByMenu(first);
    EXPECT_EQ(app.Title(), "first.big - Tarnquil Editor");
    EXPECT_EQ(app.List().Count(), 4);

    // An archive dropped while one is open: Open it (Yes) rather than add it as an entry.
    app.DropOnList({second});
    const SeenMessageBox question = AnswerBox();
    EXPECT_THAT(question.text, ::testing::HasSubstr("is an archive"));
    app.WaitIdle();
    EXPECT_EQ(app.Title(), "second.big - Tarnquil Editor");
    EXPECT_THAT(app.Names(), ElementsAre("maps\\one.map"));
    EXPECT_EQ(app.StatusPart(2), "BIG4");
    CloseExpectingCleanExit();
}

// Each step as a user takes it, and the buttons read straight after: a selection made or
// cleared, an edit, an undo.
TEST_F(BrowseTest, ToolbarButtonsFollowTheArchiveTheSelectionAndTheHistoryAtOnce)
{
    const std::string archive = WriteArchive(SampleArchive());
    desktop::EditorProgram& app = Launch();
    EXPECT_THAT(EnabledButtons(), ElementsAre()) << "no archive open";
    EXPECT_TRUE(app.IsCommandEnabled(ID_FILE_OPEN));

    app.OpenByMenu(archive);
    EXPECT_THAT(EnabledButtons(), ElementsAre()) << "open, nothing selected, nothing changed";
    app.SelectNames({"readme.txt"});
    EXPECT_THAT(EnabledButtons(), ElementsAre("Delete", "Extract")) << "one entry selected";
    app.SelectNames({"data\\art\\a.tga", "data\\art\\b.tga"});
    EXPECT_THAT(EnabledButtons(), ElementsAre("Delete", "Extract")) << "two entries selected";
    app.SelectNames({});
    EXPECT_THAT(EnabledButtons(), ElementsAre()) << "the selection cleared";

    app.SelectNames({"readme.txt"});
    app.RenameFocused("notes.txt");
    EXPECT_THAT(EnabledButtons(), ElementsAre("Save", "Delete", "Undo", "Extract")) << "renamed";
    app.TypeKeys({VK_CONTROL, 'Z'});
    EXPECT_THAT(app.Names(), ElementsAre("data\\art\\a.tga", "data\\art\\b.tga", "data\\ini\\game.ini", "readme.txt"));
    EXPECT_EQ(app.Title(), "test.big - Tarnquil Editor");
    EXPECT_THAT(EnabledButtons(), ElementsAre("Delete", "Redo", "Extract")) << "undone to the archive on disk";
    CloseExpectingCleanExit();
}

// The name of an accelerator's key as a menu shows it after the tab: "Ctrl+Shift+F", "F5".
std::string KeyName(const ACCEL& key)
{
    std::string name = std::string(key.fVirt & FCONTROL ? "Ctrl+" : "") + (key.fVirt & FSHIFT ? "Shift+" : "");
    if (key.key >= VK_F1 && key.key <= VK_F24)
        return name + "F" + std::to_string(key.key - VK_F1 + 1);
    if (key.key == VK_DELETE)
        return name + "Del";
    return name + static_cast<char>(key.key);
}

// Help > About names the version of the program's version record (the build's one version);
// each menu item whose command has a key in the accelerator table shows that key after a
// tab, so the keys stand in one column.
TEST_F(BrowseTest, AboutNamesTheVersionAndMenuItemsShowTheirKeysAfterATab)
{
    desktop::EditorProgram& app = Launch();
    char exe[MAX_PATH] = "";
    DWORD length = sizeof(exe);
    ASSERT_TRUE(QueryFullProcessImageNameA(app.Process().Handle(), 0, exe, &length));
    DWORD unused = 0;
    std::vector<char> record(GetFileVersionInfoSizeA(exe, &unused));
    ASSERT_FALSE(record.empty());
    ASSERT_TRUE(GetFileVersionInfoA(exe, 0, static_cast<DWORD>(record.size()), record.data()));
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT size = 0;
    ASSERT_TRUE(VerQueryValueA(record.data(), "\\", reinterpret_cast<void**>(&fixed), &size));
    const std::string version = std::to_string(HIWORD(fixed->dwFileVersionMS)) + "." +
                                std::to_string(LOWORD(fixed->dwFileVersionMS)) + "." +
                                std::to_string(HIWORD(fixed->dwFileVersionLS)) + "." +
                                std::to_string(LOWORD(fixed->dwFileVersionLS));
    app.CommandWithoutWaiting(ID_HELP_ABOUT);
    EXPECT_THAT(AnswerBox().text, HasSubstr("Tarnquil Editor " + version));

    HMODULE program = LoadLibraryExA(exe, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(program, nullptr);
    HMENU menu = LoadMenuA(program, MAKEINTRESOURCEA(IDR_EDITOR));
    HACCEL table = LoadAcceleratorsA(program, MAKEINTRESOURCEA(IDR_EDITOR));
    std::vector<ACCEL> keys(static_cast<size_t>(CopyAcceleratorTableA(table, nullptr, 0)));
    CopyAcceleratorTableA(table, keys.data(), static_cast<int>(keys.size()));
    DestroyAcceleratorTable(table);
    std::vector<UINT> shown;
    for (const ACCEL& key : keys) {
        char text[128] = "";
        if (GetMenuStringA(menu, key.cmd, text, sizeof(text), MF_BYCOMMAND) <= 0)
            continue;  // a key of its own, with no menu item
        EXPECT_THAT(text, EndsWith("\t" + KeyName(key))) << key.cmd;
        shown.push_back(key.cmd);
    }
    EXPECT_THAT(shown, IsSupersetOf({ID_FILE_SAVE, ID_EDIT_DELETE, ID_VIEW_REFRESH, ID_EDIT_SEARCH}));
    DestroyMenu(menu);
    FreeLibrary(program);
    CloseExpectingCleanExit();
}

}  // namespace
