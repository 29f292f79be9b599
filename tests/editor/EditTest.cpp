// Edits wait for Save and are shown at once: adding by a drop with the question for names the
// archive has, replacing, renaming in place, deleting, storing compressed, undo and redo; Save
// and Save As write through the engine, and every byte is read back.

#include "ArchiveModel.h"
#include "EditorFixture.h"
#include "archive/RefPackFormat.h"
#include "editor/Resource.h"
#include "engine/EntryNameRules.h"

#include <gmock/gmock.h>

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Pair;
using ::testing::UnorderedElementsAre;

namespace {

// The helpers all work through App(), so a test calls LaunchOn or Launch before it uses any of
// them.
class EditTest : public EditorTest {
protected:
    // Looks for the row by its exact name and returns the text of its column 5, the pending
    // change. An entry with no change gives an empty text and a missing row gives "(no row)", so
    // expecting "" also proves that the row is there. Of two rows with one name the upper one
    // answers.
    std::string ChangeOf(const std::string& name)
    {
        const std::vector<std::string> names = App().Names();
        for (size_t row = 0; row < names.size(); ++row)
            if (names[row] == name)
                return App().List().Text(static_cast<int>(row), 5);
        return "(no row)";
    }
    // Command returns once the window has handled the message, but the writing may still be going
    // on; WaitIdle holds the test until it is over, so the file can be read next. An archive with
    // no file yet asks for one, so it cannot be saved by this helper.
    void Save()
    {
        App().Command(ID_FILE_SAVE);
        App().WaitIdle();
    }
    // Drops `file` on `folder`, where an entry has its name, answers Replace, and saves.
    void ReplaceByDropAndSave(const std::string& file, const std::string& folder)
    {
        // The drop has been handled when this returns, but the question must still be answered: it
        // stays open until then, and the summary comes after it.
        App().DropOnFolder({file}, folder);
        App().Answer(App().WaitForDialogWith(IDC_REPLACE), IDC_REPLACE);
        AnswerBox();  // the summary
        Save();
        // The title has no star after the name once the edits are in the file.
        EXPECT_EQ(App().Title(), "test.big - Tarnquil Editor");
    }
};

// One drop carries a name the folder has and one it lacks, so a single question is expected and
// the summary counts one of each kind. Saving then shows that the pending edits are what reaches
// the file.
TEST_F(EditTest, DropAddsBelowTheFolderAsksAboutExistingNamesAndSummarises)
{
    const std::string archive = WriteArchive(SampleArchive());
    const std::string newA = WriteFile("in\\a.tga", "new A");
    const std::string newC = WriteFile("in\\c.tga", "C");
    desktop::EditorProgram& app = LaunchOn(archive);

    app.DropOnFolder({newA, newC}, "data\\art");
    // The dialog is recognised by its Replace All button but answered with Replace, which settles
    // a.tga alone. c.tga is new and raises no question, hence "Added 1 entry, replaced 1."
    HWND question = app.WaitForDialogWith(IDC_REPLACE_ALL);
    EXPECT_THAT(desktop::GetText(desktop::ControlOf(question, IDC_QUESTION)), HasSubstr("data\\art\\a.tga"));
    app.Answer(question, IDC_REPLACE);
    EXPECT_THAT(AnswerBox().text, HasSubstr("Added 1 entry, replaced 1."));
    EXPECT_EQ(ChangeOf("data\\art\\a.tga"), "Replaced");
    EXPECT_EQ(ChangeOf("data\\art\\c.tga"), "Added");
    EXPECT_EQ(app.Title(), "test.big* - Tarnquil Editor");
    EXPECT_EQ(app.StatusPart(3), "Unsaved changes");
    // Compared byte for byte with what the builder makes, so even a changed index would show.
    EXPECT_EQ(ReadWholeFile(archive), SampleArchive().String()) << "nothing is written before Save";

    // The same drop onto a row of the folder: Skip All leaves both as they are.
    app.DropOnList({newA, newC}, 0);
    // c.tga exists only as an unsaved addition here, yet it counts as a name the archive has: the
    // one answer covers both files, giving 0 added, 0 replaced and 2 skipped.
    app.Answer(app.WaitForDialogWith(IDC_SKIP_ALL), IDC_SKIP_ALL);
    EXPECT_THAT(AnswerBox().text, HasSubstr("Added 0 entries, replaced 0, skipped 2."));

    Save();
    EXPECT_EQ(app.Title(), "test.big - Tarnquil Editor");
    const ArchiveOnDisk saved = ReadArchiveOnDisk(archive);
    EXPECT_EQ(saved.signature, "BIGF");
    // The added entry stands between b.tga and game.ini, in the order of the names, not at the end
    // where a plain append would put it.
    EXPECT_THAT(saved.order, ElementsAre("data\\art\\a.tga", "data\\art\\b.tga", "data\\art\\c.tga",
                                         "data\\ini\\game.ini", "readme.txt"));
    EXPECT_THAT(saved.entries, UnorderedElementsAre(Pair("data\\art\\a.tga", "new A"),
                                                    Pair("data\\art\\b.tga", std::string(500, 'B')),
                                                    Pair("data\\art\\c.tga", "C"),
                                                    Pair("data\\ini\\game.ini", "[game]\nlevel=1\n"),
                                                    Pair("readme.txt", "hello")));
    // Reopened, the list shows what is on disk with no change left.
    app.PressKey(IDC_ENTRIES, VK_F5);
    app.WaitIdle();
    // Dropping on a folder selected data\art in the tree. The root is chosen again so that the
    // list shows the whole archive: the four sample entries and c.tga make 5.
    app.SelectFolder("");
    EXPECT_EQ(app.List().Count(), 5);
    EXPECT_EQ(ChangeOf("data\\art\\c.tga"), "");
    CloseExpectingCleanExit();
}

// Two edits are made, a rename and a delete of two rows. They are undone one by one and redone,
// and the names are checked on the way.
TEST_F(EditTest, RenameDeleteUndoAndRedoAreStepsOfTheirOwn)
{
    const std::string archive = WriteArchive(SampleArchive());
    desktop::EditorProgram& app = LaunchOn(archive);
    const std::vector<std::string> original = app.Names();

    app.SelectNames({"readme.txt"});
    app.RenameFocused("docs\\readme.txt");
    EXPECT_EQ(ChangeOf("docs\\readme.txt"), "Renamed");
    // No folder was made by hand: docs appears in the tree because an entry's new name begins with
    // it.
    EXPECT_THAT(app.Folders(), ElementsAre("", "data", "data\\art", "data\\ini", "docs"));

    app.SelectNames({"data\\art\\a.tga", "data\\art\\b.tga"});
    app.PressKey(IDC_ENTRIES, VK_DELETE);
    EXPECT_THAT(app.Names(), ElementsAre("data\\ini\\game.ini", "docs\\readme.txt"));

    // Two rows were deleted together and one undo brings both back, while the rename made before
    // stays. The next undo takes back the rename.
    app.Command(ID_EDIT_UNDO);
    EXPECT_THAT(app.Names(), ElementsAre("data\\art\\a.tga", "data\\art\\b.tga", "data\\ini\\game.ini",
                                         "docs\\readme.txt"));
    app.Command(ID_EDIT_UNDO);
    EXPECT_EQ(app.Names(), original);
    EXPECT_EQ(app.Title(), "test.big - Tarnquil Editor") << "undone to the archive on disk";
    // Two redos repeat the rename and then the delete, so the list is as it was before the first
    // undo.
    app.Command(ID_EDIT_REDO);
    app.Command(ID_EDIT_REDO);
    EXPECT_THAT(app.Names(), ElementsAre("data\\ini\\game.ini", "docs\\readme.txt"));

    Save();
    const ArchiveOnDisk saved = ReadArchiveOnDisk(archive);
    EXPECT_THAT(saved.entries, UnorderedElementsAre(Pair("data\\ini\\game.ini", "[game]\nlevel=1\n"),
                                                    Pair("docs\\readme.txt", "hello")));
}

TEST_F(EditTest, NamesTheEngineRefusesAreRefusedWithItsReason)
{
    desktop::EditorProgram& app = LaunchOn(WriteArchive(SampleArchive()));
    // The last name belongs to another entry of the sample, so it fails as a duplicate and not by
    // the rules for names.
    for (const char* refused : {"..\\outside.txt", "C:\\absolute.txt", "data\\NUL.txt", "data\\art\\b.tga"}) {
        // Chosen anew each round, since RenameFocused edits the row that has the focus.
        app.SelectNames({"readme.txt"});
        app.RenameFocused(refused);
        const SeenMessageBox box = AnswerBox();
        // The same function the test links supplies the expected wording. When it gives no reason,
        // the text for a taken name is expected instead; an empty reason would match any box.
        const std::string reason = EntryNameRefusal(refused);
        EXPECT_THAT(box.text, HasSubstr(reason.empty() ? "is already in the archive" : reason)) << refused;
        // An empty change also says that the row still has its old name.
        EXPECT_EQ(ChangeOf("readme.txt"), "") << refused;
    }
    EXPECT_EQ(app.Title(), "test.big - Tarnquil Editor");
}

// One entry gets new bytes from a file and another keeps its own; both are then marked for
// compression in one command and saved together.
TEST_F(EditTest, ReplaceWithAFileAndStoreCompressedSaveAsTheCommandLinePacks)
{
    // 400 lines of 33 bytes make 13200 bytes, with only seven different lines among them, so the
    // packed form is sure to be shorter.
    const std::string text = [] {
        std::string lines;
        for (int i = 0; i < 400; ++i)
            lines += "line " + std::to_string(i % 7) + " of a text that packs well\n";
        return lines;
    }();
    const std::string archive = WriteArchive(SampleArchive());
    const std::string replacement = WriteFile("in\\game.ini", text);
    desktop::EditorProgram& app = LaunchOn(archive);

    app.SelectNames({"data\\ini\\game.ini"});
    // Posted, because the file dialog runs inside the command: a sent message would not return
    // before the dialog closed, and the next line could never fill it in.
    app.CommandWithoutWaiting(ID_EDIT_REPLACE);
    desktop::ChooseFileInDialog(desktop::WaitForFileOpenDialog(app.ProcessId()), replacement);
    app.Sync();
    EXPECT_EQ(ChangeOf("data\\ini\\game.ini"), "Replaced");
    app.SelectNames({"data\\ini\\game.ini", "data\\art\\a.tga"});
    app.Command(ID_EDIT_COMPRESS);
    Save();

    const ArchiveOnDisk saved = ReadArchiveOnDisk(archive);
    // The expected unpacked sizes: that of the replacement text, and the 1000 bytes a.tga has in
    // the sample.
    const std::pair<const char*, size_t> packed[] = {{"data\\ini\\game.ini", text.size()},
                                                     {"data\\art\\a.tga", 1000}};
    for (const auto& [name, size] : packed) {
        RefPackHeader header;
        const std::string& stored = saved.entries.at(name);
        // An assertion, since the header's size means something only when the header could be
        // read. The stored bytes must also be fewer than the unpacked ones, so an entry left as it
        // was fails.
        ASSERT_TRUE(ReadRefPackHeader(reinterpret_cast<const uint8_t*>(stored.data()), stored.size(), header)) << name;
        EXPECT_EQ(header.unpackedSize, size) << name;
        EXPECT_LT(stored.size(), size) << name;
    }
    // Row 0 is data\art\a.tga and column 3 tells whether an entry is compressed. It is polled, so
    // the list may catch up with the save.
    desktop::WaitUntil([&] { return app.List().Text(0, 3) == "Yes"; }, desktop::kDefaultTimeoutMs,
                       "the saved entry shown as compressed");
    EXPECT_EQ(saved.entries.at("readme.txt"), "hello");
}

// Checks where the bytes lie in the file, not just what the entries hold, so a change in how Save
// lays out the archive can fail here while the contents are right.
TEST_F(EditTest, SavingOverTheArchiveLeavesTheEntriesThatStayWhereTheyAre)
{
    const std::string archive = WriteArchive(SampleArchive());
    const std::string before = *ReadWholeFile(archive);
    // 23 bytes where the sample's game.ini has 15, so the new contents cannot fit in the old
    // entry's place.
    const std::string longer = "[game]\nlevel=7\nlives=3\n";
    const std::string replacement = WriteFile("in\\game.ini", longer);
    LaunchOn(archive);
    ReplaceByDropAndSave(replacement, "data\\ini");

    // Written anew, the entry after the replaced one would move up; edited, it stays, and the
    // longer bytes go after the end of the old file.
    const std::string after = *ReadWholeFile(archive);
    EXPECT_EQ(after.find("hello"), before.find("hello"));
    EXPECT_EQ(after.find(std::string(500, 'B')), before.find(std::string(500, 'B')));
    // Everything past the old length must be the 23 new bytes and nothing else, so padding or a
    // second copy of another entry would fail.
    EXPECT_EQ(after.substr(before.size()), longer);
    const ArchiveOnDisk saved = ReadArchiveOnDisk(archive);
    EXPECT_EQ(saved.entries.at("data\\ini\\game.ini"), longer);
    EXPECT_EQ(saved.entries.at("readme.txt"), "hello");
    // The folder "in" holds the replacement file this test wrote.
    EXPECT_THAT(FilesIn(Dir()), ElementsAre("in", "test.big")) << "no journal or copy left beside it";
}

TEST_F(EditTest, ReplacingOneOfTwoEntriesOfANameKeepsTheOther)
{
    // Archives from elsewhere may hold a name twice; only the one replaced here changes.
    ArchiveBuilder twice;
    twice.Add("a.txt", "first").Add("a.txt", "second").Add("b.txt", "bee");
    const std::string archive = WriteArchive(twice);
    const std::string replacement = WriteFile("in\\a.txt", "newer");
    LaunchOn(archive);
    // The empty folder name is the root of the tree, where a.txt lies.
    ReplaceByDropAndSave(replacement, "");
    EXPECT_THAT(ReadArchiveOnDisk(archive).order, ElementsAre("a.txt", "a.txt", "b.txt"));
    // The entries read back are keyed by name and cannot show both a.txt, so the raw bytes are
    // searched. "newer" must be there, "second" must have stayed, and "first" must be gone from
    // the whole file.
    const std::string after = *ReadWholeFile(archive);
    EXPECT_NE(after.find("newer"), std::string::npos);
    EXPECT_NE(after.find("second"), std::string::npos);
    EXPECT_EQ(after.find("first"), std::string::npos);
}

// An entry is deleted but not saved before Save As, so the copy must have the edit while the
// original still has the entry.
TEST_F(EditTest, SaveAsWritesTheOtherSignatureAndLeavesTheOriginal)
{
    const std::string archive = WriteArchive(SampleArchive());
    const std::string copy = PathIn("copy.big");
    desktop::EditorProgram& app = LaunchOn(archive);
    app.SelectNames({"readme.txt"});
    app.PressKey(IDC_ENTRIES, VK_DELETE);

    app.CommandWithoutWaiting(ID_FILE_SAVE_AS);
    HWND dialog = desktop::WaitForFileOpenDialog(app.ProcessId());
    HWND types = desktop::ControlOf(dialog, 1136);  // the "Save as type" box
    // Index 1 is the second type in the box. Setting it by message makes a combo box send no
    // notification of its own, so the loop below tells the dialog, which would otherwise go on
    // with the first type.
    desktop::Send(types, CB_SETCURSEL, 1, 0);
    for (WORD notification : {CBN_SELCHANGE, CBN_SELENDOK})
        desktop::Send(dialog, WM_COMMAND, MAKEWPARAM(1136, notification), reinterpret_cast<LPARAM>(types));
    desktop::ChooseFileInDialog(dialog, copy);
    app.WaitIdle();

    // The editor now works on the copy: title and status bar name the new file and its signature.
    EXPECT_EQ(app.Title(), "copy.big - Tarnquil Editor");
    EXPECT_EQ(app.StatusPart(2), "BIG4");
    EXPECT_EQ(ReadWholeFile(archive), SampleArchive().String());
    const ArchiveOnDisk saved = ReadArchiveOnDisk(copy);
    EXPECT_EQ(saved.signature, "BIG4");
    EXPECT_THAT(saved.order, ElementsAre("data\\art\\a.tga", "data\\art\\b.tga", "data\\ini\\game.ini"));
    EXPECT_EQ(saved.entries.at("data\\art\\a.tga"), std::string(1000, 'A'));
}

// A small file dropped on an archive whose first entry lies right after the index: the longer
// index moves that entry, and the new bytes may go where it was only once it is copied. Read
// back by the tests' own reader, every entry holds what the test wrote.
// Add Files asks below which folder of the archive the files go, offering the tree's folder;
// Cancel there adds nothing.
TEST_F(EditTest, AddFilesAsksBelowWhichFolderTheFilesGo)
{
    const std::string archive = WriteArchive(SampleArchive());
    const std::string file = WriteFile("in\\GameData.ini", "[patch]\r\nlevel=2\r\n");
    desktop::EditorProgram& app = LaunchOn(archive);
    app.SelectFolder("data\\ini");

    // Runs the command up to the folder question and returns that dialog still open; the caller
    // must answer it. The command is posted because the dialogs run inside it.
    const auto addFile = [&]() {
        app.CommandWithoutWaiting(ID_EDIT_ADD_FILES);
        desktop::ChooseFileInDialog(desktop::WaitForFileOpenDialog(app.ProcessId()), file);
        return app.WaitForDialogWith(IDC_ADD_INTO_FOLDER);
    };
    HWND ask = addFile();
    EXPECT_EQ(desktop::GetText(desktop::ControlOf(ask, IDC_ADD_INTO_FOLDER)), "data\\ini");
    app.Answer(ask, IDCANCEL);
    // The file had been chosen already, so Cancel at the second step has to drop that choice too.
    EXPECT_EQ(app.Title(), "test.big - Tarnquil Editor") << "nothing added";

    ask = addFile();
    // Slashes of the other kind, one in front and one behind, and a folder the archive lacks: the
    // entry must still be named data\ini\patch\GameData.ini.
    desktop::SetText(desktop::ControlOf(ask, IDC_ADD_INTO_FOLDER), "/data/ini/patch/");
    app.Answer(ask, IDOK);
    EXPECT_THAT(AnswerBox().text, HasSubstr("Added 1 entry"));
    Save();
    const ArchiveOnDisk saved = ReadArchiveOnDisk(archive);
    ASSERT_EQ(saved.entries.count("data\\ini\\patch\\GameData.ini"), 1u);
    EXPECT_EQ(saved.entries.at("data\\ini\\patch\\GameData.ini"), "[patch]\r\nlevel=2\r\n");
    // Four sample entries and one added; a file left over from the cancelled round would make six.
    EXPECT_EQ(saved.entries.size(), 5u);
}

TEST_F(EditTest, ADroppedFileNeverLandsInAnEntryTheLongerIndexMoves)
{
    // Contents in which misplaced bytes show. The first repeats its values after 256 bytes; in the
    // second, i / 256 shifts the pattern by one every 256 bytes: byte 0 is 0 and byte 256 is 1793,
    // stored as 1. A piece copied from 256 bytes too early would therefore differ.
    std::string first, second;
    for (int i = 0; i < 300; ++i)
        first.push_back(static_cast<char>(i));
    for (int i = 0; i < 100000; ++i)
        second.push_back(static_cast<char>(i * 7 + i / 256));
    ArchiveBuilder builder;
    builder.Add("c.bin", first).Add("d.bin", second);
    const std::string archive = WriteArchive(builder);
    const std::string dropped = WriteFile("in\\new.txt", "HELLO_WORLD");
    desktop::EditorProgram& app = LaunchOn(archive);
    app.DropOnList({dropped});
    EXPECT_THAT(AnswerBox().text, HasSubstr("Added 1 entry, replaced 0."));
    Save();
    EXPECT_EQ(app.Title(), "test.big - Tarnquil Editor");

    const ArchiveModel wanted{{"c.bin", {first, true}}, {"d.bin", {second, true}}, {"new.txt", {"HELLO_WORLD", true}}};
    std::string failure;
    // Reads the whole image against the wanted names and bytes; the reason for a mismatch comes
    // back in `failure` and is printed with it.
    EXPECT_TRUE(ImageHoldsModel(*ReadWholeFile(archive), wanted, failure)) << failure;
    EXPECT_THAT(FilesIn(Dir()), ElementsAre("in", "test.big")) << "no journal or copy left beside it";
}

TEST_F(EditTest, NewArchiveTakesDroppedFilesAndIsSavedWhereChosen)
{
    const std::string file = WriteFile("in\\one.txt", "one");
    const std::string target = PathIn("made.big");
    desktop::EditorProgram& app = Launch();
    app.Command(ID_FILE_NEW);
    EXPECT_EQ(app.Title(), "Untitled - Tarnquil Editor");
    app.DropOnList({file});
    EXPECT_THAT(AnswerBox().text, HasSubstr("Added 1 entry, replaced 0."));
    // The new archive has no file yet, so Save asks where to put it. The command is posted, or the
    // test would wait for a dialog that waits for the test.
    app.CommandWithoutWaiting(ID_FILE_SAVE);
    desktop::ChooseFileInDialog(desktop::WaitForFileOpenDialog(app.ProcessId()), target);
    app.WaitIdle();
    const ArchiveOnDisk saved = ReadArchiveOnDisk(target);
    EXPECT_EQ(saved.signature, "BIGF");
    // The entry is named by the file name alone; the folder "in" it came from is not kept.
    EXPECT_THAT(saved.entries, UnorderedElementsAre(Pair("one.txt", "one")));
}

// Ctrl+S with nothing to write leaves the file alone: the test dates it back a year first,
// so a rewrite within the same second shows as well.
TEST_F(EditTest, CtrlSWithNothingChangedWritesNothing)
{
    struct Case {
        const char* what;
        // Chooses whether the round makes an edit and takes it back, and also the archive's name,
        // a.big or b.big, so that the rounds do not share a file.
        bool renameAndUndo;
    };
    for (const Case& step : {Case{"just opened", false}, Case{"renamed, then undone", true}}) {
        SCOPED_TRACE(step.what);
        const std::string archive = WriteArchive(SampleArchive(), std::string(step.renameAndUndo ? "b" : "a") + ".big");
        const FILETIME dated{0x12345600u, 0x01d00000u};  // early 2015
        {
            // The right to write attributes is enough to set the time. The handle shares nothing,
            // so it is closed at the end of this block, before the editor opens the file.
            HANDLE file = CreateFileA(archive.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
            ASSERT_NE(file, INVALID_HANDLE_VALUE);
            // Only the time of the last write is set; the two null times stay as they are.
            ASSERT_TRUE(SetFileTime(file, nullptr, nullptr, &dated));
            CloseHandle(file);
        }
        desktop::EditorProgram& app = LaunchOn(archive);
        app.SelectNames({"readme.txt"});
        if (step.renameAndUndo) {
            app.RenameFocused("notes.txt");
            app.TypeKeys({VK_CONTROL, 'Z'});
            // Asserted before the save: if the undo had not worked there would be a change to
            // write, and the checks below would fail for another reason.
            ASSERT_EQ(ChangeOf("readme.txt"), "");
        }
        app.TypeKeys({VK_CONTROL, 'S'});
        app.WaitIdle();
        // Compared inside EXPECT_TRUE so that a failure does not print the whole archive.
        EXPECT_TRUE(ReadWholeFile(archive) == SampleArchive().String()) << "the bytes the test wrote";
        WIN32_FILE_ATTRIBUTE_DATA data{};
        ASSERT_TRUE(GetFileAttributesExA(archive.c_str(), GetFileExInfoStandard, &data));
        EXPECT_EQ(data.ftLastWriteTime.dwLowDateTime, dated.dwLowDateTime);
        EXPECT_EQ(data.ftLastWriteTime.dwHighDateTime, dated.dwHighDateTime);
        EXPECT_FALSE(app.IsCommandEnabled(ID_FILE_SAVE)) << "nothing to save";
        // Ends this round's editor before the next round launches one.
        CloseExpectingCleanExit();
    }
}

// The history goes on past Save: what was undone before it can be redone after, and an undo
// past it makes the archive differ from the saved file again, as Save then writes.
TEST_F(EditTest, UndoAndRedoGoOnAcrossSaves)
{
    const std::string archive = WriteArchive(SampleArchive());
    desktop::EditorProgram& app = LaunchOn(archive);
    app.SelectNames({"readme.txt"});
    app.RenameFocused("notes.txt");
    app.TypeKeys({VK_CONTROL, 'Z'});
    // Nothing differs from the file at this point, so this save must not clear the undone rename
    // from the history.
    app.TypeKeys({VK_CONTROL, 'S'});
    app.WaitIdle();
    ASSERT_TRUE(app.IsCommandEnabled(ID_EDIT_REDO));
    app.TypeKeys({VK_CONTROL, 'Y'});
    EXPECT_EQ(ChangeOf("notes.txt"), "Renamed");

    // A delete, undone; the save writes the rename, and the delete is still there to redo.
    app.SelectNames({"data\\art\\b.tga"});
    app.PressKey(IDC_ENTRIES, VK_DELETE);
    app.TypeKeys({VK_CONTROL, 'Z'});
    app.TypeKeys({VK_CONTROL, 'S'});
    app.WaitIdle();
    EXPECT_EQ(app.Title(), "test.big - Tarnquil Editor");
    EXPECT_THAT(ReadArchiveOnDisk(archive).order,
                ElementsAre("data\\art\\a.tga", "data\\art\\b.tga", "data\\ini\\game.ini", "notes.txt"));
    // The history now has the rename behind the saved point and the undone delete ahead of it, so
    // both commands must be enabled.
    EXPECT_TRUE(app.IsCommandEnabled(ID_EDIT_UNDO));
    ASSERT_TRUE(app.IsCommandEnabled(ID_EDIT_REDO));
    app.TypeKeys({VK_CONTROL, 'Y'});
    EXPECT_THAT(app.Names(), ElementsAre("data\\art\\a.tga", "data\\ini\\game.ini", "notes.txt"));
    EXPECT_EQ(app.Title(), "test.big* - Tarnquil Editor");

    // Back past the save: the rename undone differs from the file, which has it.
    app.TypeKeys({VK_CONTROL, 'Z'});
    EXPECT_EQ(app.Title(), "test.big - Tarnquil Editor") << "at the saved file again";
    app.TypeKeys({VK_CONTROL, 'Z'});
    // The file now has notes.txt, so going back to the first name is itself a change against the
    // file and is shown as a rename.
    EXPECT_EQ(ChangeOf("readme.txt"), "Renamed");
    EXPECT_EQ(app.Title(), "test.big* - Tarnquil Editor");
    // The rename was the first step made, so nothing is left to undo, although the archive differs
    // from the file.
    EXPECT_FALSE(app.IsCommandEnabled(ID_EDIT_UNDO));
    app.TypeKeys({VK_CONTROL, 'S'});
    app.WaitIdle();
    EXPECT_THAT(ReadArchiveOnDisk(archive).entries,
                UnorderedElementsAre(Pair("data\\art\\a.tga", std::string(1000, 'A')),
                                     Pair("data\\art\\b.tga", std::string(500, 'B')),
                                     Pair("data\\ini\\game.ini", "[game]\nlevel=1\n"), Pair("readme.txt", "hello")));
    CloseExpectingCleanExit();
}

}  // namespace
