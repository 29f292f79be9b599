// The hex view's exact lines, a short last line, and the cut at its limit.

#include "preview/HexView.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string View(const std::vector<uint8_t>& bytes)
{
    return MakeHexView(bytes.data(), bytes.size());
}

TEST(HexView, SixteenBytesALineWithTheirPrintableCharacters)
{
    const std::vector<uint8_t> bytes = {'B', 'I', 'G', 'F', 0x00, 0x00, 0x10, 0x00, 0x00, 0x00,
                                        0x00, 0x02, 0x00, 0x00, 0x00, 0x20, 0x7E, 0x7F, 0xFF};
    EXPECT_EQ(View(bytes),
              "00000000  42 49 47 46 00 00 10 00  00 00 00 02 00 00 00 20  |BIGF........... |\r\n"
              "00000010  7E 7F FF                                          |~..|\r\n");
    EXPECT_EQ(View({}), "");
    EXPECT_EQ(View(std::vector<uint8_t>(8, 'a')),
              "00000000  61 61 61 61 61 61 61 61                           |aaaaaaaa|\r\n");
}

TEST(HexView, ShowsOnlyTheFirst64KiB)
{
    const std::vector<uint8_t> bytes(kMaxHexViewBytes + 100, 'z');
    const std::string view = View(bytes);
    size_t lines = 0;
    for (char c : view)
        lines += c == '\n';
    EXPECT_EQ(lines, kMaxHexViewBytes / 16);
    const std::string last = view.substr(view.rfind("\r\n", view.size() - 3) + 2);
    EXPECT_EQ(last.substr(0, 10), "0000FFF0  ");
}

}  // namespace
