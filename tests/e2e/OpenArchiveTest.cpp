// Open Archive as a user meets it: every outcome the window can show, whether the archive
// file is held afterwards, and opening again while an archive is open.
#include "E2eFixture.h"

#include <functional>

using namespace tarnquil_ui;

namespace {

// An archive whose index does not fit in the file (or whose signature is wrong) is refused
// with "Bad Format"; a file that cannot be opened or mapped with "Can't open file.".
struct RefusedFile {
    // Becomes the last part of the generated test's name, so it must be unique within the table
    // and hold only letters, digits and underscores.
    const char* name;
    std::function<std::string(const std::string& folder)> make;  // returns the path to open
    const char* status;
};

// The file name is fixed, so a second call for the same folder would overwrite the first file;
// each table row writes just one.
std::string Write(const std::string& folder, const std::string& bytes)
{
    const std::string path = folder + "\\archive.hog";
    WriteWholeFile(path, bytes);
    return path;
}

// For the table's lambdas, which are given a folder. The test bodies pass the archive first and so
// reach the WriteArchive that comes with E2eFixture.h.
std::string WriteArchive(const std::string& folder, const ArchiveBuilder& archive)
{
    return Write(folder, archive.String());
}

// Builds a fresh archive on each call, so a table row can spoil its own copy and a test can call
// it again to get the rows it expects.
ArchiveBuilder TwoEntries()
{
    ArchiveBuilder archive;
    archive.Add("a.txt", "abc").Add("b.txt", "defg");
    return archive;
}

// The rows run from paths that give no usable file, through wrong signatures and files shorter
// than the 16-byte header, to indexes that run past the end. With Count(3), the seven data bytes
// after the two records cannot hold a third record's offset and size, which take eight.
// TruncateTo(16 + 6) keeps the header, one four-byte offset and two of the four size bytes.
const RefusedFile kRefusedFiles[] = {
    {"EmptyPath", [](const std::string&) { return std::string(); }, "Can't open file."},
    {"MissingFile", [](const std::string& folder) { return folder + "\\missing.hog"; }, "Can't open file."},
    {"Folder", [](const std::string& folder) { return folder; }, "Can't open file."},
    {"WrongFirstByte", [](const std::string& f) { return WriteArchive(f, TwoEntries().Signature("CIGF")); }, "Bad Format"},
    {"WrongLastSignatureByte", [](const std::string& f) { return WriteArchive(f, TwoEntries().Signature("BIGG")); }, "Bad Format"},
    {"LowerCaseSignature", [](const std::string& f) { return WriteArchive(f, TwoEntries().Signature("bigf")); }, "Bad Format"},
    {"OneByte", [](const std::string& f) { return Write(f, "B"); }, "Bad Format"},
    {"ThreeBytes", [](const std::string& f) { return Write(f, "BIG"); }, "Bad Format"},
    {"TextFile", [](const std::string& f) { return Write(f, "just some text\r\n"); }, "Bad Format"},
    {"SignatureOnly", [](const std::string& f) { return Write(f, "BIGF"); }, "Bad Format"},
    {"HeaderCutAt15Bytes", [](const std::string& f) { return WriteArchive(f, ArchiveBuilder().TruncateTo(15)); }, "Bad Format"},
    {"CountBeyondRecords", [](const std::string& f) { return WriteArchive(f, TwoEntries().Count(3)); }, "Bad Format"},
    {"CountNegative", [](const std::string& f) { return WriteArchive(f, TwoEntries().Count(0x80000000u)); }, "Bad Format"},
    {"CountAllOnes", [](const std::string& f) { return WriteArchive(f, TwoEntries().Count(0xFFFFFFFFu)); }, "Bad Format"},
    {"RecordCutInSize", [](const std::string& f) { return WriteArchive(f, TwoEntries().TruncateTo(16 + 6)); }, "Bad Format"},
    {"NameWithoutTerminator", [](const std::string& f) {
         ArchiveBuilder archive;
         archive.Add("a.txt", "");  // no data: the file ends inside the name
         // Three bytes of the name remain, "a.t", so a search for its closing zero reaches the end
         // of the file without finding one.
         return WriteArchive(f, archive.TruncateTo(archive.NameOffset(0) + 3));
     }, "Bad Format"},
};

class RefusedFileTest : public TarnquilTest, public ::testing::WithParamInterface<RefusedFile> {};

}  // namespace

TEST_P(RefusedFileTest, ShowsTheFailureWithNothingListedAndTheFileNotHeld)
{
    const std::string path = GetParam().make(Dir());
    Launch();
    App().OpenArchive(path);
    EXPECT_EQ(App().Status(), GetParam().status);
    EXPECT_EQ(App().List().Count(), 0);
    ExpectArchiveButtons(false);
    EXPECT_EQ(App().ArchivePath(), path);
    // The empty path and the missing file leave nothing that could be held, so the check is
    // skipped for them.
    if (FileExists(path)) {
        EXPECT_TRUE(CanWriteAndDelete(path)) << "the refused file is still held";
    }
}

INSTANTIATE_TEST_SUITE_P(Outcomes, RefusedFileTest, ::testing::ValuesIn(kRefusedFiles),
                         [](const auto& info) { return std::string(info.param.name); });

class OpenArchiveTest : public TarnquilTest {};

TEST_F(OpenArchiveTest, ZeroByteFileShowsTheMappingMessageThenCantOpenFile)
{
    const std::string path = PathIn("empty.hog");
    WriteWholeFile(path, "");
    Launch();
    App().SetArchivePath(path);
    // The program is still busy with its message box when this returns, so the status may be read
    // only after the box is answered and Sync has run.
    App().PressWithoutWaiting(kOpenArchive);

    const SeenMessageBox box = AnswerOneMessageBox(App().ProcessId());
    ExpectCannotMapFileBox(box, "Tarnquil", App().MainWindow());

    App().Sync();
    EXPECT_EQ(App().Status(), "Can't open file.");
    EXPECT_EQ(App().List().Count(), 0);
    ExpectArchiveButtons(false);
    EXPECT_TRUE(CanWriteAndDelete(path));
}

// A sparse file costs no disk space; its size lookup gives a high half of 1.
TEST_F(OpenArchiveTest, FileOf4GiBOrMoreCannotBeOpened)
{
    const std::string path = PathIn("huge.hog");
    {
        // The inner block closes this handle before the program starts. It shares nothing, so if
        // it were still open the program would be refused for that reason and the test would pass
        // without the size mattering.
        desktop::ScopedHandle file(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        ASSERT_TRUE(file.IsValid());
        // A valid one-entry archive stands at the front, which leaves the size as the only reason
        // to refuse the file.
        const std::string header = ArchiveBuilder().Add("a", "1").String();
        DWORD written = 0;
        ASSERT_TRUE(WriteFile(file.Get(), header.data(), static_cast<DWORD>(header.size()), &written, nullptr));
        LARGE_INTEGER end;
        // The low half of this size is 10. Code that looked at the low half alone would see a
        // ten-byte file, too short for the header, and the status would be "Bad Format" instead of
        // the text expected below.
        end.QuadPart = 0x100000000LL + 10;
        // SetEndOfFile puts the end at the current file pointer, so the pointer has to be moved
        // first.
        ASSERT_TRUE(SetFilePointerEx(file.Get(), end, nullptr, FILE_BEGIN));
        ASSERT_TRUE(SetEndOfFile(file.Get()));
    }
    Launch();
    App().SetArchivePath(path);
    App().PressWithoutWaiting(kOpenArchive);
    // Whether the refusal also shows the mapped view's message is the program's choice.
    AnswerMessageBox(App().ProcessId(), 1000);
    App().Sync();
    EXPECT_EQ(App().Status(), "Can't open file.");
    EXPECT_EQ(App().List().Count(), 0);
    ExpectArchiveButtons(false);
    EXPECT_TRUE(CanWriteAndDelete(path));
}

TEST_F(OpenArchiveTest, FileHeldOpenForWritingElsewhereCannotBeOpened)
{
    const std::string path = WriteArchive(TwoEntries());
    // This handle shares reading and writing, so it does not itself keep readers out. The open
    // fails because the program does not share writing, and Windows checks that against handles
    // that already exist.
    desktop::ScopedHandle writer(CreateFileA(path.c_str(), GENERIC_WRITE,
                                             FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                             OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(writer.IsValid());
    Launch();
    App().OpenArchive(path);
    EXPECT_EQ(App().Status(), "Can't open file.");
    EXPECT_EQ(App().List().Count(), 0);
    ExpectArchiveButtons(false);

    // The same running program now opens the same path, which shows that the writer was the only
    // obstacle and that the failed attempt left nothing behind to spoil the next.
    writer.Reset();
    OpenArchiveExpectingRows(path, 2);
}

namespace {

struct OpenedArchive {
    const char* name;
    std::function<ArchiveBuilder()> make;
};

// Each of these must open, however odd it looks: the index has to be whole, but names, gaps and
// the place of the data are no reason to refuse.
const OpenedArchive kOpenedArchives[] = {
    {"EmptyIndexOfExactly16Bytes", [] { return ArchiveBuilder(); }},
    {"TheWorkedExample", [] { return ArchiveBuilder().Add("a.txt", "abc"); }},
    {"HeaderWordsIgnored", [] {
         return ArchiveBuilder().HeaderWord4(0xFFFFFFFFu).HeaderWord12(0x12345678u).Add("x", "1");
     }},
    {"EmptyAndDuplicateNames", [] {
         // The sizes 1, 2 and 3 tell the two rows named same.txt apart, so merged or reordered
         // entries would show.
         return ArchiveBuilder().Add("same.txt", "1").Add("", "22").Add("same.txt", "333");
     }},
    {"NamesInTheAnsiCodePage", [] {
         // A hex escape takes in every hex digit that follows it. Here '.', 'p' and '.' come next,
         // so each escape stays one byte; a following letter from a to f would be swallowed.
         return ArchiveBuilder().Add("caf\xE9.txt", "x").Add("\xC4pfel\xDF.dat", "yy");
     }},
    {"NamesWithPathsAndSpaces", [] {
         // Opening only lists names, so a parent path and the device name NUL are ordinary rows
         // here.
         return ArchiveBuilder().Add("textures\\grass tile.tga", "g").Add("../up.txt", "u").Add("NUL", "n");
     }},
    {"LongName", [] { return ArchiveBuilder().Add(std::string(600, 'n') + ".txt", "long"); }},
    {"GapAndTrailingBytesIgnored", [] {
         return ArchiveBuilder().Add("a", "1").Add("b", "2").Gap("gap bytes").Trailing("BIGF trailing");
     }},
    {"SizesShownAsSignedDecimal", [] {
         // Data beyond the file is accepted when opening; "%d" shows sizes of 2^31 and more
         // as negative numbers.
         return ArchiveBuilder().Add("big", "").Size(0, 123456789u).Add("huge", "").Size(1, 0x80000000u)
             .Add("max", "").Size(2, 0xFFFFFFFFu);
     }},
    {"ThousandEntries", [] {
         ArchiveBuilder archive;
         // The sizes cycle from 0 to 6, so neighbours differ and every seventh entry is empty;
         // entry999.bin has 5 bytes.
         for (int i = 0; i < 1000; ++i)
             archive.Add("entry" + std::to_string(i) + ".bin", std::string(static_cast<size_t>(i % 7), 'd'));
         return archive;
     }},
};

class OpenedArchiveTest : public TarnquilTest, public ::testing::WithParamInterface<OpenedArchive> {};

}  // namespace

TEST_P(OpenedArchiveTest, ListsOneRowPerEntryInIndexOrderAndEnablesTheButtons)
{
    // The same builder gives the file, the count and the expected rows, so a table row needs no
    // expectation of its own.
    const ArchiveBuilder archive = GetParam().make();
    const std::string path = WriteArchive(archive);
    Launch();
    App().OpenArchive(path);
    EXPECT_EQ(App().Status(), "Files: " + std::to_string(archive.EntryCount()));
    // Sizes are compared as displayed text: 0x80000000 has to appear as -2147483648 and 0xFFFFFFFF
    // as -1.
    EXPECT_EQ(App().List().Rows(), RowsOf(archive));
    ExpectArchiveButtons(true);
    EXPECT_TRUE(App().IsItemEnabled(kOpenArchive));
}

INSTANTIATE_TEST_SUITE_P(Outcomes, OpenedArchiveTest, ::testing::ValuesIn(kOpenedArchives),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(OpenArchiveTest, OpenArchiveIsReadableButNotWritableByOthersUntilClosed)
{
    const std::string path = WriteArchive(TwoEntries());
    Launch();
    OpenArchiveExpectingRows(path, 2);

    // Both handles in this test share everything, so only the way the program holds the file
    // decides whether they open.
    desktop::ScopedHandle reader(CreateFileA(path.c_str(), GENERIC_READ,
                                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                             nullptr, OPEN_EXISTING, 0, nullptr));
    EXPECT_TRUE(reader.IsValid()) << "others may read an open archive";
    reader.Reset();
    desktop::ScopedHandle writer(CreateFileA(path.c_str(), GENERIC_WRITE,
                                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                             nullptr, OPEN_EXISTING, 0, nullptr));
    EXPECT_FALSE(writer.IsValid()) << "others may not write an open archive";
    EXPECT_FALSE(DeleteFileA(path.c_str()));

    App().Press(kCloseArchive);
    EXPECT_TRUE(CanWriteAndDelete(path));
}

TEST_F(OpenArchiveTest, OpeningTheSameArchiveAgainRebuildsTheRowsAndLosesTheSelection)
{
    const std::string path = WriteArchive(TwoEntries());
    Launch();
    OpenArchiveExpectingRows(path, 2);
    App().List().Select(1);
    // Without a selection to lose, the empty selection checked below would prove nothing.
    ASSERT_EQ(App().List().SelectedRows(), std::vector<int>{1});

    // The rows are the same before and after, so the lost selection is what shows that the list
    // was filled again.
    OpenArchiveExpectingRows(path, 2);
    EXPECT_EQ(App().List().Rows(), RowsOf(TwoEntries()));
    EXPECT_TRUE(App().List().SelectedRows().empty());
    ExpectArchiveButtons(true);
}

TEST_F(OpenArchiveTest, OpeningAnotherArchiveReplacesTheRowsAndReleasesTheFirst)
{
    const std::string first = WriteArchive(TwoEntries(), "first.hog");
    ArchiveBuilder secondArchive;
    secondArchive.Add("only.dat", "12345");
    const std::string second = WriteArchive(secondArchive, "second.hog");
    Launch();
    OpenArchiveExpectingRows(first, 2);

    OpenArchiveExpectingRows(second, 1);
    EXPECT_EQ(App().List().Rows(), RowsOf(secondArchive));
    // The second archive is still open at this point, so it is the switch itself that must have
    // released the first.
    EXPECT_TRUE(CanWriteAndDelete(first));
}

TEST_F(OpenArchiveTest, FailedSecondOpenLeavesTheFirstArchiveClosed)
{
    const std::string first = WriteArchive(TwoEntries(), "first.hog");
    const std::string broken = PathIn("broken.hog");
    // This file can be opened and mapped and fails only at the signature, so two files have to be
    // let go: the earlier archive and this one.
    WriteWholeFile(broken, "BIGX");
    Launch();
    OpenArchiveExpectingRows(first, 2);

    App().OpenArchive(broken);
    EXPECT_EQ(App().Status(), "Bad Format");
    EXPECT_EQ(App().List().Count(), 0);
    ExpectArchiveButtons(false);
    EXPECT_TRUE(CanWriteAndDelete(first));
    EXPECT_TRUE(CanWriteAndDelete(broken));
}

TEST_F(OpenArchiveTest, TypingThePathUpdatesItAtEveryChangeAndKeepsTheStatus)
{
    const std::string path = WriteArchive(TwoEntries());
    Launch();
    // A failed open puts a known text in the status first, so that a reset caused by typing would
    // be noticed.
    App().OpenArchive(PathIn("missing.hog"));
    ASSERT_EQ(App().Status(), "Can't open file.");

    // A change in either edit reads the form back; the status stays what was shown.
    App().SetOutputDir(PathIn("out"));
    // The extra letter names a file that does not exist, so the later success shows that Open uses
    // the last change and not an earlier one.
    App().SetArchivePath(path + "x");
    App().SetArchivePath(path);
    EXPECT_EQ(App().Status(), "Can't open file.");

    App().Press(kOpenArchive);
    EXPECT_EQ(App().Status(), "Files: 2");
}
