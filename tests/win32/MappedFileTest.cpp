// CMappedFile under Wine: its three states, its failure messages (observed on the real boxes),
// and the memory-file operations that must never write, grow or free the read-only view.

#include "archive/MappedFile.h"

#include "MessageBoxProbe.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Takes CMappedFile through its states (closed, mapping without a view, mapping with a view) and
// checks handle, view, length and message boxes along the way. A test writes a file, holds it open
// with HeldFile because OpenMapping() wants a handle rather than a path, maps it and compares the
// view with the bytes written. Those come from SampleBytes(), where byte i is (i * 131 + 7) mod
// 256, so they start 7, 138, 13 and neighbours differ. HeldFile is declared before the mapping, so
// it outlives it.
std::string SampleBytes(size_t size)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 131 + 7) & 0xFF);
    return bytes;
}

// An archive-like file held open for reading as the open command holds it.
class HeldFile {
public:
    // Lets others read but not write while it lives. A failed open is not reported here: the
    // handle is then INVALID_HANDLE_VALUE and the destructor leaves it alone.
    explicit HeldFile(const std::string& path)
        : m_handle(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr))
    {
    }
    ~HeldFile()
    {
        if (m_handle != INVALID_HANDLE_VALUE)
            CloseHandle(m_handle);
    }
    // Lends the handle; the destructor still closes it, so the borrower must not.
    HANDLE Handle() const { return m_handle; }

private:
    HANDLE m_handle;
};

// The query fails for a closed handle, and that failure is the answer; the flags are not used.
// Windows may give a closed handle's value to a new object, so ask soon after the close.
bool IsOpenHandle(HANDLE handle)
{
    DWORD flags = 0;
    return GetHandleInformation(handle, &flags) != FALSE;
}

class MappedFileTest : public ::testing::Test {
protected:
    // The name is fixed, so a second call within one test would write over the first file.
    std::string MakeFile(const std::string& bytes)
    {
        const std::string path = m_folder.File("view.bin");
        WriteBytes(path, bytes);
        return path;
    }

    // Maps the whole file the way the open command does.
    static BOOL OpenWhole(CMappedFile& mapped, const HeldFile& file, DWORD size)
    {
        // The size goes in as a high half of 0 and a low half, so this covers files below 4 GiB;
        // the view starts at offset 0.
        return mapped.OpenMapping(nullptr, file.Handle(), PAGE_READONLY, 0, size, FILE_MAP_READ,
                                  0, 0);
    }

    void ExpectNoBoxes() { EXPECT_TRUE(m_boxes.Seen().empty()); }

    // Seen() still lists boxes checked earlier, so this fits a test in which a single box has
    // appeared so far.
    void ExpectOneBox(const char* text)
    {
        std::vector<SeenMessageBox> seen = m_boxes.Seen();
        // Guards the seen[0] lines below. ASSERT leaves just this helper, and the calling test
        // carries on.
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].text, text);
        EXPECT_EQ(seen[0].buttonIds, std::vector<int>{IDOK});
        EXPECT_EQ(seen[0].icon, static_cast<UINT>(MB_ICONEXCLAMATION));
    }

    static void ExpectClosed(const CMappedFile& mapped)
    {
        // The object keeps its mapping handle in m_hFile, not the handle of the file that was
        // passed in.
        EXPECT_EQ(mapped.m_hFile, INVALID_HANDLE_VALUE);
        EXPECT_EQ(mapped.GetViewBase(), nullptr);
        EXPECT_EQ(mapped.GetLength(), 0u);
        EXPECT_EQ(mapped.GetPosition(), 0u);
    }

    TestFolder m_folder;
    MessageBoxWatcher m_boxes;
};

TEST_F(MappedFileTest, SuccessfulOpenPresentsTheWholeFileFromByteZero)
{
    // Longer than 64 KiB and not a whole number of pages, so a length rounded up to the page size
    // would differ from 70000.
    const std::string bytes = SampleBytes(70000);
    HeldFile file(MakeFile(bytes));
    CMappedFile mapped;

    ASSERT_TRUE(OpenWhole(mapped, file, static_cast<DWORD>(bytes.size())));
    ASSERT_NE(mapped.GetViewBase(), nullptr);
    EXPECT_NE(mapped.m_hFile, INVALID_HANDLE_VALUE);
    EXPECT_EQ(mapped.GetLength(), bytes.size());
    EXPECT_EQ(mapped.GetPosition(), 0u);
    EXPECT_EQ(std::memcmp(mapped.GetViewBase(), bytes.data(), bytes.size()), 0);

    // The inherited reads and seeks work on the view's bytes.
    char tail[16];
    // 10 before the end of 70000 is position 69990. The read then asks for 16 bytes and gets the
    // 10 that remain, and the next one gets 0.
    EXPECT_EQ(mapped.Seek(-10, CFile::end), bytes.size() - 10);
    EXPECT_EQ(mapped.Read(tail, sizeof(tail)), 10u);
    EXPECT_EQ(std::memcmp(tail, bytes.data() + bytes.size() - 10, 10), 0);
    EXPECT_EQ(mapped.Read(tail, sizeof(tail)), 0u);
    ExpectNoBoxes();
}

TEST_F(MappedFileTest, CloseReleasesEverythingAndAnotherOpenWorks)
{
    const std::string bytes = SampleBytes(5000);
    HeldFile file(MakeFile(bytes));
    CMappedFile mapped;
    ASSERT_TRUE(OpenWhole(mapped, file, static_cast<DWORD>(bytes.size())));
    // Taken before Close(), which resets the member; the copy lets the test ask the system whether
    // the handle is really gone.
    const HANDLE mapping = mapped.m_hFile;

    mapped.Close();
    ExpectClosed(mapped);
    EXPECT_FALSE(IsOpenHandle(mapping));

    mapped.Close();  // a second Close in a row does nothing
    ExpectClosed(mapped);

    // Works on the same held file, which shows that Close() left the caller's file handle open.
    ASSERT_TRUE(OpenWhole(mapped, file, static_cast<DWORD>(bytes.size())));
    EXPECT_EQ(std::memcmp(mapped.GetViewBase(), bytes.data(), bytes.size()), 0);
    ExpectNoBoxes();
}

TEST_F(MappedFileTest, CloseOnANeverOpenedObjectDoesNothing)
{
    CMappedFile mapped;
    ExpectClosed(mapped);
    mapped.Close();
    mapped.Close();
    ExpectClosed(mapped);
    ExpectNoBoxes();
}

TEST_F(MappedFileTest, ZeroLengthFileCannotBeMappedAndHoldsNothing)
{
    HeldFile file(MakeFile(std::string()));
    CMappedFile mapped;

    // Windows refuses to create a mapping for an empty file, so the open fails at its first step
    // and there is no handle to keep.
    EXPECT_FALSE(OpenWhole(mapped, file, 0));
    ExpectClosed(mapped);
    ExpectOneBox("Unable to open shared file\n");
}

TEST_F(MappedFileTest, FailedViewKeepsTheMappingUntilClose)
{
    const std::string bytes = SampleBytes(4096);
    HeldFile file(MakeFile(bytes));
    CMappedFile mapped;

    // A writable view of a read-only mapping is refused by the system.
    EXPECT_FALSE(mapped.OpenMapping(nullptr, file.Handle(), PAGE_READONLY, 0, 4096,
                                    FILE_MAP_WRITE, 0, 0));
    ExpectOneBox("Unable to map view of a file");
    // The mapping was created before the view failed, so the object holds a handle with no view. A
    // FALSE from OpenMapping() therefore does not mean there is nothing to close.
    const HANDLE mapping = mapped.m_hFile;
    EXPECT_NE(mapping, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(IsOpenHandle(mapping));
    EXPECT_EQ(mapped.GetViewBase(), nullptr);
    EXPECT_EQ(mapped.GetLength(), 0u);

    mapped.Close();
    ExpectClosed(mapped);
    EXPECT_FALSE(IsOpenHandle(mapping));
}

TEST_F(MappedFileTest, DestructionAfterAFailedViewReleasesTheMapping)
{
    const std::string bytes = SampleBytes(4096);
    HeldFile file(MakeFile(bytes));
    // Lives outside the block so the handle's value can still be checked once the object has been
    // destroyed.
    HANDLE mapping = INVALID_HANDLE_VALUE;
    {
        CMappedFile mapped;
        // An offset that is not a multiple of the allocation granularity cannot start a view.
        EXPECT_FALSE(mapped.OpenMapping(nullptr, file.Handle(), PAGE_READONLY, 0, 4096,
                                        FILE_MAP_READ, 0, 1));
        mapping = mapped.m_hFile;
        EXPECT_TRUE(IsOpenHandle(mapping));
    }
    EXPECT_FALSE(IsOpenHandle(mapping));
    // Still a single box: the destructor released the mapping without a message of its own.
    ExpectOneBox("Unable to map view of a file");
}

TEST_F(MappedFileTest, MapViewAgainReplacesTheViewAndUnmapViewLeavesTheMapping)
{
    const std::string bytes = SampleBytes(3 * 65536);
    HeldFile file(MakeFile(bytes));
    CMappedFile mapped;
    ASSERT_TRUE(OpenWhole(mapped, file, static_cast<DWORD>(bytes.size())));

    // A view has to start on a multiple of the allocation granularity, commonly 65536, and the
    // file is three such blocks long. The length becomes the 100 bytes asked for, not the whole
    // pages the system maps.
    ASSERT_TRUE(mapped.MapView(FILE_MAP_READ, 0, 65536, 100));
    EXPECT_EQ(mapped.GetLength(), 100u);
    EXPECT_EQ(std::memcmp(mapped.GetViewBase(), bytes.data() + 65536, 100), 0);

    EXPECT_TRUE(mapped.UnmapView());
    EXPECT_EQ(mapped.GetViewBase(), nullptr);
    EXPECT_EQ(mapped.GetLength(), 0u);
    // Dropping the view leaves the mapping open, so MapView() could attach another without a new
    // OpenMapping().
    EXPECT_TRUE(IsOpenHandle(mapped.m_hFile));
    EXPECT_TRUE(mapped.UnmapView());  // nothing attached: nothing to do
    ExpectNoBoxes();
}

TEST_F(MappedFileTest, ViewThatCannotBeUnmappedIsReportedAndDropped)
{
    const std::string bytes = SampleBytes(4096);
    HeldFile file(MakeFile(bytes));
    CMappedFile mapped;
    ASSERT_TRUE(OpenWhole(mapped, file, 4096));

    // Unmapped behind the object's back, so its own unmap really fails.
    ASSERT_TRUE(UnmapViewOfFile(mapped.GetViewBase()));
    EXPECT_FALSE(mapped.UnmapView());
    ExpectOneBox("Unable to Unmap View");
    // The pointer is dropped even though the unmap failed; kept, it would lead Close() to try the
    // same address again.
    EXPECT_EQ(mapped.GetViewBase(), nullptr);
    EXPECT_TRUE(IsOpenHandle(mapped.m_hFile));

    mapped.Close();  // the view is no longer tracked: Close only releases the mapping
    ExpectClosed(mapped);
    // A second attempt to unmap would have added another box.
    EXPECT_EQ(m_boxes.Seen().size(), 1u);
}

TEST_F(MappedFileTest, MappingOf4GiBOrMoreIsRefused)
{
    const std::string path = m_folder.File("huge.bin");
    // The file really has this size, so the refusal below cannot come from asking for more than a
    // read-only file holds.
    MakeSparseFile(path, 0x100000000ULL + 10);
    HeldFile file(path);
    CMappedFile mapped;

    // High half 1 and low half 10 ask for 4 GiB + 10 bytes. Looking at the low half alone would
    // take this for a 10-byte mapping.
    EXPECT_FALSE(mapped.OpenMapping(nullptr, file.Handle(), PAGE_READONLY, 1, 10, FILE_MAP_READ,
                                    0, 0));
    ExpectClosed(mapped);
    ExpectOneBox("Unable to open shared file\n");
}

TEST_F(MappedFileTest, FlushRangeOnlyInsideTheView)
{
    const std::string bytes = SampleBytes(5000);
    HeldFile file(MakeFile(bytes));
    CMappedFile mapped;
    EXPECT_FALSE(mapped.FlushRange(0, 0));  // no view

    ASSERT_TRUE(OpenWhole(mapped, file, 5000));
    struct Case { DWORD offset, count; BOOL expected; };
    // A count of 0 means up to the view's end, but an offset of 5000 is already outside, whatever
    // the count. Adding 4999 and 0xFFFFFFFF in 32 bits wraps to 4998, so the cut has to come from
    // the room left, 5000 - 4999 = 1. In the last case offset plus count wraps to 0, yet it must
    // still be refused.
    const Case cases[] = {
        {0, 0, TRUE},            // the whole view
        {0, 5000, TRUE},
        {4999, 1, TRUE},         // the last byte
        {4999, 0xFFFFFFFF, TRUE},  // a count past the end is cut at the view's end
        {5000, 1, FALSE},        // at the view's end
        {5000, 0, FALSE},
        {0xFFFFFFFF, 1, FALSE},  // far beyond
    };
    // BOOL is an integer in which any nonzero value means true, so both sides are reduced to a
    // bool before they are compared.
    for (const Case& c : cases)
        EXPECT_EQ(mapped.FlushRange(c.offset, c.count) != FALSE, c.expected != FALSE)
            << "offset " << c.offset << " count " << c.count;

    mapped.Close();
    EXPECT_FALSE(mapped.FlushRange(0, 1));
    ExpectNoBoxes();
}

TEST_F(MappedFileTest, WritingThroughTheViewFailsAndChangesNothing)
{
    const std::string bytes = SampleBytes(5000);
    HeldFile file(MakeFile(bytes));
    CMappedFile mapped;
    ASSERT_TRUE(OpenWhole(mapped, file, 5000));

    const char data[8] = "written";
    // The start, the last byte and the end. Eight bytes at 4999 would cross the end, and at 5000
    // an ordinary memory file would grow to take them.
    for (LONGLONG at : {0LL, 4999LL, 5000LL}) {
        mapped.Seek(at, CFile::begin);
        EXPECT_THROW(mapped.Write(data, sizeof(data)), CFileException) << "at " << at;
    }
    mapped.SetLength(1);  // does nothing
    // 1 << 20 is 1048576, far above 5000, so growing is tried as well as the shrinking above.
    mapped.SetLength(1 << 20);
    EXPECT_EQ(mapped.GetLength(), 5000u);
    // A 0 here tells the caller there is no direct buffer, so it has to go through Read() instead
    // of taking pointers into the view.
    EXPECT_EQ(mapped.GetBufferPtr(CMemFile::bufferCheck), 0u);
    void* start = nullptr;
    void* max = nullptr;
    EXPECT_EQ(mapped.GetBufferPtr(CMemFile::bufferWrite, 10, &start, &max), 0u);
    // Reading is turned down like writing, so no pointer into the view is handed out this way.
    EXPECT_EQ(mapped.GetBufferPtr(CMemFile::bufferRead, 10, &start, &max), 0u);
    EXPECT_EQ(std::memcmp(mapped.GetViewBase(), bytes.data(), bytes.size()), 0);
    // Compares the file on disk as well as the view; HeldFile shares reading, so it can be opened
    // again while mapped.
    EXPECT_EQ(ReadBytes(m_folder.File("view.bin")), bytes);
    ExpectNoBoxes();
}

}  // namespace
