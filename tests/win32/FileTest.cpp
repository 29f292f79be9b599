// CFile's open flags as the archive file and others use them, and the size lookup by path.

#include "framework/File.h"
#include "framework/FileSize.h"

#include "MessageBoxProbe.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

namespace {

// Opens a file through CFile, then tries to open or delete the same path a second time to see what
// the share flags leave to others. OpenError() gives a Windows error code, 0 when the open
// succeeds. The second opener offers every kind of sharing through this constant, so a sharing
// violation comes from the mode CFile asked for. The remaining tests cover creation, path
// handling, failed opens and the size lookup, and the fixture fails a test in which a message box
// appeared.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

class FileTest : public ::testing::Test {
protected:
    // Runs after each test body while the fixture's members still exist, so the watcher can still
    // be asked.
    void TearDown() override { EXPECT_TRUE(m_boxes.Seen().empty()) << "a file service showed a box"; }

    TestFolder m_folder;
    MessageBoxWatcher m_boxes;
};

TEST_F(FileTest, ArchiveFileIsReadableButNotWritableOrDeletableWhileHeld)
{
    const std::string path = m_folder.File("archive.hog");
    WriteBytes(path, "BIGF and more");
    CFile file;
    ASSERT_TRUE(file.Open(path.c_str(), CFile::modeRead | CFile::shareDenyWrite));

    EXPECT_EQ(OpenError(path, GENERIC_READ, kShareAll, OPEN_EXISTING), 0u);
    EXPECT_EQ(OpenError(path, GENERIC_WRITE, kShareAll, OPEN_EXISTING),
              static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    // CREATE_ALWAYS would empty the file if it got through; the read and the length below show the
    // contents are intact.
    EXPECT_EQ(OpenError(path, GENERIC_WRITE, kShareAll, CREATE_ALWAYS),
              static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    // Windows deletes a file held open elsewhere only if the holder shares deletion, which
    // shareDenyWrite does not.
    EXPECT_FALSE(DeleteFileA(path.c_str()));
    // Has to come straight after the delete, because a later system call may replace the thread's
    // last error.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));

    // Our handle reads and cannot write.
    char bytes[4];
    EXPECT_EQ(file.Read(bytes, 4), 4u);
    EXPECT_EQ(std::string(bytes, 4), "BIGF");
    EXPECT_EQ(file.GetLength(), 13u);
    EXPECT_THROW(file.Write("x", 1), CFileException);

    file.Close();
    EXPECT_EQ(file.m_hFile, INVALID_HANDLE_VALUE);
    // The same open that was refused above now succeeds, so the refusals came from our handle and
    // not from the file's own rights.
    EXPECT_EQ(OpenError(path, GENERIC_WRITE, kShareAll, OPEN_EXISTING), 0u);
    EXPECT_TRUE(DeleteFileA(path.c_str()));
}

TEST_F(FileTest, ShareModesDecideWhoElseMayOpen)
{
    struct Case { UINT flags; bool otherReads, otherWrites; };
    // shareCompat behaves like shareExclusive. The last case holds write access itself, which
    // others can accept because kShareAll shares writing.
    const Case cases[] = {
        {CFile::modeRead | CFile::shareDenyWrite, true, false},
        {CFile::modeRead | CFile::shareDenyNone, true, true},
        {CFile::modeRead | CFile::shareExclusive, false, false},
        {CFile::modeRead | CFile::shareCompat, false, false},
        {CFile::modeRead | CFile::shareDenyRead, false, true},
        {CFile::modeReadWrite | CFile::shareDenyNone, true, true},
    };
    const std::string path = m_folder.File("shared.bin");
    WriteBytes(path, "data");
    for (const Case& c : cases) {
        // Declared inside the loop so that its handle is gone before the next case; one left over
        // from the exclusive case would make the following open fail.
        CFile file;
        ASSERT_TRUE(file.Open(path.c_str(), c.flags)) << std::hex << c.flags;
        EXPECT_EQ(OpenError(path, GENERIC_READ, kShareAll, OPEN_EXISTING) == 0, c.otherReads)
            << std::hex << c.flags;
        EXPECT_EQ(OpenError(path, GENERIC_WRITE, kShareAll, OPEN_EXISTING) == 0, c.otherWrites)
            << std::hex << c.flags;
    }
}

TEST_F(FileTest, CreateTruncatesUnlessAskedNotTo)
{
    const std::string path = m_folder.File("kept.bin");
    WriteBytes(path, "old contents");
    {
        // The inner block ends the CFile's life, and with it its hold on the file, before the
        // contents are read back.
        CFile file;
        ASSERT_TRUE(file.Open(path.c_str(), CFile::modeCreate | CFile::modeNoTruncate |
                                                CFile::modeReadWrite));
        EXPECT_EQ(file.GetLength(), 12u);
        // The file keeps its 12 bytes and the position starts at 0, so without the seek the mark
        // would overwrite the first letter.
        file.Seek(0, CFile::end);
        file.Write("!", 1);
    }
    EXPECT_EQ(ReadBytes(path), "old contents!");
    {
        CFile file;
        // Without modeNoTruncate the 13 old bytes go at once, leaving just the three written here.
        ASSERT_TRUE(file.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite));
        file.Write("new", 3);
        EXPECT_EQ(file.GetPosition(), 3u);
    }
    EXPECT_EQ(ReadBytes(path), "new");
}

TEST_F(FileTest, OpenResolvesTheFullPathAndFailsQuietly)
{
    const std::string path = m_folder.File("relative.bin");
    WriteBytes(path, "x");
    char previous[MAX_PATH];
    // The current directory belongs to the whole process, so it is saved here and put back at the
    // end for the tests that follow.
    GetCurrentDirectoryA(sizeof(previous), previous);
    ASSERT_TRUE(SetCurrentDirectoryA(m_folder.Path().c_str()));

    CFile file;
    EXPECT_TRUE(file.Open("relative.bin", CFile::modeRead | CFile::shareDenyWrite));
    EXPECT_EQ(file.GetFilePath(), path);
    file.Close();
    EXPECT_EQ(file.GetFilePath(), "");

    CFileException error;
    EXPECT_FALSE(file.Open("missing.bin", CFile::modeRead | CFile::shareDenyWrite, &error));
    EXPECT_EQ(error.m_cause, CFileException::fileNotFound);
    EXPECT_EQ(error.m_lOsError, ERROR_FILE_NOT_FOUND);
    // The exception carries the full path, although the caller passed a bare name.
    EXPECT_EQ(error.m_strFileName, m_folder.File("missing.bin"));
    EXPECT_EQ(file.m_hFile, INVALID_HANDLE_VALUE);

    EXPECT_FALSE(file.Open("", CFile::modeRead));
    EXPECT_FALSE(file.Open(nullptr, CFile::modeRead));
    EXPECT_FALSE(file.Open("relative.bin", 3));  // no such access mode
    EXPECT_FALSE(file.Open("relative.bin", 0x50));  // no such share mode
    SetCurrentDirectoryA(previous);
}

TEST_F(FileTest, FileSizeComesFromTheDirectoryAndHoldsNothing)
{
    const std::string small = m_folder.File("small.bin");
    WriteBytes(small, std::string(1234, 'a'));
    // Starting values that no expected result uses, so a lookup that reports success without
    // filling them in is caught.
    DWORD high = 99, low = 99;
    ASSERT_TRUE(AfxGetFileSize(small.c_str(), &high, &low));
    EXPECT_EQ(high, 0u);
    EXPECT_EQ(low, 1234u);
    EXPECT_TRUE(DeleteFileA(small.c_str())) << "the lookup still holds the file";

    const std::string huge = m_folder.File("huge.bin");
    // 4 GiB plus 10 bytes splits into a high half of 1 and a low half of 10. Being sparse, the
    // file need not take up that much disk.
    MakeSparseFile(huge, 0x100000000ULL + 10);
    ASSERT_TRUE(AfxGetFileSize(huge.c_str(), &high, &low));
    EXPECT_EQ(high, 1u);
    EXPECT_EQ(low, 10u);

    // This file was deleted above, so its path no longer leads anywhere.
    EXPECT_FALSE(AfxGetFileSize(small.c_str(), &high, &low));
    // huge.bin still matches the pattern, so a lookup that let wildcards through would succeed
    // here.
    EXPECT_FALSE(AfxGetFileSize(m_folder.File("*.bin").c_str(), &high, &low));
}

}  // namespace
