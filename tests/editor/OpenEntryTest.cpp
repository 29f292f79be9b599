// Open and Open With: an entry written, decoded, to the window's private temporary folder and
// opened with the program registered for its extension (FileChanger.exe for ".tqtest" here,
// which appends a line and exits); the changed file offered back as a pending replace that
// undoes and saves like any other edit, followed through a rename, refused once the entry is
// gone; Open With asking for the program where the system has no window to choose one in; the
// folder emptied when the archive closes, removed when the program ends, and one a killed run
// left removed by the next; an entry that would run as a program opened only after Yes.

#include "EditorFixture.h"
#include "archive/RefPackDecoder.h"
#include "archive/RefPackEncoder.h"
#include "archive/RefPackFormat.h"
#include "editor/Resource.h"

#include <gmock/gmock.h>

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

namespace {

constexpr const char* kChangedLine = "changed by its program\n";
constexpr const char* kProgId = "Tarnquil.TestFile";

std::string PackedText()
{
    std::string text;
    for (int i = 0; i < 40; ++i)
        text += "line " + std::to_string(i % 4) + " of the notes\n";
    return text;
}

// Stored bytes as their entry holds them: a RefPack stream decoded.
std::string Unpacked(const std::string& stored)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(stored.data());
    RefPackHeader header;
    if (!ReadRefPackHeader(bytes, stored.size(), header))
        return stored;
    std::vector<uint8_t> output;
    DecodeRefPack(bytes, stored.size(), output);
    return std::string(output.begin(), output.end());
}

std::string ProgramBesideThisOne(const std::string& name)
{
    char path[MAX_PATH] = "";
    GetModuleFileNameA(nullptr, path, sizeof path);
    std::string folder = path;
    return folder.substr(0, folder.find_last_of('\\') + 1) + name;
}

void SetDefaultValue(const std::string& key, const std::string& value)
{
    HKEY opened = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &opened, nullptr),
              ERROR_SUCCESS)
        << key;
    RegSetValueExA(opened, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>(value.size() + 1));
    RegCloseKey(opened);
}

class OpenEntryTest : public EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        // The editor, started from here, takes this as its temporary folder.
        m_temp = PathIn("temp");
        MakeFolders(m_temp);
        for (const char* name : {"TMP", "TEMP"}) {
            char previous[MAX_PATH] = "";
            GetEnvironmentVariableA(name, previous, sizeof previous);
            m_previousTemp.push_back(previous);
            SetEnvironmentVariableA(name, m_temp.c_str());
        }
        SetDefaultValue(".tqtest", kProgId);
        SetDefaultValue(std::string(kProgId) + "\\shell\\open\\command",
                        "\"" + ProgramBesideThisOne("FileChanger.exe") + "\" \"%1\"");
    }
    void TearDown() override
    {
        EditorTest::TearDown();
        RegDeleteTreeA(HKEY_CLASSES_ROOT, ".tqtest");
        RegDeleteTreeA(HKEY_CLASSES_ROOT, kProgId);
        SetEnvironmentVariableA("TMP", m_previousTemp[0].c_str());
        SetEnvironmentVariableA("TEMP", m_previousTemp[1].c_str());
    }

    std::string RunsFolder() const { return m_temp + "\\Tarnquil Editor"; }
    // The one run folder of the editor under test.
    std::string RunFolder() const
    {
        const std::vector<std::string> runs = FilesIn(RunsFolder());
        if (runs.size() != 1)
            throw std::runtime_error("expected one run folder, found " + std::to_string(runs.size()));
        return RunsFolder() + "\\" + runs[0];
    }
    int RowOf(const std::string& name)
    {
        const std::vector<std::string> names = App().Names();
        for (size_t row = 0; row < names.size(); ++row)
            if (names[row] == name)
                return static_cast<int>(row);
        throw std::runtime_error("no row " + name);
    }
    std::string ChangeOf(const std::string& name) { return App().List().Text(RowOf(name), 5); }
    // The files the editor has written out to be opened, by name, in any run's folder.
    std::vector<std::string> WrittenOut() const
    {
        std::vector<std::string> names;
        if (!FolderExists(RunsFolder()))
            return names;
        for (const std::string& run : FilesIn(RunsFolder()))
            for (const std::string& opened : FilesIn(RunsFolder() + "\\" + run))
                if (FolderExists(RunsFolder() + "\\" + run + "\\" + opened))
                    for (const std::string& file : FilesIn(RunsFolder() + "\\" + run + "\\" + opened))
                        names.push_back(file);
        return names;
    }
    // The editor's question about a file changed in its program, answered with `button`.
    std::string AnswerTakeBack(int button)
    {
        return AnswerBoxWith(button, 20000).text;
    }

    // Two entries of one file name in different folders, one of them compressed.
    std::string ArchiveWithNotes()
    {
        const std::string text = PackedText();
        const std::vector<uint8_t> stream = EncodeRefPack(reinterpret_cast<const uint8_t*>(text.data()), text.size());
        ArchiveBuilder archive = SampleArchive();
        archive.Add("data\\notes.tqtest", std::string(stream.begin(), stream.end())).Add("other\\notes.tqtest", "second\n");
        return WriteArchive(archive);
    }

private:
    std::string m_temp;
    std::vector<std::string> m_previousTemp;
};

TEST_F(OpenEntryTest, ItsProgramsChangeComesBackAsAPendingReplaceThatUndoesAndSaves)
{
    const std::string archive = ArchiveWithNotes();
    // What a killed run left: its lock file no longer held by anyone.
    WriteFile("temp\\Tarnquil Editor\\run-1-1\\run.lock", "");
    WriteFile("temp\\Tarnquil Editor\\run-1-1\\1\\left.txt", "left");
    desktop::EditorProgram& app = LaunchOn(archive);

    app.SelectNames({"data\\notes.tqtest"});
    app.PressKey(IDC_ENTRIES, VK_RETURN);
    EXPECT_THAT(AnswerTakeBack(IDYES), HasSubstr("\"data\\notes.tqtest\" was changed in its program"));
    EXPECT_EQ(ChangeOf("data\\notes.tqtest"), "Replaced");
    const std::string run = RunFolder();
    EXPECT_THAT(run, HasSubstr("\\run-")) << "the abandoned folder is gone, this run's is there";
    EXPECT_EQ(ReadWholeFile(run + "\\1\\notes.tqtest"), PackedText() + kChangedLine) << "written decoded";

    // The other one of the same file name, by a double click: a file of its own.
    app.DoubleClickRow(RowOf("other\\notes.tqtest"));
    EXPECT_THAT(AnswerTakeBack(IDYES), HasSubstr("\"other\\notes.tqtest\" was changed"));
    EXPECT_EQ(ReadWholeFile(run + "\\3\\notes.tqtest"), std::string("second\n") + kChangedLine);
    EXPECT_EQ(ChangeOf("other\\notes.tqtest"), "Replaced");

    app.Command(ID_EDIT_UNDO);
    EXPECT_EQ(ChangeOf("other\\notes.tqtest"), "");
    EXPECT_EQ(ChangeOf("data\\notes.tqtest"), "Replaced");
    app.Command(ID_EDIT_REDO);
    EXPECT_EQ(ChangeOf("other\\notes.tqtest"), "Replaced");

    app.Command(ID_FILE_SAVE);
    app.WaitIdle();
    const ArchiveOnDisk saved = ReadArchiveOnDisk(archive);
    EXPECT_EQ(Unpacked(saved.entries.at("data\\notes.tqtest")), PackedText() + kChangedLine);
    EXPECT_EQ(saved.entries.at("other\\notes.tqtest"), std::string("second\n") + kChangedLine);
    EXPECT_EQ(saved.entries.at("readme.txt"), "hello");

    // Closing the archive removes what was written for it; ending the program, the folder.
    app.Command(ID_FILE_NEW);
    EXPECT_THAT(FilesIn(run), ElementsAre("run.lock"));
    CloseExpectingCleanExit();
    EXPECT_THAT(FilesIn(RunsFolder()), IsEmpty());
}

TEST_F(OpenEntryTest, AChangeNotTakenLeavesTheEntryFollowsARenameAndIsRefusedOnceTheEntryIsDeleted)
{
    // The program waits for this before it changes the file.
    struct EventCloser {
        void operator()(HANDLE event) const { CloseHandle(event); }
    };
    const std::unique_ptr<void, EventCloser> wait(CreateEventA(nullptr, TRUE, TRUE, "TarnquilFileChangerWait"));
    ASSERT_NE(wait.get(), nullptr);
    desktop::EditorProgram& app = LaunchOn(ArchiveWithNotes());

    // Not taken back: the entry stays, and opening it again writes it again.
    app.SelectNames({"data\\notes.tqtest"});
    app.Command(ID_EDIT_OPEN_ENTRY);
    EXPECT_THAT(AnswerTakeBack(IDNO), HasSubstr("\"data\\notes.tqtest\" was changed"));
    EXPECT_EQ(ChangeOf("data\\notes.tqtest"), "");
    app.Command(ID_EDIT_OPEN_ENTRY);
    AnswerTakeBack(IDNO);
    EXPECT_EQ(ReadWholeFile(RunFolder() + "\\2\\notes.tqtest"), PackedText() + kChangedLine);

    ResetEvent(wait.get());
    app.Command(ID_EDIT_OPEN_ENTRY);
    app.RenameFocused("data\\renamed.tqtest");
    SetEvent(wait.get());
    EXPECT_THAT(AnswerTakeBack(IDYES), HasSubstr("\"data\\renamed.tqtest\" was changed"));
    EXPECT_EQ(ChangeOf("data\\renamed.tqtest"), "Replaced");

    ResetEvent(wait.get());
    app.SelectNames({"other\\notes.tqtest"});
    app.Command(ID_EDIT_OPEN_ENTRY);
    app.Command(ID_EDIT_DELETE);
    SetEvent(wait.get());
    const std::string told = AnswerTakeBack(IDOK);
    EXPECT_THAT(told, HasSubstr("no longer in the archive"));
    EXPECT_THAT(told, HasSubstr(RunFolder() + "\\5\\notes.tqtest")) << "where the changed file stays";
    app.Command(ID_EDIT_UNDO);
    EXPECT_EQ(ChangeOf("other\\notes.tqtest"), "") << "the delete undone, the change was not taken";
    app.CommandWithoutWaiting(ID_FILE_NEW);
    app.Answer(app.WaitForDialogWith(IDC_DONT_SAVE), IDC_DONT_SAVE);
    CloseExpectingCleanExit();
}

// Wine's shell has neither the "openas" verb nor an Open With window: the editor asks for the
// program itself, as it does for a file of a kind no program is associated with.
TEST_F(OpenEntryTest, OpenWithTakesTheProgramChosenWhereTheSystemOffersNoChoice)
{
    ArchiveBuilder archive = SampleArchive();
    archive.Add("data\\plain.unknownext", "plain\n");
    desktop::EditorProgram& app = LaunchOn(WriteArchive(archive));
    app.SelectNames({"data\\plain.unknownext"});
    app.CommandWithoutWaiting(ID_EDIT_OPEN_WITH);
    HWND chooser = desktop::WaitForFileOpenDialog(app.ProcessId());
    EXPECT_EQ(desktop::GetText(chooser), "Open plain.unknownext with");
    desktop::ChooseFileInDialog(chooser, ProgramBesideThisOne("FileChanger.exe"));
    EXPECT_THAT(AnswerTakeBack(IDYES), HasSubstr("\"data\\plain.unknownext\" was changed"));
    EXPECT_EQ(ReadWholeFile(RunFolder() + "\\1\\plain.unknownext"), std::string("plain\n") + kChangedLine);
    EXPECT_EQ(ChangeOf("data\\plain.unknownext"), "Replaced");
    app.CommandWithoutWaiting(ID_FILE_NEW);
    app.Answer(app.WaitForDialogWith(IDC_DONT_SAVE), IDC_DONT_SAVE);
    CloseExpectingCleanExit();
}

// Opened, a program would run: the editor asks first, naming the entry, with No the default.
// No shows its bytes in the pane, Escape does nothing, and neither writes anything out; only
// Yes opens it as any other entry. Enter, a double click and Edit > Open alike; a name of a
// program kind whatever its letters or the extensions before its last.
TEST_F(OpenEntryTest, AnEntryThatWouldRunAsAProgramIsOpenedOnlyAfterYes)
{
    const std::string changer = *ReadWholeFile(ProgramBesideThisOne("FileChanger.exe"));
    ArchiveBuilder archive = SampleArchive();
    archive.Add("tools\\Setup.EXE", changer).Add("docs\\readme.txt.exe", "MZ").Add("run.bat", "@exit\r\n");
    desktop::EditorProgram& app = LaunchOn(WriteArchive(archive));
    enum How { Enter, DoubleClick, OpenCommand };
    const struct {
        const char* name;
        How how;
        int answer;
    } cases[] = {{"docs\\readme.txt.exe", Enter, IDCANCEL},     {"run.bat", DoubleClick, IDNO},
                 {"docs\\readme.txt.exe", OpenCommand, IDNO}, {"tools\\Setup.EXE", Enter, IDYES}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " opened by way " + std::to_string(c.how) + ", answered " +
                     std::to_string(c.answer));
        app.SelectNames({c.name});
        if (c.how == Enter)
            desktop::PressKey(app.Item(IDC_ENTRIES), VK_RETURN);
        else if (c.how == DoubleClick)
            app.DoubleClickRow(RowOf(c.name));
        else
            app.CommandWithoutWaiting(ID_EDIT_OPEN_ENTRY);
        const std::optional<SeenMessageBox> box = WaitForMessageBox(app.ProcessId(), desktop::kDefaultTimeoutMs);
        ASSERT_TRUE(box.has_value()) << "no question";
        EXPECT_THAT(box->text, HasSubstr("\"" + std::string(c.name) + "\" is a program"));
        EXPECT_THAT(box->text, HasSubstr("would run it"));
        HWND no = desktop::ControlOf(box->window, IDNO);
        EXPECT_EQ(GetWindowLongA(no, GWL_STYLE) & BS_TYPEMASK, BS_DEFPUSHBUTTON) << "No is the default button";
        EXPECT_EQ(desktop::FocusOf(box->window), no) << "so Enter answers No";
        if (c.answer == IDCANCEL)
            desktop::PressKey(box->window, VK_ESCAPE);
        else
            desktop::PostClick(desktop::ControlOf(box->window, c.answer));
        desktop::WaitForWindowGone(box->window, desktop::kDefaultTimeoutMs, "the question");
        app.Sync();
        if (c.answer == IDNO)
            app.WaitForPreviewOf(c.name);  // the pane shows it
        if (c.answer != IDYES) {
            EXPECT_THAT(WrittenOut(), IsEmpty()) << "nothing written, so nothing run";
        }
    }
    desktop::WaitUntil([&] { return !WrittenOut().empty(); }, desktop::kDefaultTimeoutMs, "the program written out");
    EXPECT_THAT(WrittenOut(), ElementsAre("Setup.EXE")) << "Yes goes on as for any entry";
    CloseExpectingCleanExit();
}

}  // namespace
