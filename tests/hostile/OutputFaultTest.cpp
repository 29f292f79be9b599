// Faults on the output side, injected from outside the program: a disk that fills up in the
// middle of an entry, an output file another program holds open for writing, a read-only
// output file.
#include "HostileFixture.h"

#include <cstdio>

using namespace tarnquil_ui;

namespace hostile {
namespace {

// Bytes that differ from position to position, so a shifted or cut copy shows.
std::string Pattern(size_t size)
{
    std::string bytes(size, '\0');
    uint32_t state = 12345;
    for (char& c : bytes) {
        state = state * 1103515245u + 12345u;
        c = static_cast<char>(state >> 23);
    }
    return bytes;
}

class OutputFaultTest : public SandboxTest {};

// The small tmpfs is mounted by the CTest fixture (small-volume.sh) beside the test folders;
// its status file says whether that was allowed here.
struct SmallVolume {
    std::string path;    // Windows path of the mounted folder
    std::string reason;  // why there is none
};

SmallVolume FindSmallVolume()
{
    SmallVolume volume;
    const std::string root = TheSettings().scratchDir + "\\small-volume";
    const std::optional<std::string> status = ReadWholeFile(root + ".status");
    if (!status)
        volume.reason = "the small-volume fixture did not run (no " + root + ".status)";
    else if (status->rfind("mounted", 0) != 0)
        volume.reason = "no small tmpfs here: " + *status;
    else
        volume.path = root;
    return volume;
}

TEST_F(OutputFaultTest, FullDiskReportsTheFileErrorAndTheNextExtractWorks)
{
    const SmallVolume volume = FindSmallVolume();
    if (volume.path.empty())
        GTEST_SKIP() << volume.reason;
    // Empty entries first: they take no room on the volume, and they follow each other too
    // fast for each to be shown, yet the status under the report must name the failing entry.
    constexpr int kEmptyEntries = 40;
    auto emptyName = [](int i) { return "empty" + std::to_string(i) + ".txt"; };
    for (int i = 0; i < kEmptyEntries; ++i)
        DeleteFileA((volume.path + "\\" + emptyName(i)).c_str());
    DeleteFileA((volume.path + "\\big.bin").c_str());
    DeleteFileA((volume.path + "\\after.txt").c_str());
    ASSERT_TRUE(FilesIn(volume.path).empty()) << "the small volume is not empty";

    // 256 KiB into a 64 KiB volume, then an entry that must not be reached.
    const std::string big = Pattern(256 * 1024);
    ArchiveBuilder archive;
    for (int i = 0; i < kEmptyEntries; ++i)
        archive.Add(emptyName(i));
    archive.Add("big.bin", big).Add("after.txt", "after");
    archive.WriteTo(ArchivePath());
    const TreeSnapshot before = SnapshotTree(Dir());
    const int rows = kEmptyEntries + 2;

    Launch();
    App().OpenArchive(ArchivePath());
    ASSERT_EQ(App().Status(), "Files: " + std::to_string(rows));
    App().SelectAll();
    App().SetOutputDir(volume.path);
    App().PressWithoutWaiting(kExtract);

    const std::optional<SeenMessageBox> box = AnswerMessageBox(App().ProcessId(), 20000);
    ASSERT_TRUE(box) << "no file error was reported; status: " << App().Status();
    const std::string file = volume.path + "\\big.bin";
    EXPECT_TRUE(box->text == "An unknown error occurred while accessing " + file + "." ||
                box->text == "Disk full while accessing " + file + ".")
        << box->text;
    std::printf("full disk: the box said \"%s\"\n", box->text.c_str());
    EXPECT_EQ(box->caption, "Tarnquil");
    EXPECT_EQ(box->icon, static_cast<UINT>(MB_ICONSTOP));
    App().Sync();
    ExpectResponsive("after the file error");

    // The command ended at the failing entry; the archive stays open.
    EXPECT_EQ(App().Status(), "Extracting big.bin");
    EXPECT_FALSE(FileExists(volume.path + "\\after.txt")) << "the entry after the failure was handled";
    EXPECT_TRUE(FileExists(file)) << "the partial output file is left on disk";
    EXPECT_TRUE(App().IsItemEnabled(kCloseArchive));
    EXPECT_EQ(App().List().Count(), rows);
    EXPECT_EQ(App().List().SelectedRows().size(), static_cast<size_t>(rows));
    // The output file was closed on the way out.
    EXPECT_TRUE(CanWriteAndDelete(file)) << "the failed output file is still held";

    App().SetOutputDir(OutDir());
    App().Extract();
    EXPECT_EQ(App().Status(), "Extraction Done!");
    EXPECT_EQ(FindMessageBox(App().ProcessId()), nullptr);
    EXPECT_TRUE(ReadWholeFile(OutDir() + "\\big.bin") == big);
    EXPECT_TRUE(ReadWholeFile(OutDir() + "\\after.txt") == std::string("after"));
    EXPECT_EQ(TreeDifferences(before, SnapshotTree(Dir()), kOutPrefix), "");

    const DWORD exitCode = ExitProgram();
    EXPECT_FALSE(IsCrashStatus(exitCode)) << std::hex << exitCode;
    EXPECT_TRUE(CanWriteAndDelete(ArchivePath()));
}

TEST_F(OutputFaultTest, FileHeldForWritingElsewhereCountsAsCantWrite)
{
    ArchiveBuilder archive;
    archive.Add("held.txt", "new held").Add("free.txt", "free");
    archive.WriteTo(ArchivePath());
    const std::string held = OutDir() + "\\held.txt";
    WriteWholeFile(held, "old held");

    // Held the way an editor holds a file it writes: others may read it, nobody may write it.
    desktop::ScopedHandle holder(CreateFileA(held.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(holder.IsValid()) << "error " << GetLastError();

    Launch();
    App().OpenArchive(ArchivePath());
    ASSERT_EQ(App().Status(), "Files: 2");
    App().SetOutputDir(OutDir());
    App().List().Select(0);
    App().Extract();
    EXPECT_EQ(App().Status(), "Can't write " + held + "\n1 Errors");
    App().SelectAll();
    App().Extract();
    EXPECT_EQ(App().Status(), "Extracting free.txt\n1 Errors");
    EXPECT_EQ(FindMessageBox(App().ProcessId()), nullptr);
    ExpectResponsive("after Extract");

    holder.Reset();
    EXPECT_TRUE(ReadWholeFile(held) == std::string("old held")) << "the held file was changed";
    EXPECT_TRUE(ReadWholeFile(OutDir() + "\\free.txt") == std::string("free"));

    // Once the holder lets go, the same entry is written.
    App().Extract();
    EXPECT_EQ(App().Status(), "Extraction Done!");
    EXPECT_TRUE(ReadWholeFile(held) == std::string("new held"));

    const DWORD exitCode = ExitProgram();
    EXPECT_FALSE(IsCrashStatus(exitCode)) << std::hex << exitCode;
}

TEST_F(OutputFaultTest, ReadOnlyFileCountsAsCantWrite)
{
    ArchiveBuilder archive;
    archive.Add("readonly.txt", "new readonly").Add("free.txt", "free");
    archive.WriteTo(ArchivePath());
    const std::string readOnly = OutDir() + "\\readonly.txt";
    WriteWholeFile(readOnly, "old readonly");
    ASSERT_TRUE(SetFileAttributesA(readOnly.c_str(), FILE_ATTRIBUTE_READONLY));
    // Wine keeps the attribute as the file's Unix write bits, which root does not heed: where
    // this process can open the file for writing itself, the platform enforces nothing.
    {
        desktop::ScopedHandle probe(CreateFileA(readOnly.c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (probe.IsValid()) {
            probe.Reset();
            SetFileAttributesA(readOnly.c_str(), FILE_ATTRIBUTE_NORMAL);
            GTEST_SKIP() << "the read-only attribute is not enforced here (Wine running as root opens "
                            "a read-only file for writing)";
        }
    }

    Launch();
    App().OpenArchive(ArchivePath());
    ASSERT_EQ(App().Status(), "Files: 2");
    App().SetOutputDir(OutDir());
    App().SelectAll();
    App().Extract();
    EXPECT_EQ(App().Status(), "Extracting free.txt\n1 Errors");
    App().List().Select(1, false);
    App().Extract();
    EXPECT_EQ(App().Status(), "Can't write " + readOnly + "\n1 Errors");
    EXPECT_EQ(FindMessageBox(App().ProcessId()), nullptr);
    ExpectResponsive("after Extract");
    EXPECT_TRUE(ReadWholeFile(readOnly) == std::string("old readonly")) << "the read-only file was changed";
    EXPECT_TRUE(ReadWholeFile(OutDir() + "\\free.txt") == std::string("free"));

    SetFileAttributesA(readOnly.c_str(), FILE_ATTRIBUTE_NORMAL);
    const DWORD exitCode = ExitProgram();
    EXPECT_FALSE(IsCrashStatus(exitCode)) << std::hex << exitCode;
}

}  // namespace
}  // namespace hostile
