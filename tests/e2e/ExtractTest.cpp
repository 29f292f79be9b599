// Extract's outcomes: which files appear with which bytes, what the status says, and which
// entries are refused or fail and are counted.
#include "E2eFixture.h"

#include <algorithm>
#include <functional>
#include <set>

using namespace tarnquil_ui;

namespace {

constexpr int kSelectAllButton = -1;

// One row of the table below. The last three fields have defaults, so a case gives them only when
// the output folder is missing or its path is typed with a suffix.
struct ExtractCase {
    ExtractCase(const char* name_, std::function<ArchiveBuilder()> archive_, std::vector<int> select_,
                std::vector<std::string> folders_, std::string status_,
                std::vector<std::pair<std::string, std::string>> files_, std::string outputName_ = "out",
                bool outputExists_ = true, std::string typedSuffix_ = "")
        : name(name_), archive(std::move(archive_)), select(std::move(select_)), folders(std::move(folders_)),
          status(std::move(status_)), files(std::move(files_)), outputName(std::move(outputName_)),
          outputExists(outputExists_), typedSuffix(std::move(typedSuffix_))
    {
    }

    const char* name;
    std::function<ArchiveBuilder()> archive;
    std::vector<int> select;                 // rows in the order they are selected; {-1}: Select All
    std::vector<std::string> folders;        // made below the output folder first
    std::string status;                      // "{out}" stands for the output folder
    std::vector<std::pair<std::string, std::string>> files;  // expected below the output folder
    std::string outputName;                  // the output folder, below the test's folder
    bool outputExists;
    std::string typedSuffix;                 // typed after the output folder's path
};

std::string Replace(std::string text, const std::string& from, const std::string& to)
{
    // The search resumes after the inserted text, so a replacement is not searched again. `from`
    // must not be empty, or the loop would never end.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

std::string TopComponent(const std::string& relative)
{
    return relative.substr(0, relative.find_first_of("\\/"));
}

ArchiveBuilder Entries(std::initializer_list<std::pair<const char*, std::string>> entries)
{
    ArchiveBuilder archive;
    for (const auto& entry : entries)
        archive.Add(entry.first, entry.second);
    return archive;
}

// Entries whose data lies partly or wholly outside the archive file, around one that ends
// exactly at the file's end.
ArchiveBuilder DataOutsideTheFile()
{
    ArchiveBuilder archive;
    // All six are added before any offset is changed, because each entry makes the file longer and
    // the numbers below depend on its final length.
    archive.Add("offset-beyond.bin", "").Add("size-beyond.bin", "").Add("wraps-around.bin", "")
        .Add("empty-past-end.bin", "").Add("empty-at-end.bin", "").Add("last.bin", "tail");
    const uint32_t length = static_cast<uint32_t>(archive.Bytes().size());
    archive.Offset(0, length + 10).Size(0, 1);
    // Starts inside the file but ends at 16 + (length - 15) = length + 1, one byte too far.
    archive.Offset(1, 16).Size(1, length - 16 + 1);
    // 0xFFFFFFF0 + 0x20 is 0x100000010, which is cut to 0x10 in 32 bits, so an end computed that
    // way would seem to lie inside the file.
    archive.Offset(2, 0xFFFFFFF0u).Size(2, 0x20);
    // Empty data is still refused when it starts past the end; the next entry, starting exactly at
    // the end, is accepted and gives an empty file.
    archive.Offset(3, length + 1).Size(3, 0);
    archive.Offset(4, length).Size(4, 0);
    return archive;
}

// The length is given because the first byte is 0, which would end a plain C string at once; 15
// takes in the literal's closing 0 as well. It must stand above kCases, whose expected files copy
// it during initialization.
const std::string kBinary("\0\r\n\x1A\xFF\x80\r\r\n\n end", 15);

// Once something is selected, the expected status is "Extraction Done!" if nothing failed,
// otherwise the message of the last entry and the count of failures. With two entries, a failure
// on the first therefore leaves "Extracting a.txt", and a failure on the second leaves "Can't
// write".
const ExtractCase kCases[] = {
    {"NothingSelected", [] { return Entries({{"a.txt", "a"}, {"b.txt", "b"}}); }, {}, {},
     "No items were selected!", {}},
    {"EmptyArchive", [] { return ArchiveBuilder(); }, {}, {}, "No items were selected!", {}},
    {"AllWithSelectAll", [] { return Entries({{"a.txt", "alpha"}, {"b.bin", kBinary}, {"c", "c"}}); },
     {kSelectAllButton}, {}, "Extraction Done!",
     {{"a.txt", "alpha"}, {"b.bin", kBinary}, {"c", "c"}}},
    {"SomeRows", [] { return Entries({{"0.txt", "0"}, {"1.txt", "1"}, {"2.txt", "2"}, {"3.txt", "3"}}); },
     {1, 3}, {}, "Extraction Done!", {{"1.txt", "1"}, {"3.txt", "3"}}},
    {"BottomUpSelectionWritesTopDown",
     [] { return Entries({{"same.txt", "top"}, {"mid.txt", "mid"}, {"same.txt", "bottom"}}); },
     {2, 1, 0}, {}, "Extraction Done!", {{"same.txt", "bottom"}, {"mid.txt", "mid"}}},
    {"DuplicateNamesLaterRowWins", [] { return Entries({{"dup.txt", "first, longer"}, {"dup.txt", "second"}}); },
     {kSelectAllButton}, {}, "Extraction Done!", {{"dup.txt", "second"}}},
    {"SizeZeroGivesEmptyFile", [] { return Entries({{"empty.dat", ""}}); }, {0}, {}, "Extraction Done!",
     {{"empty.dat", ""}}},
    {"NamesInTheAnsiCodePage", [] { return Entries({{"caf\xE9.txt", "\xE9"}}); }, {0}, {}, "Extraction Done!",
     {{"caf\xE9.txt", "\xE9"}}},
    {"MissingFolderFailsEveryEntry", [] { return Entries({{"a.txt", "a"}, {"b.txt", "b"}, {"c.txt", "c"}}); },
     {kSelectAllButton}, {}, "Can't write {out}\\c.txt\n3 Errors", {}, "missing", false},
    {"OneFailedEntryLast", [] { return Entries({{"a.txt", "a"}, {"nosub\\b.txt", "b"}}); },
     {kSelectAllButton}, {}, "Can't write {out}\\nosub\\b.txt\n1 Errors", {{"a.txt", "a"}}},
    {"OneFailedEntryFirst", [] { return Entries({{"nosub\\b.txt", "b"}, {"a.txt", "a"}}); },
     {kSelectAllButton}, {}, "Extracting a.txt\n1 Errors", {{"a.txt", "a"}}},
    {"TwoDotComponentsAreRefused",
     [] {
         // The first six have a component that is exactly ".." and make up the 6 errors, even
         // sub\..\inside.txt, which would end up inside the output folder. In the last two the
         // dots are only part of a longer name, so they are written.
         return Entries({{"..\\escape1.txt", "x"}, {"../escape2.txt", "x"}, {"sub\\..\\..\\escape3.txt", "x"},
                         {"sub/../../escape4.txt", "x"}, {"sub\\..\\inside.txt", "x"}, {"..", "x"},
                         {"..name.txt", "1"}, {"name..txt", "2"}});
     },
     {kSelectAllButton}, {"sub"}, "Extracting name..txt\n6 Errors", {{"..name.txt", "1"}, {"name..txt", "2"}}},
    {"DeviceNamesAreRefused",
     [] {
         // The first seven are the 7 errors: neither letter case, an extension, a trailing space
         // nor a leading folder makes a device name acceptable. sub exists, so sub\nul does not
         // fail merely for want of its folder.
         return Entries({{"NUL", "x"}, {"nul.txt", "x"}, {"Nul.tar.gz", "x"}, {"NUL ", "x"}, {"sub\\nul", "x"},
                         {"CON", "x"}, {"con.log", "x"}, {"real.txt", "real"}});
     },
     {kSelectAllButton}, {"sub"}, "Extracting real.txt\n7 Errors", {{"real.txt", "real"}}},
    {"DataOutsideTheFileIsNotWritten", DataOutsideTheFile, {kSelectAllButton}, {},
     "Extracting last.bin\n4 Errors", {{"empty-at-end.bin", ""}, {"last.bin", "tail"}}},
    {"OneTrailingBackslash", [] { return Entries({{"a.txt", "a"}}); }, {0}, {}, "Extraction Done!",
     {{"a.txt", "a"}}, "out", true, "\\"},
    {"ManyTrailingBackslashes", [] { return Entries({{"a.txt", "a"}, {"nosub\\b", "b"}}); }, {kSelectAllButton},
     {}, "Can't write {out}\\nosub\\b\n1 Errors", {{"a.txt", "a"}}, "out", true, "\\\\\\\\"},
    {"NamesWithBackslashesIntoExistingSubfolders",
     [] { return Entries({{"sub\\a.txt", "a"}, {"sub\\deeper\\b.txt", "b"}, {"sub/c.txt", "c"}}); },
     {kSelectAllButton}, {"sub", "sub\\deeper"}, "Extraction Done!",
     {{"sub\\a.txt", "a"}, {"sub\\deeper\\b.txt", "b"}, {"sub\\c.txt", "c"}}},
    {"NamesWithBackslashesIntoMissingSubfolders",
     [] { return Entries({{"nosub\\a.txt", "a"}, {"sub\\x\\y.txt", "y"}}); },
     {kSelectAllButton}, {"sub"}, "Can't write {out}\\sub\\x\\y.txt\n2 Errors", {}},
};

class ExtractOutcomeTest : public TarnquilTest, public ::testing::WithParamInterface<ExtractCase> {
protected:
    void Select(const std::vector<int>& rows)
    {
        // The marker counts only when it is the sole element; an empty list selects nothing.
        if (rows == std::vector<int>{kSelectAllButton}) {
            App().SelectAll();
            return;
        }
        // Selecting in the given order lets {2, 1, 0} show that writing goes by row: the bottom
        // same.txt is written last and wins.
        for (int row : rows)
            App().List().Select(row);
    }
};

}  // namespace

TEST_P(ExtractOutcomeTest, WritesTheSelectedEntriesAndReportsTheOutcome)
{
    const ExtractCase& c = GetParam();
    const ArchiveBuilder archive = c.archive();
    const std::string archivePath = WriteArchive(archive);
    const std::string out = PathIn(c.outputName);
    if (c.outputExists)
        MakeFolder(c.outputName);
    // MakeFolder creates missing parents too, so a case whose output folder must be missing has to
    // leave `folders` empty.
    for (const std::string& folder : c.folders)
        MakeFolder(c.outputName + "\\" + folder);

    Launch();
    OpenArchiveExpectingRows(archivePath, static_cast<int>(archive.EntryCount()));
    App().SetOutputDir(out + c.typedSuffix);
    Select(c.select);
    const std::vector<int> selected = App().List().SelectedRows();

    App().Extract();

    // {out} is replaced by the path without the typed suffix, so extra trailing backslashes must
    // not appear in the status.
    EXPECT_EQ(App().Status(), Replace(c.status, "{out}", out));
    for (const auto& file : c.files)
        EXPECT_EQ(ReadWholeFile(out + "\\" + file.first), file.second) << file.first;

    std::set<std::string> expectedTop;
    for (const auto& file : c.files)
        expectedTop.insert(TopComponent(file.first));
    for (const std::string& folder : c.folders)
        expectedTop.insert(TopComponent(folder));
    if (c.outputExists) {
        EXPECT_EQ(FilesIn(out), std::vector<std::string>(expectedTop.begin(), expectedTop.end()));
    }
    // test.hog is WriteArchive's default name. When the output folder was missing it is the only
    // name expected, so Extract must not create that folder.
    std::vector<std::string> besideOut{"test.hog"};
    if (c.outputExists)
        besideOut.push_back(c.outputName);
    std::sort(besideOut.begin(), besideOut.end());
    EXPECT_EQ(FilesIn(Dir()), besideOut) << "nothing is written outside the output folder";

    // Extract changes only the status and the files.
    EXPECT_EQ(App().List().SelectedRows(), selected);
    EXPECT_EQ(App().List().Rows(), RowsOf(archive));
    ExpectArchiveButtons(true);
    EXPECT_EQ(App().OutputDir(), out + c.typedSuffix);
}

// The case names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Outcomes, ExtractOutcomeTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

namespace {

class ExtractTest : public TarnquilTest {
protected:
    // The caller makes the output folder beforehand; this only types its path.
    void OpenAndSelectAll(const ArchiveBuilder& archive, const std::string& out)
    {
        Launch();
        OpenArchiveExpectingRows(WriteArchive(archive), static_cast<int>(archive.EntryCount()));
        App().SetOutputDir(out);
        App().SelectAll();
    }
};

}  // namespace

TEST_F(ExtractTest, ExtractingTwiceOverwritesTheFirstRun)
{
    const std::string out = MakeFolder("out");
    OpenAndSelectAll(Entries({{"a.txt", "short"}, {"b.bin", kBinary}}), out);
    App().Extract();
    ASSERT_EQ(App().Status(), "Extraction Done!");

    // The longer text would leave its tail behind if the file were not cut to the entry's size;
    // the empty file below has to grow instead.
    WriteWholeFile(out + "\\a.txt", "a much longer text than the entry holds");
    WriteWholeFile(out + "\\b.bin", "");
    App().Extract();
    EXPECT_EQ(App().Status(), "Extraction Done!");
    EXPECT_EQ(ReadWholeFile(out + "\\a.txt"), "short");
    EXPECT_EQ(ReadWholeFile(out + "\\b.bin"), kBinary);
}

TEST_F(ExtractTest, OutputFileHeldOpenByAnotherProgramIsCountedAndLeftAlone)
{
    const std::string out = MakeFolder("out");
    WriteWholeFile(out + "\\a.txt", "held");
    desktop::ScopedHandle holder(CreateFileA((out + "\\a.txt").c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                                             nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(holder.IsValid());
    OpenAndSelectAll(Entries({{"a.txt", "new"}, {"b.txt", "b"}}), out);
    App().Extract();
    EXPECT_EQ(App().Status(), "Extracting b.txt\n1 Errors");
    // The handle has write access, so a reader that does not share writing would be refused; it is
    // released before the file is read.
    holder.Reset();
    EXPECT_EQ(ReadWholeFile(out + "\\a.txt"), "held");
    EXPECT_EQ(ReadWholeFile(out + "\\b.txt"), "b");
}

TEST_F(ExtractTest, OutputFilesAreClosedWhenExtractEnds)
{
    const std::string out = MakeFolder("out");
    OpenAndSelectAll(Entries({{"a.txt", "a"}, {"b.txt", "b"}}), out);
    App().Extract();
    ASSERT_EQ(App().Status(), "Extraction Done!");
    // The program is still running here, so the files were closed by Extract and not by the
    // process ending.
    EXPECT_TRUE(CanWriteAndDelete(out + "\\a.txt"));
    EXPECT_TRUE(CanWriteAndDelete(out + "\\b.txt"));
}
