#include "archive/ByteOrder.h"

#include "ExactView.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

TEST(ReadBigEndian32, MostSignificantByteFirst)
{
    const struct
    {
        std::vector<unsigned char> bytes;
        uint32_t value;
    } cases[] = {
        {{0x00, 0x00, 0x00, 0x00}, 0},
        {{0x00, 0x00, 0x00, 0x1E}, 30},
        {{0x00, 0x00, 0x01, 0x00}, 0x100},
        {{0x12, 0x34, 0x56, 0x78}, 0x12345678},
        {{0x80, 0x00, 0x00, 0x00}, 0x80000000},
        {{0xFF, 0xFF, 0xFF, 0xFE}, 0xFFFFFFFE},
        {{0xFF, 0xFF, 0xFF, 0xFF}, 0xFFFFFFFF},
    };
    for (const auto& test : cases) {
        ExactView exact(test.bytes);  // four bytes and not one more
        EXPECT_EQ(ReadBigEndian32(exact.Data()), test.value);
    }
}

TEST(ReadBigEndian32, ReadsAtAnyAlignment)
{
    const unsigned char bytes[] = {0xAA, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07};
    EXPECT_EQ(ReadBigEndian32(bytes + 1), 0x01020304u);
    EXPECT_EQ(ReadBigEndian32(bytes + 2), 0x02030405u);
    EXPECT_EQ(ReadBigEndian32(bytes + 3), 0x03040506u);
    EXPECT_EQ(ReadBigEndian32(bytes + 4), 0x04050607u);
}

}  // namespace
