// The framework's message box and error report, observed on the real boxes.

#include "framework/AppContext.h"
#include "framework/ErrorReport.h"
#include "framework/MessageBox.h"

#include "MessageBoxProbe.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// The name of this test program, without ".exe".
constexpr const char* kProgramTitle = "tarnquil_win32_tests";

// A top-level window standing in for the main window.
class StandInMainWindow {
public:
    StandInMainWindow()
        : m_window(CreateWindowExA(0, "STATIC", "Main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10,
                                   300, 200, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr))
    {
        AfxSetMainWindowHandle(m_window);
    }
    ~StandInMainWindow()
    {
        AfxSetMainWindowHandle(nullptr);
        DestroyWindow(m_window);
    }
    HWND Handle() const { return m_window; }

private:
    HWND m_window;
};

class MessageBoxTest : public ::testing::Test {
protected:
    SeenMessageBox OnlyBox()
    {
        EXPECT_TRUE(m_boxes.WaitForCount(1, 5000));
        std::vector<SeenMessageBox> seen = m_boxes.Seen();
        EXPECT_EQ(seen.size(), 1u);
        return seen.empty() ? SeenMessageBox() : seen[0];
    }

    MessageBoxWatcher m_boxes;
};

TEST_F(MessageBoxTest, AppTitleIsTheProgramNameWithoutExtension)
{
    EXPECT_STREQ(AfxGetAppTitle(), kProgramTitle);
}

TEST_F(MessageBoxTest, PlainBoxHasOneOkButtonTheExclamationIconAndTheAppTitle)
{
    EXPECT_EQ(AfxMessageBox("Unable to map view of a file", MB_OK), IDOK);
    const SeenMessageBox seen = OnlyBox();
    EXPECT_EQ(seen.text, "Unable to map view of a file");
    EXPECT_EQ(seen.caption, kProgramTitle);
    EXPECT_EQ(seen.buttonIds, std::vector<int>{IDOK});
    EXPECT_TRUE(seen.hasIcon);
    EXPECT_EQ(seen.icon, static_cast<UINT>(MB_ICONEXCLAMATION));
    EXPECT_EQ(seen.owner, nullptr);
}

TEST_F(MessageBoxTest, BoxIsOwnedByTheMainWindowWhileThereIsOne)
{
    {
        StandInMainWindow main;
        ASSERT_NE(main.Handle(), nullptr);
        AfxMessageBox("owned");
        EXPECT_EQ(OnlyBox().owner, main.Handle());
        EXPECT_TRUE(IsWindowEnabled(main.Handle())) << "the owner is enabled again";
    }
    // Once the main window is gone, a stale handle is not used.
    HWND gone = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    DestroyWindow(gone);
    AfxSetMainWindowHandle(gone);
    AfxMessageBox("unowned");
    AfxSetMainWindowHandle(nullptr);
    ASSERT_TRUE(m_boxes.WaitForCount(2, 5000));
    EXPECT_EQ(m_boxes.Seen().at(1).owner, nullptr);
}

TEST_F(MessageBoxTest, GivenIconIsKept)
{
    AfxMessageBox("stop", MB_OK | MB_ICONSTOP);
    EXPECT_EQ(OnlyBox().icon, static_cast<UINT>(MB_ICONSTOP));
}

// Boxes of another process are told apart by their pixels; check that reading against the
// handles this process can compare. A display may give back no pixels of a box at all (seen in
// an emulated machine under load); the probe then tells no icon, which its callers accept, but
// it must never name the wrong one.
TEST(MessageBoxProbeTest, TellsTheIconFromItsPixelsAsForAnotherProcess)
{
    int told = 0;
    for (UINT style : {static_cast<UINT>(MB_ICONEXCLAMATION), static_cast<UINT>(MB_ICONSTOP),
                       static_cast<UINT>(MB_ICONQUESTION), static_cast<UINT>(MB_ICONINFORMATION)}) {
        SeenMessageBox seen;
        UINT byPixels = 0;
        std::thread reader([&] {
            std::optional<SeenMessageBox> box = WaitForMessageBox(GetCurrentProcessId(), 5000);
            if (!box)
                return;
            seen = *box;
            byPixels = StandardIconByPixels(GetDlgItem(box->window, 1088));
            DismissMessageBox(*box);
        });
        AfxMessageBox("icon", MB_OK | style);
        reader.join();
        EXPECT_EQ(seen.icon, style);
        if (byPixels != 0) {
            EXPECT_EQ(byPixels, style);
            ++told;
        }
    }
    if (told == 0)
        GTEST_SKIP() << "this display gave back no pixels of the boxes";
}

TEST_F(MessageBoxTest, FileErrorIsReportedWithAStopIcon)
{
    struct Case { CFileException error; const char* text; };
    const Case cases[] = {
        {CFileException(CFileException::genericException, ERROR_DISK_FULL, "C:\\out\\a.bin"),
         "An unknown error occurred while accessing C:\\out\\a.bin."},
        {CFileException(CFileException::diskFull, ERROR_DISK_FULL, "C:\\out\\b.bin"),
         "Disk full while accessing C:\\out\\b.bin."},
        {CFileException(CFileException::diskFull, ERROR_DISK_FULL, ""),
         "Disk full while accessing an unnamed file."},
    };
    size_t count = 0;
    for (const Case& c : cases) {
        AfxReportError(c.error);
        ASSERT_TRUE(m_boxes.WaitForCount(++count, 5000));
        const SeenMessageBox seen = m_boxes.Seen().back();
        EXPECT_EQ(seen.text, c.text);
        EXPECT_EQ(seen.caption, kProgramTitle);
        EXPECT_EQ(seen.buttonIds, std::vector<int>{IDOK});
        EXPECT_EQ(seen.icon, static_cast<UINT>(MB_ICONSTOP));
        EXPECT_FALSE(seen.topmost);
    }
}

TEST_F(MessageBoxTest, OutOfMemoryIsReportedSystemModalWithTheExclamationIcon)
{
    AfxReportError(CMemoryException());
    AfxReportOutOfMemory();
    ASSERT_TRUE(m_boxes.WaitForCount(2, 5000));
    for (const SeenMessageBox& seen : m_boxes.Seen()) {
        EXPECT_EQ(seen.text, "Out of memory.");
        EXPECT_EQ(seen.caption, kProgramTitle);
        EXPECT_EQ(seen.buttonIds, std::vector<int>{IDOK});
        EXPECT_EQ(seen.icon, static_cast<UINT>(MB_ICONEXCLAMATION));
        EXPECT_TRUE(seen.topmost) << "system modal";
    }
}

}  // namespace

namespace {

// Run only as the child of the test below, which asks for it by name.
TEST(MessageBoxProbeChild, DISABLED_ShowsABoxForAnotherProcess)
{
    EXPECT_EQ(AfxMessageBox("Shown by another process", MB_OK | MB_ICONSTOP), IDOK);
}

TEST(MessageBoxProbeTest, AnswersABoxOfAnotherProcess)
{
    char program[MAX_PATH];
    ASSERT_NE(GetModuleFileNameA(nullptr, program, sizeof(program)), 0u);
    std::string command = std::string("\"") + program +
                          "\" --gtest_also_run_disabled_tests"
                          " --gtest_filter=MessageBoxProbeChild.DISABLED_ShowsABoxForAnotherProcess";
    // The child's own test report goes nowhere, so it does not mix with ours.
    SECURITY_ATTRIBUTES inherit = {sizeof(inherit), nullptr, TRUE};
    HANDLE nowhere = CreateFileA("NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                 OPEN_EXISTING, 0, nullptr);
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = nowhere;
    startup.hStdError = nowhere;
    PROCESS_INFORMATION child = {};
    const BOOL started = CreateProcessA(nullptr, &command[0], nullptr, nullptr, TRUE, 0, nullptr,
                                        nullptr, &startup, &child);
    CloseHandle(nowhere);
    ASSERT_TRUE(started);
    CloseHandle(child.hThread);

    // No box of this process is taken for the child's.
    EXPECT_FALSE(AnswerMessageBox(GetCurrentProcessId(), 200).has_value());
    std::optional<SeenMessageBox> seen = AnswerMessageBox(child.dwProcessId, 30000);
    if (seen) {
        EXPECT_EQ(seen->text, "Shown by another process");
        EXPECT_EQ(seen->caption, kProgramTitle);
        EXPECT_EQ(seen->buttonIds, std::vector<int>{IDOK});
        EXPECT_TRUE(seen->hasIcon);
        EXPECT_EQ(seen->icon, static_cast<UINT>(MB_ICONSTOP));
    } else {
        ADD_FAILURE() << "no box of the child appeared";
        TerminateProcess(child.hProcess, 1);
    }
    EXPECT_EQ(WaitForSingleObject(child.hProcess, 30000), WAIT_OBJECT_0);
    DWORD code = 1;
    GetExitCodeProcess(child.hProcess, &code);
    EXPECT_EQ(code, 0u);
    CloseHandle(child.hProcess);
}

}  // namespace
