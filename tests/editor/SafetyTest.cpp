// What keeps the archive on disk safe: a cancelled save leaves it as it was with the changes
// still pending, closing during a save lets it finish, closing with changes asks first, and an
// archive that is read-only, or that another program changed or holds open, is noticed before
// anything is written.

#include "EditorFixture.h"
#include "editor/Resource.h"

#include <gmock/gmock.h>

#include <functional>

using ::testing::HasSubstr;

namespace {

// The tests share one shape: write an archive to disk, launch the editor on it, make a change
// through the list, then compare the title, the message box and the bytes on disk. An asterisk in
// the title stands for changes not yet saved. The sample archive holds 4 entries, so one deleted
// row leaves 3.
class SafetyTest : public EditorTest {
protected:
    // Deletes the first row: one pending change.
    void DeleteFirstRow()
    {
        // An editor must already be running with at least one row in its list, since front() of an
        // empty list is undefined.
        App().SelectNames({App().Names().front()});
        App().PressKey(IDC_ENTRIES, VK_DELETE);
    }

    // Opens `archive`, adds 24 large files to be stored compressed and starts Save; returns its
    // progress window once it is up. Packing the files is the long part of this save; a stop
    // is heard between files.
    HWND StartLongSave(const std::string& archive)
    {
        std::string text;
        // The multiplier scatters the numbers, so rows start 0, 7919, 5831 and the order repeats
        // after 10007 rows. The largest product, 199999 * 7919 = 1,583,792,081, still fits a
        // 32-bit int; many more rows would overflow it. Each file comes to about 1.8 MB.
        for (int i = 0; i < 200000; ++i)
            text += "row " + std::to_string(i * 7919 % 10007) + ";";
        for (int i = 0; i < kLongSaveFiles; ++i)
            WriteFile("in\\big\\part" + std::to_string(i) + ".txt", text);
        desktop::EditorProgram& app = LaunchOn(archive);
        app.DropOnFolder({PathIn("in\\big")}, "");
        // Closes the box that follows the drop; its text is not checked here.
        AnswerBox();
        // Selects the sample's own entries along with the added files, so the compress command
        // applies to all 28 rows.
        app.SelectNames(app.Names());
        app.Command(ID_EDIT_COMPRESS);
        app.Command(ID_FILE_SAVE);
        return app.WaitForDialogWith(IDC_PROGRESS_BAR, 30000);
    }
    // The cancel test writes its expected row count as the literal 28, which is 4 + 24, so change
    // it together with this number.
    static constexpr int kLongSaveFiles = 24;
};

TEST_F(SafetyTest, CancelDuringALongSaveLeavesTheArchiveAsItWasAndTheChangesPending)
{
    const std::string archive = WriteArchive(SampleArchive());
    // A copy in memory taken before the editor starts. Later comparisons are against what
    // ReadWholeFile returns, undereferenced, so a file that could not be read fails the check
    // instead of matching.
    const std::string before = *ReadWholeFile(archive);
    HWND progress = StartLongSave(archive);
    desktop::EditorProgram& app = App();
    // The click has to arrive while files are still being packed; a save that had already finished
    // would show no cancellation. The long wait below allows for the file being packed when the
    // stop is asked for.
    desktop::PostClick(desktop::ControlOf(progress, IDCANCEL));
    EXPECT_THAT(AnswerBox(60000).text, HasSubstr("Save was cancelled"));
    app.WaitIdle();

    EXPECT_EQ(ReadWholeFile(archive), before);
    // The "in" folder is the input written by StartLongSave. A leftover temporary file would
    // appear as an additional name and fail the match.
    EXPECT_THAT(FilesIn(Dir()), ::testing::ElementsAre("in", "test.big")) << "no file left beside it";
    EXPECT_EQ(app.Title(), "test.big* - Tarnquil Editor");
    EXPECT_EQ(app.List().Count(), 28);
}

TEST_F(SafetyTest, ClosingDuringASaveLetsTheSaveFinishThenCloses)
{
    const std::string archive = WriteArchive(SampleArchive());
    // Stops the test here if no progress window came up, because closing without a running save
    // would test something else.
    ASSERT_NE(StartLongSave(archive), nullptr);
    desktop::Post(App().MainWindow(), WM_CLOSE, 0, 0);

    // Nothing here answers a dialog, so a question from the editor would keep it open until the
    // two minutes run out.
    EXPECT_EQ(App().WaitForExit(120000), 0u) << "the window closes once the save is done, asking nothing";
    const ArchiveOnDisk saved = ReadArchiveOnDisk(archive);
    EXPECT_EQ(saved.order.size(), 4u + kLongSaveFiles);
    EXPECT_EQ(saved.entries.at("readme.txt"), "hello");
    EXPECT_THAT(FilesIn(Dir()), ::testing::ElementsAre("in", "test.big")) << "no file left beside it";
}

TEST_F(SafetyTest, SaveOfAReadOnlyArchiveIsRefusedAndSaveAsWritesACopy)
{
    const std::string archive = WriteArchive(SampleArchive());
    const std::string before = *ReadWholeFile(archive);
    ASSERT_TRUE(SetFileAttributesA(archive.c_str(), FILE_ATTRIBUTE_READONLY));
    desktop::EditorProgram& app = LaunchOn(archive);
    DeleteFirstRow();

    // The shortcut is sent without waiting because the save ends in a message box, which the next
    // line has to answer.
    app.TypeKeysWithoutWaiting({VK_CONTROL, 'S'});
    const SeenMessageBox refused = AnswerBox();
    EXPECT_THAT(refused.text, HasSubstr(archive + " is read-only"));
    EXPECT_THAT(refused.text, HasSubstr("Save As writes a copy"));
    app.WaitIdle();
    EXPECT_EQ(ReadWholeFile(archive), before);
    // The refusal must also leave the attribute in place: the editor may not clear it to get its
    // way.
    EXPECT_EQ(GetFileAttributesA(archive.c_str()) & FILE_ATTRIBUTE_READONLY, static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
    EXPECT_THAT(FilesIn(Dir()), ::testing::ElementsAre("test.big")) << "nothing written beside it";
    EXPECT_EQ(app.Title(), "test.big* - Tarnquil Editor") << "the change is kept";

    const std::string copy = PathIn("copy.big");
    app.CommandWithoutWaiting(ID_FILE_SAVE_AS);
    desktop::ChooseFileInDialog(desktop::WaitForFileOpenDialog(app.ProcessId()), copy);
    app.WaitIdle();
    EXPECT_EQ(app.Title(), "copy.big - Tarnquil Editor");
    EXPECT_EQ(ReadArchiveOnDisk(copy).order.size(), 3u);
    EXPECT_EQ(ReadWholeFile(archive), before);
    // Windows refuses to delete a read-only file, so the attribute is cleared for whatever removes
    // the test's files.
    SetFileAttributesA(archive.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(SafetyTest, ClosingWithChangesAsksSaveDontSaveOrCancel)
{
    const std::string archive = WriteArchive(SampleArchive());
    const std::string before = *ReadWholeFile(archive);
    {
        // The first run cancels and then discards, leaving the file with its 4 entries, so the
        // second run below starts from the same state.
        desktop::EditorProgram& app = LaunchOn(archive);
        DeleteFirstRow();
        desktop::Post(app.MainWindow(), WM_CLOSE, 0, 0);
        HWND question = app.WaitForDialogWith(IDC_DONT_SAVE);
        EXPECT_THAT(desktop::GetText(desktop::ControlOf(question, IDC_QUESTION)), HasSubstr(archive));
        app.Answer(question, IDCANCEL);
        EXPECT_FALSE(app.Process().HasEnded());
        EXPECT_EQ(app.Title(), "test.big* - Tarnquil Editor");

        desktop::Post(app.MainWindow(), WM_CLOSE, 0, 0);
        app.Press(app.WaitForDialogWith(IDC_DONT_SAVE), IDC_DONT_SAVE);
        EXPECT_EQ(app.WaitForExit(), 0u);
        EXPECT_EQ(ReadWholeFile(archive), before);
    }
    desktop::EditorProgram& app = LaunchOn(archive);
    DeleteFirstRow();
    desktop::Post(app.MainWindow(), WM_CLOSE, 0, 0);
    app.Press(app.WaitForDialogWith(IDC_SAVE), IDC_SAVE);
    EXPECT_EQ(app.WaitForExit(), 0u);
    EXPECT_EQ(ReadArchiveOnDisk(archive).order.size(), 3u);
}

TEST_F(SafetyTest, AnArchiveChangedOnDiskIsNoticedBeforeSaveWhichWritesNothing)
{
    const std::string archive = WriteArchive(SampleArchive());
    // Another program has the archive open for writing from before the editor opened it, so
    // the editor cannot keep writers out, and writes it meanwhile.
    desktop::ScopedHandle writer(CreateFileA(archive.c_str(), GENERIC_WRITE,
                                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                             OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(writer.IsValid());
    desktop::EditorProgram& app = LaunchOn(archive);
    DeleteFirstRow();
    ArchiveBuilder other;
    other.Add("other.txt", "written by another program");
    const std::string theirs = other.String();
    DWORD written = 0;
    // The leading colons pick the Windows function; the fixture has a WriteFile of its own that
    // would hide it.
    ASSERT_TRUE(::WriteFile(writer.Get(), theirs.data(), static_cast<DWORD>(theirs.size()), &written, nullptr));
    // Cuts the file at the end of the new bytes; otherwise the tail of a longer old archive would
    // stay behind them.
    ASSERT_TRUE(SetEndOfFile(writer.Get()));
    // Closed before the save, so that the editor meets a changed file and not one held open, which
    // is reported differently.
    writer.Reset();
    ASSERT_EQ(ReadWholeFile(archive), theirs);

    app.CommandWithoutWaiting(ID_FILE_SAVE);
    EXPECT_THAT(AnswerBoxWith(IDNO).text, HasSubstr("was changed by another program"));
    EXPECT_EQ(ReadWholeFile(archive), theirs);
    EXPECT_EQ(app.Title(), "test.big* - Tarnquil Editor") << "the changes are kept";

    // Yes reloads what is on disk now.
    app.CommandWithoutWaiting(ID_FILE_SAVE);
    // Reloading gives up the pending deletion: the list then shows the other program's single
    // entry.
    AnswerBoxWith(IDYES);
    app.WaitIdle();
    EXPECT_THAT(app.Names(), ::testing::ElementsAre("other.txt"));
    EXPECT_EQ(ReadWholeFile(archive), theirs);
}

// While the archive is open in the editor, another program may read it but not write, rename
// or delete it; the editor's own Save replaces it and holds it again.
TEST_F(SafetyTest, AnOpenArchiveIsHeldAgainstWritersAndHeldAgainAfterSave)
{
    const std::string archive = WriteArchive(SampleArchive());
    const std::string moved = PathIn("moved.big");
    const auto expectHeld = [&](const std::string& when) {
        const struct {
            const char* what;
            std::function<BOOL()> attempt;
        } refused[] = {
            {"open for writing", [&] {
                 // This open offers every kind of sharing, so a refusal can come only from what
                 // the existing handle denies, not from this call's own demands.
                 desktop::ScopedHandle file(CreateFileA(archive.c_str(), GENERIC_WRITE,
                                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                                        nullptr, OPEN_EXISTING, 0, nullptr));
                 return static_cast<BOOL>(file.IsValid());
             }},
            {"rename", [&] { return MoveFileA(archive.c_str(), moved.c_str()); }},
            {"delete", [&] { return DeleteFileA(archive.c_str()); }},
        };
        for (const auto& attempt : refused) {
            // All three attempts expect the same error code, so one left over from the previous
            // attempt could otherwise pass for a new one.
            SetLastError(0);
            EXPECT_FALSE(attempt.attempt()) << attempt.what << " " << when;
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION)) << attempt.what << " " << when;
        }
        // Sharing for reading alone fails if another handle has write access, so success also
        // shows that the editor holds none.
        desktop::ScopedHandle reader(CreateFileA(archive.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                                 OPEN_EXISTING, 0, nullptr));
        EXPECT_TRUE(reader.IsValid()) << "a reader " << when;
    };
    desktop::EditorProgram& app = LaunchOn(archive);
    expectHeld("once opened");
    EXPECT_EQ(ReadWholeFile(archive), SampleArchive().String());

    DeleteFirstRow();
    app.TypeKeys({VK_CONTROL, 'S'});
    app.WaitIdle();
    EXPECT_EQ(app.Title(), "test.big - Tarnquil Editor");
    EXPECT_EQ(ReadArchiveOnDisk(archive).order.size(), 3u);
    // Save replaces the file, so the hold from the first opening does not carry over and has to be
    // proved again.
    expectHeld("after Save");

    CloseExpectingCleanExit();
    EXPECT_TRUE(DeleteFileA(archive.c_str())) << "let go once the window is closed";
}

TEST_F(SafetyTest, AnArchiveHeldOpenByAnotherProgramIsReportedAndTheChangesKept)
{
    const std::string archive = WriteArchive(SampleArchive());
    const std::string before = *ReadWholeFile(archive);
    desktop::EditorProgram& app = LaunchOn(archive);
    DeleteFirstRow();
    {
        // As a game holds its archives: read, shared for reading only.
        desktop::ScopedHandle game(CreateFileA(archive.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                               OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(game.IsValid());
        app.CommandWithoutWaiting(ID_FILE_SAVE);
        EXPECT_THAT(AnswerBox().text, HasSubstr("is held open by another program"));
        EXPECT_EQ(ReadWholeFile(archive), before);
        EXPECT_EQ(app.Title(), "test.big* - Tarnquil Editor");
    }
    // The other handle was closed at the end of the block above, so the same pending change can
    // now be saved without a box to answer.
    app.Command(ID_FILE_SAVE);
    app.WaitIdle();
    EXPECT_EQ(app.Title(), "test.big - Tarnquil Editor");
    EXPECT_EQ(ReadArchiveOnDisk(archive).order.size(), 3u);
}

}  // namespace
