// The About box: opened from its button or the system menu, modal to the main window,
// centred over it, closed by OK, Enter, Escape or its close box; and F1 in either window.
#include "E2eFixture.h"
#include "WaitScale.h"

#include <functional>

using namespace tarnquil_ui;

namespace {

// Drives the real program through its windows to check the About box and the F1 key. Each row of
// the case table pairs a way to open the box with a way to close it, and one parameterized test
// runs every pair against a freshly launched program. The F1 tests launch the program themselves,
// then look among the windows of other processes for the help engine's question, answer it and end
// that engine. Input is mostly posted, so a wait for the expected window or its disappearance
// comes before the checks that depend on it.
struct AboutCase {
    const char* name;
    // Must return while the box is still up, since the test goes on to inspect it; close then
    // receives the window that was found.
    std::function<void(desktop::TarnquilProgram&)> open;
    std::function<void(HWND box)> close;
};

// A modal box holds up the handling of the click until it is closed, so waiting for the press to
// finish would block the test.
void ByButton(desktop::TarnquilProgram& app) { app.PressWithoutWaiting(kAbout); }
void BySystemCommand(desktop::TarnquilProgram& app) { app.ChooseSystemCommand(kAboutSystemCommand); }
// The low four bits of a system command are the platform's; 0x0013 is still the About entry.
void BySystemCommandWithLowBits(desktop::TarnquilProgram& app) { app.ChooseSystemCommand(kAboutSystemCommand | 3); }

void WithOk(HWND box) { desktop::PostClick(desktop::ControlOf(box, IDOK)); }
// Enter and Escape go to whichever control has the focus, so these two ways also exercise the
// dialog's own keyboard handling.
void WithEnter(HWND box) { desktop::PressKeyOnFocus(box, VK_RETURN); }
void WithEscape(HWND box) { desktop::PressKeyOnFocus(box, VK_ESCAPE); }
void WithCloseBox(HWND box) { desktop::Post(box, WM_SYSCOMMAND, SC_CLOSE, 0); }

// The names become the last part of the test names, so they must be unique and made of letters,
// digits or underscores.
const AboutCase kCases[] = {
    {"ButtonThenOk", ByButton, WithOk},
    {"ButtonThenEnter", ByButton, WithEnter},
    {"ButtonThenEscape", ByButton, WithEscape},
    {"ButtonThenCloseBox", ByButton, WithCloseBox},
    {"SystemMenuThenOk", BySystemCommand, WithOk},
    {"SystemMenuThenEscape", BySystemCommand, WithEscape},
    {"SystemCommandLowBitsThenOk", BySystemCommandWithLowBits, WithOk},
};

class AboutBoxTest : public TarnquilTest, public ::testing::WithParamInterface<AboutCase> {
protected:
    void SetUp() override
    {
        TarnquilTest::SetUp();
        Launch();
    }
};

// Visits direct children only, not windows nested deeper.
std::vector<std::string> StaticTextsOf(HWND dialog)
{
    std::vector<std::string> texts;
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        if (desktop::ClassNameOf(child) == "Static")
            texts.push_back(desktop::GetText(child));
    return texts;
}

}  // namespace

TEST_P(AboutBoxTest, OpensCentredOverTheDisabledMainWindowAndCloses)
{
    // The second round shows that closing leaves the program able to open the box again.
    for (int opening = 0; opening < 2; ++opening) {
        GetParam().open(App());
        HWND box = App().WaitForAboutBox();

        EXPECT_EQ(GetWindow(box, GW_OWNER), App().MainWindow());
        EXPECT_FALSE(desktop::IsEnabled(App().MainWindow()));
        const RECT boxRect = desktop::WindowRect(box);
        const RECT mainRect = desktop::WindowRect(App().MainWindow());
        // One pixel of slack, because an odd difference in size cannot be split evenly: a box 301
        // wide in a window from 0 to 400 may sit at 49 to 350, with its centre at 199.5 instead of
        // 200.
        EXPECT_NEAR((boxRect.left + boxRect.right) / 2.0, (mainRect.left + mainRect.right) / 2.0, 1.0);
        EXPECT_NEAR((boxRect.top + boxRect.bottom) / 2.0, (mainRect.top + mainRect.bottom) / 2.0, 1.0);
        EXPECT_EQ(desktop::FocusOf(box), desktop::ControlOf(box, IDOK));

        // Every opening shows the same two credit lines, readable and not editable.
        HWND credits = desktop::ControlOf(box, kCredits);
        const std::string text = desktop::GetText(credits);
        const size_t lineBreak = text.find("\r\n");
        // Has to stop the test here: npos + 2 wraps round to 1, and the checks below would then
        // mean nothing.
        ASSERT_NE(lineBreak, std::string::npos) << text;
        EXPECT_GT(lineBreak, 0u) << text;
        // Adding 2 skips the "\r\n", so this demands text after the break, as the line before
        // demands text in front of it. No second break may follow.
        EXPECT_LT(lineBreak + 2, text.size()) << text;
        EXPECT_EQ(text.find("\r\n", lineBreak + 2), std::string::npos) << text;
        EXPECT_TRUE(GetWindowLongPtrA(credits, GWL_STYLE) & ES_READONLY);
        const std::vector<std::string> statics = StaticTextsOf(box);
        EXPECT_NE(std::find(statics.begin(), statics.end(), "Tarnquil Version 1.0"), statics.end());

        GetParam().close(box);
        // The ways of closing post their input and return at once, so the box may still be there
        // until this wait ends.
        desktop::WaitForWindowGone(box, desktop::kDefaultTimeoutMs, "the About box");
        App().Sync();
        EXPECT_TRUE(desktop::IsEnabled(App().MainWindow()));
        EXPECT_FALSE(App().Process().HasEnded());
    }
}

INSTANTIATE_TEST_SUITE_P(Ways, AboutBoxTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

namespace {

class HelpKeyTest : public TarnquilTest {
protected:
    // F1 starts the platform's help engine on the help file named after the executable. None
    // is shipped, so Wine's engine (another process) asks whether to look for the file; the
    // test says No and ends the engine, which would otherwise outlive the test.
    void ExpectHelpEngineAskedForTheHelpFile()
    {
        std::string exeWithoutExtension = Settings().exePath;
        // Cuts at the last dot, so "dir\Tool.exe" leads to "dir\Tool.HLP". The path must have an
        // extension, as erase throws when rfind finds no dot.
        exeWithoutExtension.erase(exeWithoutExtension.rfind('.'));
        const std::string helpFile = exeWithoutExtension + ".HLP";

        HWND question = nullptr;
        desktop::WaitUntil(
            [&] {
                question = FindHelpEngineQuestion();
                return question != nullptr;
            },
            desktop::kDefaultTimeoutMs, "the help engine's question about " + helpFile);
        // 0xFFFF is the control id that a message box gives its text.
        EXPECT_NE(desktop::GetText(desktop::ControlOf(question, 0xFFFF)).find("'" + helpFile + "'"),
                  std::string::npos);

        const DWORD engineId = desktop::ProcessIdOf(question);
        // Opened before the question is answered, because the engine may exit right after that and
        // its process id would no longer be reliable. The two rights are for the wait and the
        // forced end below.
        desktop::ScopedHandle engine(OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, engineId));
        desktop::PostClick(desktop::ControlOf(question, IDNO));
        desktop::WaitForWindowGone(question, desktop::kDefaultTimeoutMs, "the help engine's question");
        // Asks whatever windows the engine still has to close, so that it can end by itself; it is
        // terminated only if the time limit runs out.
        for (HWND window : desktop::TopLevelWindowsOf(engineId))
            PostMessageA(window, WM_CLOSE, 0, 0);
        const DWORD limitMs = test_waits::Scaled(desktop::kDefaultTimeoutMs);
        if (engine.IsValid() && WaitForSingleObject(engine.Get(), limitMs) != WAIT_OBJECT_0)
            TerminateProcess(engine.Get(), 1);
    }

private:
    // Carries the input and the result of the search through the single LPARAM that EnumWindows
    // passes to its callback.
    struct Search {
        DWORD ourProcess;
        HWND found;
    };

    // A question box (message static and a No button) of another process.
    static BOOL CALLBACK MatchQuestion(HWND window, LPARAM param)
    {
        auto* search = reinterpret_cast<Search*>(param);
        // The process check matters when the About box is open, since that is a window of the
        // dialog class "#32770" too.
        if (IsWindowVisible(window) && desktop::ProcessIdOf(window) != search->ourProcess &&
            desktop::ClassNameOf(window) == "#32770" && GetDlgItem(window, 0xFFFF) && GetDlgItem(window, IDNO)) {
            search->found = window;
            // FALSE ends the enumeration at the first match. EnumWindows then returns FALSE as
            // well, so the caller goes by found and not by that result.
            return FALSE;
        }
        return TRUE;
    }

    HWND FindHelpEngineQuestion()
    {
        Search search{App().ProcessId(), nullptr};
        EnumWindows(MatchQuestion, reinterpret_cast<LPARAM>(&search));
        return search.found;
    }
};

}  // namespace

TEST_F(HelpKeyTest, F1InTheMainWindowStartsHelpOnTheExecutablesHelpFile)
{
    Launch();
    App().PressKeyInWindow(VK_F1);
    ExpectHelpEngineAskedForTheHelpFile();

    // A failed open with its status message shows that the main window still carries out commands
    // after the help engine has gone.
    App().OpenArchive(PathIn("missing.hog"));
    EXPECT_EQ(App().Status(), "Can't open file.");
}

TEST_F(HelpKeyTest, F1InTheAboutBoxStartsHelpToo)
{
    Launch();
    App().PressWithoutWaiting(kAbout);
    HWND box = App().WaitForAboutBox();
    desktop::PressKeyOnFocus(box, VK_F1);
    ExpectHelpEngineAskedForTheHelpFile();

    // F1 must leave the box open, and it must still close normally and give the main window back.
    EXPECT_TRUE(desktop::IsVisible(box));
    desktop::PostClick(desktop::ControlOf(box, IDOK));
    desktop::WaitForWindowGone(box, desktop::kDefaultTimeoutMs, "the About box");
    App().Sync();
    EXPECT_TRUE(desktop::IsEnabled(App().MainWindow()));
}
