// Search in Contents: grep's patterns over the entries as the editor holds them (compressed
// ones decoded, added ones read from their files), every entry or the rows shown, its results
// listed as they are found and each one leading to its entry in the list; Cancel stops a long
// search while the window goes on answering.

#include "EditorFixture.h"
#include "archive/RefPackEncoder.h"
#include "editor/Resource.h"

#include <gmock/gmock.h>

#include <commctrl.h>

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

struct SearchChoice {
    std::string pattern;
    bool regex = false;
    bool matchCase = false;
    bool shownOnly = false;
};

class SearchTest : public EditorTest {
protected:
    HWND OpenSearchWindow()
    {
        App().Command(ID_EDIT_SEARCH);
        HWND window = App().WaitForDialogWith(IDC_SEARCH_PATTERN);
        desktop::Sync(window);
        return window;
    }
    static void Tick(HWND window, int id, bool on)
    {
        desktop::Send(desktop::ControlOf(window, id), BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
    }
    // Fills in the window and presses Find; returns once the search has started.
    static void Start(HWND window, const SearchChoice& choice)
    {
        desktop::SetText(desktop::ControlOf(window, IDC_SEARCH_PATTERN), choice.pattern);
        Tick(window, IDC_SEARCH_REGEX, choice.regex);
        Tick(window, IDC_SEARCH_CASE, choice.matchCase);
        Tick(window, IDC_SEARCH_SHOWN, choice.shownOnly);
        desktop::Click(desktop::ControlOf(window, IDOK));
    }
    // Waits for the search to end; its status line.
    static std::string WaitForEnd(HWND window, DWORD timeoutMs = desktop::kDefaultTimeoutMs)
    {
        desktop::WaitUntil([&] { return !desktop::IsEnabled(desktop::ControlOf(window, IDC_SEARCH_CANCEL)); },
                           timeoutMs, "the search to end");
        desktop::Sync(window);
        return desktop::GetText(desktop::ControlOf(window, IDC_SEARCH_STATUS));
    }
    std::string Search(HWND window, const SearchChoice& choice)
    {
        Start(window, choice);
        return WaitForEnd(window);
    }
    desktop::RemoteListView Results(HWND window)
    {
        return desktop::RemoteListView(App().Process().Handle(), desktop::ControlOf(window, IDC_SEARCH_RESULTS));
    }
    // "ENTRY:LINE:TEXT" for every result, top to bottom.
    std::vector<std::string> ResultLines(HWND window)
    {
        const desktop::RemoteListView list = Results(window);
        std::vector<std::string> lines;
        for (int row = 0; row < list.Count(); ++row)
            lines.push_back(list.Text(row, 0) + ":" + list.Text(row, 1) + ":" + list.Text(row, 2));
        return lines;
    }
    std::vector<std::string> SelectedNames()
    {
        const desktop::RemoteListView list = App().List();
        std::vector<std::string> names;
        for (const int row : list.SelectedRows())
            names.push_back(list.Text(row, 0));
        return names;
    }

    // Kept, kept compressed, and one added by a drop and not saved yet.
    std::string ArchiveOfTexts()
    {
        const std::string packed = "alpha\nthe Level ten\nomega\n";
        const std::vector<uint8_t> stream =
            EncodeRefPack(reinterpret_cast<const uint8_t*>(packed.data()), packed.size());
        ArchiveBuilder archive;
        archive.Add("data\\ini\\game.ini", "[game]\nlevel=1\nLevel=2\n")
            .Add("data\\text\\packed.txt", std::string(stream.begin(), stream.end()))
            .Add("readme.txt", "hello\nlevel up\n");
        return WriteArchive(archive);
    }
};

TEST_F(SearchTest, FixedTextAndRegexWithCaseOnAndOffFindTheLinesOfEveryEntryDecodedOrPending)
{
    const std::string archive = ArchiveOfTexts();
    const std::string added = WriteFile("in\\notes.txt", "LEVEL\nlev.l\n");
    desktop::EditorProgram& app = LaunchOn(archive);
    app.DropOnFolder({added}, "");
    AnswerBox();  // the summary of the add

    HWND window = OpenSearchWindow();
    struct Case {
        SearchChoice choice;
        std::vector<std::string> lines;
        std::string status;
    };
    const Case cases[] = {
        {{"level"},
         {"data\\ini\\game.ini:2:level=1", "data\\ini\\game.ini:3:Level=2", "data\\text\\packed.txt:2:the Level ten",
          "readme.txt:2:level up", "notes.txt:1:LEVEL"},
         "Found 5 lines in 4 entries."},
        {{"level", false, true}, {"data\\ini\\game.ini:2:level=1", "readme.txt:2:level up"}, "Found 2 lines in 2 entries."},
        {{"^level=[0-9]$", true, false}, {"data\\ini\\game.ini:2:level=1", "data\\ini\\game.ini:3:Level=2"}, "Found 2 lines in 1 entry."},
        // Without "Regular expression" a dot is a dot.
        {{"lev.l"}, {"notes.txt:2:lev.l"}, "Found 1 line in 1 entry."},
        {{"(unclosed", true}, {}, "The pattern cannot be used"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.choice.pattern + (c.choice.regex ? " regex" : "") + (c.choice.matchCase ? " case" : ""));
        EXPECT_THAT(Search(window, c.choice), StartsWith(c.status));
        EXPECT_THAT(ResultLines(window), ElementsAreArray(c.lines));
    }

    // A result chosen selects its entry, the list showing it again when the folder hid it.
    Search(window, {"level"});
    app.SelectFolder("data\\ini");
    Results(window).Select(2);
    desktop::Sync(window);
    app.Sync();
    EXPECT_THAT(SelectedNames(), ElementsAre("data\\text\\packed.txt"));
    EXPECT_EQ(app.List().Count(), 4) << "the whole archive is shown";
    Results(window).Select(4);
    app.Sync();
    EXPECT_THAT(SelectedNames(), ElementsAre("notes.txt"));

    // Another archive makes the results stale: they go.
    const std::string other = WriteArchive(SampleArchive(), "other.big");
    app.CommandWithoutWaiting(ID_FILE_OPEN);
    app.Answer(app.WaitForDialogWith(IDC_DONT_SAVE), IDC_DONT_SAVE);
    desktop::ChooseFileInDialog(desktop::WaitForFileOpenDialog(app.ProcessId()), other);
    app.WaitIdle();
    EXPECT_EQ(Results(window).Count(), 0);
    EXPECT_THAT(desktop::GetText(desktop::ControlOf(window, IDC_SEARCH_STATUS)), HasSubstr("search again"));
    CloseExpectingCleanExit();
}

TEST_F(SearchTest, AChosenResultIsPreviewedAtItsLine)
{
    std::string rows;
    for (int i = 1; i <= 300; ++i)
        rows += "row " + std::to_string(i) + "\n";
    ArchiveBuilder archive;
    archive.Add("data\\rows.txt", rows).Add("readme.txt", "hello\n");
    desktop::EditorProgram& app = LaunchOn(WriteArchive(archive));
    HWND window = OpenSearchWindow();
    ASSERT_EQ(Search(window, {"row 250"}), "Found 1 line in 1 entry.");
    Results(window).Select(0);
    desktop::Sync(window);
    app.WaitForPreviewOf("data\\rows.txt");
    HWND text = app.PreviewItem(IDC_PREVIEW_TEXT);
    desktop::WaitUntil([&] { return desktop::Send(text, EM_GETFIRSTVISIBLELINE, 0, 0) == 249; },
                       desktop::kDefaultTimeoutMs, "line 250 at the top of the pane");
    CloseExpectingCleanExit();
}

TEST_F(SearchTest, OnlyTheEntriesShownAreSearchedWhenAskedAndEveryOneOtherwise)
{
    desktop::EditorProgram& app = LaunchOn(ArchiveOfTexts());
    app.SetFilter("game readme");
    ASSERT_EQ(app.List().Count(), 2);
    // Ctrl+Shift+F, typed in the window in front.
    SetForegroundWindow(app.MainWindow());
    app.Sync();
    desktop::TypeKeys({VK_CONTROL, VK_SHIFT, 'F'});
    HWND window = app.WaitForDialogWith(IDC_SEARCH_PATTERN);
    desktop::Sync(window);

    SearchChoice choice{"level", false, false, true};
    EXPECT_EQ(Search(window, choice), "Found 3 lines in 2 entries.");
    EXPECT_THAT(ResultLines(window), ElementsAre("data\\ini\\game.ini:2:level=1", "data\\ini\\game.ini:3:Level=2",
                                                 "readme.txt:2:level up"));
    app.SelectFolder("data");
    EXPECT_EQ(Search(window, choice), "Found 2 lines in 1 entry.") << "the folder and the filter together";
    choice.shownOnly = false;
    EXPECT_EQ(Search(window, choice), "Found 4 lines in 3 entries.");
    CloseExpectingCleanExit();
}

// INI files with Windows line ends, stored plain and packed: a found line is shown without the
// '\r' of its "\r\n", found by fixed text and by a regex anchored at the line's end alike, and
// the pane shows the entry at that line with its lines whole.
TEST_F(SearchTest, LinesOfCrlfTextsAreShownWithoutTheirCarriageReturns)
{
    const std::string text = "[game]\r\nlevel=1\r\nname=Hero\r\n";
    const std::vector<uint8_t> stream = EncodeRefPack(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    ArchiveBuilder archive;
    archive.Add("plain.ini", text).Add("packed.ini", std::string(stream.begin(), stream.end()));
    desktop::EditorProgram& app = LaunchOn(WriteArchive(archive));
    HWND window = OpenSearchWindow();
    const SearchChoice choices[] = {{"level=1"}, {"=1$", true}, {"^level=1$", true}};
    for (const SearchChoice& choice : choices) {
        SCOPED_TRACE(choice.pattern);
        EXPECT_EQ(Search(window, choice), "Found 2 lines in 2 entries.");
        EXPECT_THAT(ResultLines(window), ElementsAre("plain.ini:2:level=1", "packed.ini:2:level=1"));
    }
    for (int row = 0; row < 2; ++row) {
        Results(window).Select(row);
        desktop::Sync(window);
        const std::string name = row == 0 ? "plain.ini" : "packed.ini";
        app.WaitForPreviewOf(name);
        const std::string shown = desktop::GetText(app.PreviewItem(IDC_PREVIEW_TEXT));
        std::vector<std::string> lines;
        for (size_t at = 0, end; at < shown.size(); at = end + 2) {
            end = shown.find("\r\n", at);
            if (end == std::string::npos)
                end = shown.size();
            lines.push_back(shown.substr(at, end - at));
        }
        EXPECT_THAT(lines, ElementsAre("[game]", "level=1", "name=Hero")) << name;
    }
    CloseExpectingCleanExit();
}

TEST_F(SearchTest, CancelStopsALongSearchWhileTheWindowKeepsAnswering)
{
    // Lines of a and b that the pattern's automaton has to follow at every byte along the
    // whole line (no line is long enough to match), and one marked line in each entry: work
    // for seconds on many threads.
    constexpr int kEntries = 16;
    std::vector<std::string> lines(997);
    uint32_t state = 12345;
    for (std::string& line : lines) {
        for (int i = 0; i < 150; ++i) {
            state = state * 1103515245u + 12345u;
            line += (state >> 16) & 1 ? 'a' : 'b';
        }
        line += '\n';
    }
    ArchiveBuilder archive;
    for (int entry = 0; entry < kEntries; ++entry) {
        std::string text = "MARK " + std::to_string(entry) + "\n";
        for (size_t i = 0; text.size() < (1u << 20); ++i)
            text += lines[(i * 7 + static_cast<size_t>(entry)) % lines.size()];
        archive.Add("text\\" + std::to_string(100 + entry) + ".txt", text);
    }
    desktop::EditorProgram& app = LaunchOn(WriteArchive(archive));
    HWND window = OpenSearchWindow();

    Start(window, {"a[ab]{150}b|MARK", true});
    ASSERT_TRUE(desktop::IsEnabled(desktop::ControlOf(window, IDC_SEARCH_CANCEL))) << "the search runs";
    // The main window answers meanwhile: its filter works and its commands are free.
    app.SetFilter("104");
    EXPECT_THAT(app.Names(), ElementsAre("text\\104.txt"));
    EXPECT_TRUE(app.IsCommandEnabled(ID_FILE_OPEN));
    desktop::Click(desktop::ControlOf(window, IDC_SEARCH_CANCEL));
    EXPECT_THAT(WaitForEnd(window), StartsWith("Cancelled: "));
    const std::vector<std::string> found = ResultLines(window);
    EXPECT_LT(found.size(), static_cast<size_t>(kEntries)) << "it stopped before the end";
    for (size_t i = 0; i < found.size(); ++i)
        EXPECT_EQ(found[i], "text\\" + std::to_string(100 + i) + ".txt:1:MARK " + std::to_string(i));
    CloseExpectingCleanExit();
}

}  // namespace
