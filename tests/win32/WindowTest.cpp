// The window layer through real modal dialogs: routing tables, data exchange, the base OK
// and Cancel handling, errors leaving handlers, centring, owner disabling and the Help
// command's routing. Each dialog runs a script of steps from its own message loop.
#include "framework/AppContext.h"
#include "framework/Button.h"
#include "framework/Dialog.h"
#include "framework/Exceptions.h"
#include "framework/WinApp.h"

#include "MessageBoxProbe.h"
#include "WindowTestResource.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <string>
#include <vector>

namespace {

// Messages from WM_APP up to 0xBFFF are left to applications, so this one cannot collide with a
// system or control message.
constexpr UINT WM_NEXT_STEP = WM_APP + 1;
// Differs from both control ids that ScriptedDlg routes (300 and 303), so its rows cannot match
// the command.
constexpr UINT kOwnerCommand = 5000;

// A dialog that runs its steps one message at a time once it is up. A step that ends the
// dialog leaves the rest unrun, which is how a test sees whether something ended it.
class ScriptedDlg : public CDialog {
public:
    using Step = std::function<void(ScriptedDlg&)>;

    // The steps usually capture a test's locals by reference, so those locals must outlive the
    // DoModal call that runs them.
    ScriptedDlg(UINT templateId, std::vector<Step> steps, CWnd* parent = nullptr)
        : CDialog(templateId, parent), m_steps(std::move(steps)) {}

    const RoutingTable* GetRoutingTable() const override { return &s_routingTable; }
    static const RoutingTable s_routingTable;

    HWND Item(int id) const { return GetDlgItem(id); }

    std::string m_strEdit;
    std::string m_strStatic;
    CButton m_btnThrow;
    bool m_bFailExchange = false;
    // Set this before anything clicks IDC_TEST_THROW: calling an empty std::function would raise
    // std::bad_function_call instead of the error under test.
    std::function<void()> m_throw;
    int m_nEditChanges = 0;
    // Both the index of the next step and the number of finished ones. A step that calls EndDialog
    // is counted too, because the increment follows the call.
    size_t m_nStepsRun = 0;
    bool m_bRepeat = false;  // set by a step that wants to run again after the queue moved on

protected:
    void DoDataExchange(CDataExchange* pDX) override
    {
        // Thrown ahead of the first DDX call, so a failing exchange changes neither the string
        // members nor the controls.
        if (m_bFailExchange)
            throw CFileException(CFileException::genericException, 0, "C:\\exchange.txt");
        DDX_Control(pDX, IDC_TEST_THROW, m_btnThrow);
        DDX_Text(pDX, IDC_TEST_EDIT, m_strEdit);
        DDX_Text(pDX, IDC_TEST_STATIC, m_strStatic);
    }

    BOOL OnInitDialog() override
    {
        // The base comes first because its initial exchange attaches m_btnThrow. The step message
        // is posted rather than sent, so the first step runs from the modal loop after
        // initialisation has returned.
        CDialog::OnInitDialog();
        ::PostMessageA(m_hWnd, WM_NEXT_STEP, 0, 0);
        return TRUE;
    }

    // Runs one step for each message and keeps the chain going by posting the next. With two
    // steps, the first message runs step 0, raises the count to 1 and posts again; the second runs
    // step 1, raises it to 2 and posts nothing.
    void OnNextStep()
    {
        // OnInitDialog posts once even for an empty script, so the index has to be checked before
        // it is used.
        if (m_nStepsRun >= m_steps.size())
            return;
        // Cleared before every run, so a step that wants another turn must ask for it each time.
        m_bRepeat = false;
        m_steps[m_nStepsRun](*this);
        if (!m_bRepeat)
            ++m_nStepsRun;
        // Posted after the step, so what the step posted is handled first. After EndDialog
        // the window goes before this message is read.
        if (m_nStepsRun < m_steps.size())
            ::PostMessageA(m_hWnd, WM_NEXT_STEP, 0, 0);
    }

    void OnEditChange() { ++m_nEditChanges; }
    void OnThrow() { m_throw(); }

private:
    static const RoutingEntry kRoutes[];
    std::vector<Step> m_steps;
};

const RoutingEntry ScriptedDlg::kRoutes[] = {
    // message      notification  control          handler
    {WM_NEXT_STEP,  0,            0,               &ScriptedDlg::OnNextStep},
    {WM_COMMAND,    EN_CHANGE,    IDC_TEST_EDIT,   &ScriptedDlg::OnEditChange},
    {WM_COMMAND,    BN_CLICKED,   IDC_TEST_THROW,  &ScriptedDlg::OnThrow},
};
// Links to CDialog's table, so messages without a row here, IDOK and IDCANCEL among them, are
// looked up there.
const RoutingTable ScriptedDlg::s_routingTable = RoutingRows(&CDialog::s_routingTable, kRoutes);

// An owner that takes one command its owned dialogs do not know.
class OwnerDlg : public ScriptedDlg {
public:
    using ScriptedDlg::ScriptedDlg;
    // Without this override the dialog would route through ScriptedDlg's table and OnOwnerCommand
    // would not be found.
    const RoutingTable* GetRoutingTable() const override { return &s_routingTable; }
    static const RoutingTable s_routingTable;
    int m_nOwnerCommands = 0;

private:
    void OnOwnerCommand() { ++m_nOwnerCommands; }
    static const RoutingEntry kRoutes[];
};

// The notification is 0 because the test sends the bare id as wParam, which leaves the high word
// zero.
const RoutingEntry OwnerDlg::kRoutes[] = {
    {WM_COMMAND, 0, kOwnerCommand, &OwnerDlg::OnOwnerCommand},
};
const RoutingTable OwnerDlg::s_routingTable = RoutingRows(&ScriptedDlg::s_routingTable, kRoutes);

// An application object that counts the Help commands that reach it.
class HelpCountingApp : public CWinApp {
public:
    const RoutingTable* GetRoutingTable() const override { return &s_routingTable; }
    static const RoutingTable s_routingTable;
    int m_nHelpCommands = 0;

private:
    void OnHelpCommand() { ++m_nHelpCommands; }
    static const RoutingEntry kRoutes[];
};

const RoutingEntry HelpCountingApp::kRoutes[] = {
    {WM_COMMAND, 0, ID_HELP, &HelpCountingApp::OnHelpCommand},
};
// Links straight to CCmdTarget, so the only Help row in this chain is the counting one.
const RoutingTable HelpCountingApp::s_routingTable = RoutingRows(&CCmdTarget::s_routingTable, kRoutes);

// Sends what a control sends its parent: the id in the low word, the notification in the high word
// and the control's handle in lParam. SendMessage returns only after the handler has finished, so
// a step can check the result on its next line.
void Command(ScriptedDlg& dialog, int id, UINT code = BN_CLICKED)
{
    ::SendMessageA(dialog.m_hWnd, WM_COMMAND, MAKEWPARAM(id, code),
                   reinterpret_cast<LPARAM>(dialog.Item(id)));
}

RECT WindowRect(HWND window)
{
    RECT rect;
    ::GetWindowRect(window, &rect);
    return rect;
}

POINT Centre(const RECT& rect)
{
    // Integer halves drop a half pixel: edges 0 and 101 give 50. The placement tests therefore
    // accept a difference of 1.
    return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}

RECT WorkArea(HWND window)
{
    MONITORINFO info = {};
    // GetMonitorInfoA fails unless the size is filled in first.
    info.cbSize = sizeof(info);
    ::GetMonitorInfoA(::MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY), &info);
    return info.rcWork;
}

// --- Routing tables ---------------------------------------------------------------------

struct Target : CCmdTarget {
    // The bodies stay empty because the test only looks rows up and does not call their handlers.
    void A() {}
    void B() {}
    void C() {}
    void D() {}
};

const RoutingEntry kBaseRows[] = {
    {WM_COMMAND, BN_CLICKED, 1, &Target::A},
    {WM_PAINT, 0, 0, &Target::B},
};
const RoutingTable kBaseTable = RoutingRows(nullptr, kBaseRows);
const RoutingEntry kDerivedRows[] = {
    {WM_COMMAND, BN_CLICKED, 1, &Target::C},
    {WM_COMMAND, EN_CHANGE, 7, &Target::D},
};
// Row 0 here has the same message, notification and control as row 0 of the base, which makes the
// search order visible.
const RoutingTable kDerivedTable = RoutingRows(&kBaseTable, kDerivedRows);

// FindRoute returns the address of the matching row, so comparing pointers shows which table
// answered, even where two rows have equal keys.
TEST(RoutingTable, OwnRowsComeFirstAndCommandsMatchOnNotificationAndControl)
{
    struct Case {
        UINT message;
        WPARAM wParam;
        const RoutingEntry* expected;
    } cases[] = {
        {WM_COMMAND, MAKEWPARAM(1, BN_CLICKED), &kDerivedRows[0]},  // shadows the base row
        {WM_COMMAND, MAKEWPARAM(7, EN_CHANGE), &kDerivedRows[1]},
        {WM_COMMAND, MAKEWPARAM(7, BN_CLICKED), nullptr},          // same control, other code
        {WM_COMMAND, MAKEWPARAM(8, EN_CHANGE), nullptr},           // same code, other control
        {WM_PAINT, 0, &kBaseRows[1]},                               // found in the base
        {WM_CLOSE, 0, nullptr},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FindRoute(&kDerivedTable, c.message, c.wParam), c.expected)
            << "message " << c.message << " wParam " << c.wParam;
    }
}

// --- Data exchange ----------------------------------------------------------------------

TEST(DataExchange, PushWritesAControlOnlyWhenItsTextDiffersAndItsNotificationsAreIgnored)
{
    DWORD selectionAfterSamePush = 0;
    // Starts at -1 so that a step that did not run cannot pass for one that saw no changes.
    int changesAfterPushes = -1;
    std::string shown;
    ScriptedDlg dialog(IDD_TEST_AT_ORIGIN, {[&](ScriptedDlg& d) {
        d.m_strEdit = "abcdef";
        d.UpdateData(FALSE);
        // Reads the control itself, which shows that the push reached the window.
        shown = GetWindowTextString(d.Item(IDC_TEST_EDIT));
        ::SendMessageA(d.Item(IDC_TEST_EDIT), EM_SETSEL, 2, 4);
        d.UpdateData(FALSE);  // same text: the edit keeps its selection
        selectionAfterSamePush =
            static_cast<DWORD>(::SendMessageA(d.Item(IDC_TEST_EDIT), EM_GETSEL, 0, 0));
        // Taken before the direct write below, so it covers the two pushes alone.
        changesAfterPushes = d.m_nEditChanges;
        ::SetWindowTextA(d.Item(IDC_TEST_EDIT), "typed");  // outside an exchange: notified
        d.EndDialog(IDOK);
    }});
    dialog.DoModal();
    EXPECT_EQ(shown, "abcdef");
    // EM_GETSEL packs the start into the low word and the end into the high word. Setting the same
    // text again would have reset the selection and lost the 2 and 4.
    EXPECT_EQ(selectionAfterSamePush, static_cast<DWORD>(MAKELONG(2, 4)));
    EXPECT_EQ(changesAfterPushes, 0);
    // The single notification comes from the direct write of "typed".
    EXPECT_EQ(dialog.m_nEditChanges, 1);
}

TEST(DataExchange, PullReadsTheWholeTextOfEachControl)
{
    // Long enough to show up a pull that reads through a small fixed buffer.
    const std::string longText(1000, 'x');
    ScriptedDlg dialog(IDD_TEST_AT_ORIGIN, {[&](ScriptedDlg& d) {
        ::SetWindowTextA(d.Item(IDC_TEST_EDIT), longText.c_str());
        ::SetWindowTextA(d.Item(IDC_TEST_STATIC), "two\nlines");
        d.UpdateData(TRUE);
        // Calling EndDialog directly bypasses the base OK handler and its pull, so the values
        // checked below come from the UpdateData call above.
        d.EndDialog(IDCANCEL);
    }});
    dialog.DoModal();
    EXPECT_EQ(dialog.m_strEdit, longText);
    EXPECT_EQ(dialog.m_strStatic, "two\nlines");
}

// The step makes no exchange of its own, so finding the button attached shows that the
// initialisation did it. The handles are copied while the window exists, because both members must
// be null once DoModal has returned.
TEST(DataExchange, FirstExchangeAttachesMembersAndTheWindowsEndDetachesThem)
{
    HWND attached = nullptr;
    HWND control = nullptr;
    ScriptedDlg dialog(IDD_TEST_AT_ORIGIN, {[&](ScriptedDlg& d) {
        attached = d.m_btnThrow.m_hWnd;
        control = d.Item(IDC_TEST_THROW);
        d.EndDialog(IDOK);
    }});
    dialog.DoModal();
    EXPECT_NE(control, nullptr);
    EXPECT_EQ(attached, control);
    EXPECT_EQ(dialog.m_btnThrow.m_hWnd, nullptr);
    EXPECT_EQ(dialog.m_hWnd, nullptr);
}

// --- OK and Cancel ----------------------------------------------------------------------

TEST(DialogEnd, OkEndsWithIdOkOnlyAfterAPullThatSucceeded)
{
    // Created before DoModal so that it is in place when the failing pull raises its message box.
    MessageBoxWatcher watcher;
    ScriptedDlg dialog(IDD_TEST_AT_ORIGIN,
                       {[](ScriptedDlg& d) {
                            // Set inside a step and not before DoModal, because the exchange
                            // during initialisation would otherwise throw as well.
                            d.m_bFailExchange = true;
                            Command(d, IDOK);  // the pull fails: reported, not ended
                        },
                        [](ScriptedDlg& d) {
                            // With the exchange working again, the same command must pull the text
                            // and end the dialog.
                            d.m_bFailExchange = false;
                            ::SetWindowTextA(d.Item(IDC_TEST_EDIT), "pulled");
                            Command(d, IDOK);
                        }});
    EXPECT_EQ(dialog.DoModal(), IDOK);
    // Had the first OK ended the dialog, the second step would not have run and the count would be
    // 1.
    EXPECT_EQ(dialog.m_nStepsRun, 2u);
    EXPECT_EQ(dialog.m_strEdit, "pulled");
    ASSERT_EQ(watcher.Seen().size(), 1u);
    EXPECT_EQ(watcher.Seen()[0].text, "An unknown error occurred while accessing C:\\exchange.txt.");
}

// The text is written to the control only. A pull on the way out would copy "not pulled" into
// m_strEdit, so the empty member shows that Cancel made none.
TEST(DialogEnd, CancelEndsWithIdCancelWithoutPulling)
{
    ScriptedDlg dialog(IDD_TEST_AT_ORIGIN, {[](ScriptedDlg& d) {
        ::SetWindowTextA(d.Item(IDC_TEST_EDIT), "not pulled");
        Command(d, IDCANCEL);
    }});
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(dialog.m_strEdit, "");
}

// --- Errors leaving a handler -----------------------------------------------------------

TEST(HandlerErrors, AreReportedAndTheDialogStaysUsable)
{
    struct Case {
        const char* what;
        // Raises the case's error from inside OnThrow. The thrown int belongs to no exception
        // class, so only a catch-all can take it.
        std::function<void()> raise;
        std::string text;
    } cases[] = {
        {"file error", [] { throw CFileException(CFileException::diskFull, 112, "C:\\out\\a.txt"); },
         "Disk full while accessing C:\\out\\a.txt."},
        {"allocation failure", [] { throw std::bad_alloc(); }, "Out of memory."},
        {"anything else", [] { throw 42; }, "An unexpected error occurred."},
    };
    for (const Case& c : cases) {
        // A new watcher and dialog for each case, so that exactly one message box is expected
        // every time.
        MessageBoxWatcher watcher;
        // The result 7 is neither IDOK (1) nor IDCANCEL (2). Getting it back means that the error
        // left the dialog open and its loop still delivered the second step.
        ScriptedDlg dialog(IDD_TEST_AT_ORIGIN, {[](ScriptedDlg& d) { Command(d, IDC_TEST_THROW); },
                                                [](ScriptedDlg& d) { d.EndDialog(7); }});
        dialog.m_throw = c.raise;
        EXPECT_EQ(dialog.DoModal(), 7) << c.what;
        ASSERT_EQ(watcher.Seen().size(), 1u) << c.what;
        EXPECT_EQ(watcher.Seen()[0].text, c.text) << c.what;
    }
}

// --- Placement and ownership ------------------------------------------------------------

TEST(DialogPlacement, TemplateAtOriginIsCentredOnTheScreenAndOthersStayPut)
{
    RECT centred = {};
    RECT work = {};
    ScriptedDlg atOrigin(IDD_TEST_AT_ORIGIN, {[&](ScriptedDlg& d) {
        centred = WindowRect(d.m_hWnd);
        work = WorkArea(d.m_hWnd);
        d.EndDialog(IDOK);
    }});
    atOrigin.DoModal();
    EXPECT_NEAR(Centre(centred).x, Centre(work).x, 1);
    EXPECT_NEAR(Centre(centred).y, Centre(work).y, 1);

    RECT placed = {};
    ScriptedDlg elsewhere(IDD_TEST_PLACED, {[&](ScriptedDlg& d) {
        placed = WindowRect(d.m_hWnd);
        d.EndDialog(IDOK);
    }});
    elsewhere.DoModal();
    // A centred window would have its left edge at the centre minus half its width; this one must
    // lie more than 10 pixels further left. With a centre of 960 and a width of 300, centred is
    // 810 and the edge must be below 800.
    EXPECT_LT(placed.left, Centre(work).x - (placed.right - placed.left) / 2 - 10);
    EXPECT_LT(placed.top, Centre(work).y - (placed.bottom - placed.top) / 2 - 10);
}

TEST(DialogPlacement, OwnedDialogIsCentredOverItsDisabledOwnerAndRoutesCommandsToIt)
{
    HWND seenOwner = nullptr;
    // This flag and the one for afterwards start at the opposite of the expected value, so a step
    // that did not run fails the test.
    BOOL ownerEnabledMeanwhile = TRUE;
    RECT ownerRect = {};
    RECT innerRect = {};
    BOOL ownerEnabledAfter = FALSE;
    OwnerDlg outer(IDD_TEST_AT_ORIGIN, {[&](ScriptedDlg& o) {
        ::SetWindowPos(o.m_hWnd, nullptr, 40, 60, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        // The owner has just been moved to 40, 60, away from the screen's centre, so centring over
        // the owner can be told from centring on the work area. The inner dialog lives inside the
        // outer one's step and runs its own modal loop there.
        ScriptedDlg inner(IDD_TEST_AT_ORIGIN, {[&](ScriptedDlg& i) {
            seenOwner = ::GetWindow(i.m_hWnd, GW_OWNER);
            ownerEnabledMeanwhile = ::IsWindowEnabled(o.m_hWnd);
            // Both rectangles are taken in the same step, while the two windows are up.
            ownerRect = WindowRect(o.m_hWnd);
            innerRect = WindowRect(i.m_hWnd);
            ::SendMessageA(i.m_hWnd, WM_COMMAND, kOwnerCommand, 0);  // unknown here: the owner's
            i.EndDialog(IDOK);
        }}, &o);
        inner.DoModal();
        // Read after the inner loop has returned, when the owner must accept input again.
        ownerEnabledAfter = ::IsWindowEnabled(o.m_hWnd);
        o.EndDialog(IDOK);
    }});
    outer.DoModal();
    EXPECT_NE(seenOwner, nullptr);
    EXPECT_FALSE(ownerEnabledMeanwhile);
    EXPECT_TRUE(ownerEnabledAfter);
    EXPECT_NEAR(Centre(innerRect).x, Centre(ownerRect).x, 1);
    EXPECT_NEAR(Centre(innerRect).y, Centre(ownerRect).y, 1);
    // The inner dialog has no row for the command, so a count of 1 means it went on to the owner
    // and was handled there once.
    EXPECT_EQ(outer.m_nOwnerCommands, 1);
}

// --- Help -------------------------------------------------------------------------------

// F1 as a key message taken from the queue (posted here, as a driver would).
TEST(HelpRouting, F1InADialogReachesTheApplicationsHelpRowOnce)
{
    // The dialog is given no reference to this object; the Help command has to reach it through
    // the framework's routing.
    HelpCountingApp app;
    int helpAfterF1 = -1;
    int helpAfterOtherCommand = -1;
    int editChangesAfterF1 = -1;
    ScriptedDlg dialog(IDD_TEST_AT_ORIGIN,
                       {[](ScriptedDlg& d) {
                            ::PostMessageA(d.Item(IDC_TEST_EDIT), WM_KEYDOWN, VK_F1, 0x003B0001);
                        },
                        [&, tries = 0](ScriptedDlg& d) mutable {
                            // Repeats while the F1 press is still on its way, at most 49 times. On
                            // the 50th run the step goes on with a count of 0, so a lost key fails
                            // the test instead of hanging it.
                            if (app.m_nHelpCommands == 0 && ++tries < 50) {
                                // Keeps OnNextStep from advancing, so it posts another message for
                                // this same step behind those already queued.
                                d.m_bRepeat = true;  // let the queue move on
                                return;
                            }
                            helpAfterF1 = app.m_nHelpCommands;
                            editChangesAfterF1 = d.m_nEditChanges;
                            ::SendMessageA(d.m_hWnd, WM_COMMAND, 4321, 0);  // nobody's command
                            // Must still be 1: an id without a row may not end up in the Help row.
                            helpAfterOtherCommand = app.m_nHelpCommands;
                        },
                        [](ScriptedDlg& d) { d.EndDialog(IDOK); }});
    dialog.DoModal();
    EXPECT_EQ(helpAfterF1, 1);
    EXPECT_EQ(editChangesAfterF1, 0);
    EXPECT_EQ(helpAfterOtherCommand, 1);
}

// --- The application object -------------------------------------------------------------

// Runs a main window from InitInstance, as the program does, and records what the
// framework did around it.
class MainWindowApp : public CWinApp {
public:
    BOOL InitInstance() override
    {
        ++m_nInitInstanceCalls;
        ScriptedDlg main(IDD_TEST_AT_ORIGIN, {[this](ScriptedDlg& d) {
            m_hMainDuringRun = AfxGetMainWindowHandle();
            m_hDialog = d.m_hWnd;
            d.EndDialog(IDOK);
        }});
        // Set before DoModal, because the step asks for the main window's handle while the dialog
        // is running.
        m_pMainWnd = &main;
        main.DoModal();
        // Checked while the dialog object is still in scope, so the null can only come from the
        // window's end, not from this function.
        m_bMainPointerClearedAfterRun = m_pMainWnd == nullptr;
        m_hMainAfterRun = AfxGetMainWindowHandle();
        MSG quit;
        // PM_REMOVE takes the quit message out of the thread's queue. Left there, it would end the
        // message loop of the next dialog this process runs.
        m_bQuitPosted = ::PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != FALSE;
        // FALSE is the case under test: the entry routine must then return without calling Run.
        return FALSE;
    }
    int Run() override
    {
        // Recorded before the base loop starts, so even a loop that ended at once would be
        // noticed.
        m_bRan = true;
        return CWinApp::Run();
    }

    int m_nInitInstanceCalls = 0;
    HWND m_hMainDuringRun = nullptr;
    HWND m_hDialog = nullptr;
    // Starts as a non-null dummy, so the later check for null shows that InitInstance really
    // stored a result.
    HWND m_hMainAfterRun = reinterpret_cast<HWND>(1);
    bool m_bMainPointerClearedAfterRun = false;
    bool m_bQuitPosted = false;
    bool m_bRan = false;
};

TEST(Application, EntryRoutineNamesTheAppRunsInitInstanceOnceAndSkipsTheLoopOnFalse)
{
    MainWindowApp app;
    // The application object is not passed in; the entry routine has to find the one constructed
    // above.
    EXPECT_EQ(AfxWinMain(::GetModuleHandleA(nullptr), nullptr, const_cast<char*>(""), SW_SHOW), 0);
    EXPECT_EQ(app.m_nInitInstanceCalls, 1);
    EXPECT_FALSE(app.m_bRan);

    EXPECT_EQ(app.m_strAppName, "tarnquil_window_tests");
    const std::string helpFile = "\\tarnquil_window_tests.HLP";
    // Stops the test if the path is too short, since the subtraction in the next check would wrap
    // round and make substr throw.
    ASSERT_GT(app.m_strHelpFilePath.size(), helpFile.size());
    // Only the tail is compared, because the directory depends on where the tests are run.
    EXPECT_EQ(app.m_strHelpFilePath.substr(app.m_strHelpFilePath.size() - helpFile.size()), helpFile);

    // The main window's handle owns message boxes while it exists; its end clears the
    // pointer and asks the (skipped) loop to quit.
    EXPECT_NE(app.m_hDialog, nullptr);
    EXPECT_EQ(app.m_hMainDuringRun, app.m_hDialog);
    EXPECT_TRUE(app.m_bMainPointerClearedAfterRun);
    EXPECT_EQ(app.m_hMainAfterRun, nullptr);
    EXPECT_TRUE(app.m_bQuitPosted);
}

}  // namespace
