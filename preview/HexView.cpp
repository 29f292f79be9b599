#include "preview/HexView.h"

#include "preview/HexDigits.h"

#include <algorithm>

namespace {

// Bytes are shown in groups of this many, an extra space between two groups.
constexpr size_t kBytesPerGroup = 8;
constexpr size_t kOffsetColumns = 8 + 2;

}  // namespace

size_t HexViewLineColumns(size_t bytesPerLine)
{
    const size_t gaps = bytesPerLine > kBytesPerGroup ? (bytesPerLine - 1) / kBytesPerGroup : 0;
    return kOffsetColumns + 3 * bytesPerLine + gaps + 2 + bytesPerLine + 1;
}

size_t HexViewBytesPerLine(size_t columns)
{
    // Powers of two, as hex viewers show them: an offset then always ends in the same digits.
    for (const size_t bytes : {size_t{16}, size_t{8}})
        if (HexViewLineColumns(bytes) <= columns)
            return bytes;
    return 4;
}

// Each line: the offset (8 digits), two spaces, the bytes in groups of 8 each byte followed by
// a space, one more space between the groups and after them, then the bytes as printable
// ASCII between bars ('.' for the rest). A short last line keeps the bars' column.
std::string MakeHexView(const uint8_t* data, size_t size, size_t bytesPerLine)
{
    bytesPerLine = std::max<size_t>(bytesPerLine, 1);
    const size_t shown = std::min(size, kMaxHexViewBytes);
    std::string text;
    text.reserve((shown / bytesPerLine + 1) * (HexViewLineColumns(bytesPerLine) + 2));
    for (size_t line = 0; line < shown; line += bytesPerLine) {
        const size_t count = std::min(bytesPerLine, shown - line);
        AppendHexDigits(text, static_cast<uint32_t>(line), 8);
        text += "  ";
        for (size_t i = 0; i < bytesPerLine; ++i) {
            if (i < count) {
                AppendHexDigits(text, data[line + i], 2);
                text += ' ';
            } else {
                text += "   ";
            }
            if (i % kBytesPerGroup == kBytesPerGroup - 1 && i + 1 < bytesPerLine)
                text += ' ';
        }
        text += " |";
        for (size_t i = 0; i < count; ++i) {
            const uint8_t c = data[line + i];
            text += (c >= 0x20 && c < 0x7F) ? static_cast<char>(c) : '.';
        }
        text += "|\r\n";
    }
    return text;
}
