// The hex view's exact lines at each width, a short last line, the cut at its limit, and the
// width chosen for a number of columns.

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

TEST(HexView, EightAndFourBytesALineKeepTheOffsetAndTheCharacters)
{
    const std::vector<uint8_t> bytes = {'B', 'I', 'G', '4', 0x00, 0x01, 0x7E, 0xFF, 'z', 'y'};
    struct Case {
        size_t bytesPerLine;
        std::string view;
    };
    const Case cases[] = {
        {8,
         "00000000  42 49 47 34 00 01 7E FF  |BIG4..~.|\r\n"
         "00000008  7A 79                    |zy|\r\n"},
        {4,
         "00000000  42 49 47 34  |BIG4|\r\n"
         "00000004  00 01 7E FF  |..~.|\r\n"
         "00000008  7A 79        |zy|\r\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MakeHexView(bytes.data(), bytes.size(), c.bytesPerLine), c.view) << c.bytesPerLine;
        EXPECT_EQ(HexViewLineColumns(c.bytesPerLine), c.view.find("\r\n")) << "a full line, " << c.bytesPerLine;
    }
    EXPECT_EQ(HexViewLineColumns(16), std::string("00000000  42 49 47 46 00 00 10 00  00 00 00 02 00 00 00 20  |BIGF........... |").size());
}

TEST(HexView, ALineHoldsTheMostBytesOfSixteenEightAndFourThatFit)
{
    struct Case {
        size_t columns;
        size_t bytesPerLine;
    };
    // Full lines take 78, 45 and 29 columns.
    const Case cases[] = {{200, 16}, {78, 16}, {77, 8}, {45, 8}, {44, 4}, {29, 4}, {10, 4}, {0, 4}};
    for (const Case& c : cases)
        EXPECT_EQ(HexViewBytesPerLine(c.columns), c.bytesPerLine) << c.columns << " columns";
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
