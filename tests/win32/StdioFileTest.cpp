// Output files: created or truncated, refused without a message when held elsewhere, and the
// write and close errors with their texts and full paths, provoked on a really full volume.

#include "framework/ErrorReport.h"
#include "framework/StdioFile.h"

#include "MessageBoxProbe.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The flags the extraction opens its output files with: create, write, deny write, binary.
constexpr UINT kOutputFlags = 0x9021;
// The build stops if the framework's flag values ever stop adding up to this number.
static_assert(kOutputFlags == (CFile::modeCreate | CFile::modeWrite | CFile::shareDenyWrite |
                               CFile::typeBinary),
              "output flags");

// The members outlive the test body, so a CStdioFile local to a test is closed before its folder
// is removed. An open file could not be deleted.
class StdioFileTest : public ::testing::Test {
protected:
    TestFolder m_folder;
    MessageBoxWatcher m_boxes;
};

TEST_F(StdioFileTest, CreatingOverAnExistingFileTruncatesIt)
{
    const std::string path = m_folder.File("entry.txt");
    // The old content is far longer than the 11 new bytes, so a missing truncation would leave a
    // tail of 'o' behind.
    WriteBytes(path, std::string(10000, 'o'));
    {
        CStdioFile file;
        ASSERT_TRUE(file.Open(path.c_str(), kOutputFlags));
        file.Write("line\nnext\r\n", 11);  // binary: line ends pass unchanged
        file.Close();
    }
    EXPECT_EQ(ReadBytes(path), "line\nnext\r\n");
    EXPECT_TRUE(m_boxes.Seen().empty());
}

TEST_F(StdioFileTest, OutputFileIsReadableButNotWritableByOthersWhileOpen)
{
    const std::string path = m_folder.File("entry.bin");
    CStdioFile file;
    ASSERT_TRUE(file.Open(path.c_str(), kOutputFlags));
    // Sharing must include writing here, because the file under test is itself open for writing.
    // Without it this open would fail for that reason alone.
    EXPECT_EQ(OpenError(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING), 0u);
    // This open shares everything, so the refusal can come only from the deny-write mode of the
    // file under test.
    EXPECT_EQ(OpenError(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING),
              static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    file.Close();
}

TEST_F(StdioFileTest, FileHeldOpenForWritingElsewhereIsRefusedWithoutAMessage)
{
    const std::string path = m_folder.File("busy.bin");
    WriteBytes(path, "someone else's");
    // This handle shares reading and writing, so it does not itself forbid a second writer. The
    // conflict arises because kOutputFlags denies writing to others while this writer already
    // exists.
    HANDLE other = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);

    CStdioFile file;
    CFileException error;
    EXPECT_FALSE(file.Open(path.c_str(), kOutputFlags, &error));
    // Without an error object the refusal is still only a false return, neither an exception nor a
    // box.
    EXPECT_FALSE(file.Open(path.c_str(), kOutputFlags));
    EXPECT_EQ(file.m_hFile, INVALID_HANDLE_VALUE);
    EXPECT_EQ(error.m_cause, CFileException::sharingViolation);
    EXPECT_EQ(error.m_strFileName, path);
    CloseHandle(other);

    EXPECT_EQ(ReadBytes(path), "someone else's");  // not truncated
    EXPECT_TRUE(m_boxes.Seen().empty());
}

TEST_F(StdioFileTest, SmallWritesAreBufferedUntilClose)
{
    const std::string path = m_folder.File("small.bin");
    CStdioFile file;
    ASSERT_TRUE(file.Open(path.c_str(), kOutputFlags));
    file.Write("abc", 3);
    file.Write("def", 3);
    // Position and length count the six buffered bytes, although the file on disk is still empty
    // two lines further down.
    EXPECT_EQ(file.GetPosition(), 6u);
    EXPECT_EQ(file.GetLength(), 6u);
    EXPECT_EQ(ReadBytes(path), "");
    file.Close();
    EXPECT_EQ(ReadBytes(path), "abcdef");
    file.Close();  // closing a closed file does nothing
}

TEST_F(StdioFileTest, LargeWriteGoesStraightToTheFileInOrder)
{
    const std::string path = m_folder.File("large.bin");
    // The 17 extra bytes keep the size from being a whole number of buffers, so a remainder that
    // is lost or left in the buffer would show up.
    std::string large(3 * CStdioFile::kBufferSize + 17, '\0');
    for (size_t i = 0; i < large.size(); ++i)
        large[i] = static_cast<char>(i * 7);
    CStdioFile file;
    ASSERT_TRUE(file.Open(path.c_str(), kOutputFlags));
    file.Write("head", 4);
    file.Write(large.data(), static_cast<UINT>(large.size()));
    // Before any close: the buffered head and then the large block are already in the file.
    EXPECT_EQ(ReadBytes(path), "head" + large);
    // A small write after the large one must continue at the end of the large block, which did not
    // pass through the buffer in the usual way.
    file.Write("tail", 4);
    file.Close();
    EXPECT_EQ(ReadBytes(path), "head" + large + "tail");
}

TEST_F(StdioFileTest, DestructorWritesQuietlyWhatIsBuffered)
{
    const std::string path = m_folder.File("unclosed.bin");
    {
        // There is no Close() here on purpose: leaving the block runs the destructor, which has to
        // write the four bytes.
        CStdioFile file;
        ASSERT_TRUE(file.Open(path.c_str(), kOutputFlags));
        file.Write("kept", 4);
    }
    EXPECT_EQ(ReadBytes(path), "kept");
}

TEST_F(StdioFileTest, TextModeIsNotOffered)
{
    CStdioFile file;
    EXPECT_FALSE(file.Open(m_folder.File("text.txt").c_str(),
                           CFile::modeCreate | CFile::modeWrite | CFile::typeText));
}

// Adds a tiny volume to the fixture. It is mounted when the member is constructed, before SetUp()
// runs, and a skip in SetUp() keeps the test body from running where mounting is impossible.
class FullVolumeTest : public StdioFileTest {
protected:
    void SetUp() override
    {
        if (!m_volume.Usable())
            GTEST_SKIP() << m_volume.Reason();
    }
    SmallVolume m_volume;
};

TEST_F(FullVolumeTest, WriteThatDoesNotFitRaisesTheGenericErrorWithTheFullPath)
{
    const std::string path = m_volume.File("entry.bin");
    std::vector<char> tooLarge(1 << 20, 'x');
    CStdioFile file;
    ASSERT_TRUE(file.Open(path.c_str(), kOutputFlags));
    // The same system error gets a different cause depending on where it appears: a failing
    // Write() raises genericException, a failing Close() raises diskFull, as the next test shows.
    // The message text follows the cause.
    try {
        file.Write(tooLarge.data(), static_cast<UINT>(tooLarge.size()));
        FAIL() << "a 1 MiB write onto a 64 KiB volume was taken";
    } catch (const CFileException& error) {
        EXPECT_EQ(error.m_cause, CFileException::genericException);
        EXPECT_EQ(error.m_lOsError, ERROR_DISK_FULL);
        EXPECT_EQ(error.m_strFileName, path);
        EXPECT_EQ(error.GetErrorMessage(),
                  "An unknown error occurred while accessing " + path + ".");
        EXPECT_EQ(error.GetReportStyle(), static_cast<UINT>(MB_ICONSTOP));
    }
}

TEST_F(FullVolumeTest, CloseThatCannotWriteTheBufferRaisesDiskFullWithTheFullPath)
{
    // The volume is full before the file is created. Creating an empty file must still work, since
    // only its data lacks room.
    m_volume.Fill();
    // The current directory belongs to the whole process, so it is put back right after the open.
    // That also proves the point of the test: the full path in the error can no longer be worked
    // out at close time. A current directory left on the volume would keep it busy when it is
    // unmounted.
    char previous[MAX_PATH];
    GetCurrentDirectoryA(sizeof(previous), previous);
    ASSERT_TRUE(SetCurrentDirectoryA(m_volume.Path().c_str()));

    CStdioFile file;
    ASSERT_TRUE(file.Open("entry.bin", kOutputFlags));  // relative: the path is resolved at open
    SetCurrentDirectoryA(previous);
    // Thirteen bytes stay in the buffer, so this call reports nothing and the lack of room appears
    // only in Close().
    file.Write("only buffered", 13);
    try {
        file.Close();
        FAIL() << "the close on a full volume succeeded";
    } catch (const CFileException& error) {
        EXPECT_EQ(error.m_cause, CFileException::diskFull);
        EXPECT_EQ(error.m_lOsError, ERROR_DISK_FULL);
        EXPECT_EQ(error.GetErrorMessage(),
                  "Disk full while accessing " + m_volume.File("entry.bin") + ".");

        // As the framework reports it when it leaves a command.
        AfxReportError(error);
        ASSERT_TRUE(m_boxes.WaitForCount(1, 5000));
        const SeenMessageBox seen = m_boxes.Seen().at(0);
        EXPECT_EQ(seen.text, "Disk full while accessing " + m_volume.File("entry.bin") + ".");
        EXPECT_EQ(seen.icon, static_cast<UINT>(MB_ICONSTOP));
    }
    // The handle is given up even when Close() throws. The second Close() therefore has nothing to
    // do and must not throw again.
    EXPECT_EQ(file.m_hFile, INVALID_HANDLE_VALUE);
    file.Close();  // already closed, even though it failed
}

TEST_F(FullVolumeTest, RegressionCloseFailingWhileAWriteErrorLeavesDoesNotEndTheProgram)
{
    m_volume.Fill();
    const std::string path = m_volume.File("entry.bin");
    // Two buffers' worth cannot wait in memory, so Write() has to go to the full volume and throws
    // while "buffered" is still unwritten.
    std::vector<char> large(2 * CStdioFile::kBufferSize, 'x');
    bool caught = false;
    try {
        // The file lives inside the try block so that its destructor runs while the write error is
        // on its way to the handler. A second exception leaving that destructor would call
        // std::terminate and end the whole test program.
        CStdioFile file;
        ASSERT_TRUE(file.Open(path.c_str(), kOutputFlags));
        file.Write("buffered", 8);
        file.Write(large.data(), static_cast<UINT>(large.size()));
    } catch (const CFileException& error) {
        // The destructor's close failed quietly on the way here.
        caught = true;
        EXPECT_EQ(error.m_cause, CFileException::genericException);
    }
    // Without the flag the test would also pass if the write had thrown nothing.
    EXPECT_TRUE(caught);
    // Sharing nothing makes this open fail while another handle to the file exists, so 0 proves
    // that the destructor released it.
    EXPECT_EQ(OpenError(path, GENERIC_WRITE, 0, OPEN_EXISTING), 0u) << "the file is still held";
}

}  // namespace
