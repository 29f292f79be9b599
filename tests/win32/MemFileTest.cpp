// CMemFile: a growing buffer of its own, and an attached buffer that is never overrun.

#include "framework/MemFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

TEST(MemFileTest, GrowsInStepsAndReadsBackWhatWasWritten)
{
    // The step is 1024 bytes. The first write of 1000 fits one step, while 3000 bytes need more
    // than two, so the second write has to grow a buffer that already holds data and keep that
    // data.
    CMemFile file(1024);
    std::string bytes(3000, '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i);
    file.Write(bytes.data(), 1000);
    file.Write(bytes.data() + 1000, 2000);
    EXPECT_EQ(file.GetLength(), 3000u);
    EXPECT_EQ(file.GetPosition(), 3000u);

    std::string back(3000, '\0');
    EXPECT_EQ(file.Seek(0, CFile::begin), 0u);
    // Asking for 5000 bytes gives the 3000 there are. The target holds just 3000, so the count
    // must stop at the file's length.
    EXPECT_EQ(file.Read(&back[0], 5000), 3000u);
    EXPECT_EQ(back, bytes);

    // A write after a seek past the end leaves zeros in between.
    file.Seek(10, CFile::end);
    // The position is 3000 + 10 = 3010, so one byte makes the length 3011.
    file.Write("z", 1);
    EXPECT_EQ(file.GetLength(), 3011u);
    char gap[11];
    file.Seek(3000, CFile::begin);
    EXPECT_EQ(file.Read(gap, 11), 11u);
    EXPECT_EQ(std::string(gap, 11), std::string(10, '\0') + "z");

    EXPECT_THROW(file.Seek(-1, CFile::begin), CFileException);
    // The position stood at 3011 after the last read. Shortening the file pulls it back to the new
    // end.
    file.SetLength(5);
    EXPECT_EQ(file.GetLength(), 5u);
    EXPECT_EQ(file.GetPosition(), 5u);
}

TEST(MemFileTest, AttachedFixedBufferIsTheContentAndIsNeverOverrun)
{
    unsigned char storage[16];
    // The '#' bytes on both sides of the attached part show a write outside it.
    std::memset(storage, '#', sizeof(storage));
    std::memcpy(storage + 4, "abcdefgh", 8);  // the attached part is [4, 12)

    CMemFile file;
    file.Attach(storage + 4, 8);
    EXPECT_EQ(file.GetLength(), 8u);
    // Offset 6 plus two bytes ends exactly at 8. The next byte has no room and must throw.
    file.Seek(6, CFile::begin);
    file.Write("XY", 2);
    EXPECT_THROW(file.Write("Z", 1), CFileException);
    EXPECT_THROW(file.SetLength(9), CFileException);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(storage), 16), "####abcdefXY####");

    void* start = nullptr;
    void* max = nullptr;
    file.Seek(0, CFile::begin);
    EXPECT_EQ(file.GetBufferPtr(CMemFile::bufferCheck), static_cast<UINT>(CMemFile::bufferDirect));
    // From position 0 only 8 of the 100 bytes asked for exist. The end pointer is one past the
    // last byte: 4 + 8 = 12.
    EXPECT_EQ(file.GetBufferPtr(CMemFile::bufferRead, 100, &start, &max), 8u);
    EXPECT_EQ(start, storage + 4);
    EXPECT_EQ(max, storage + 12);

    EXPECT_EQ(file.Detach(), storage + 4);
    EXPECT_EQ(file.GetLength(), 0u);
    EXPECT_EQ(file.GetPosition(), 0u);
}

TEST(MemFileTest, AttachedGrowableBufferIsCopiedNotReallocated)
{
    unsigned char storage[4] = {'a', 'b', 'c', 'd'};
    CMemFile file;
    file.Attach(storage, sizeof(storage), 16);
    EXPECT_EQ(file.GetLength(), 0u);  // room to write into, not content
    file.Write("1234", 4);
    file.Write("5", 1);  // needs more room: our own block from now on
    EXPECT_EQ(std::string(reinterpret_cast<char*>(storage), 4), "1234");
    BYTE* own = file.Detach();
    // This has to stop the test: the array on the stack has only four bytes and must not reach
    // free().
    ASSERT_NE(own, storage);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(own), 5), "12345");
    std::free(own);
}

}  // namespace
