#include "preview/HexView.h"

#include "preview/HexDigits.h"

#include <algorithm>

namespace {

constexpr size_t kBytesPerLine = 16;
}  // namespace

// Each line: the offset (8 digits), two spaces, 16 bytes in two groups of 8 each byte followed
// by a space, one more space between the groups and after them, then the bytes as printable
// ASCII between bars ('.' for the rest). A short last line keeps the bars' column.
std::string MakeHexView(const uint8_t* data, size_t size)
{
    const size_t shown = std::min(size, kMaxHexViewBytes);
    std::string text;
    text.reserve((shown / kBytesPerLine + 1) * 80);
    for (size_t line = 0; line < shown; line += kBytesPerLine) {
        const size_t count = std::min(kBytesPerLine, shown - line);
        AppendHexDigits(text, static_cast<uint32_t>(line), 8);
        text += "  ";
        for (size_t i = 0; i < kBytesPerLine; ++i) {
            if (i < count) {
                AppendHexDigits(text, data[line + i], 2);
                text += ' ';
            } else {
                text += "   ";
            }
            if (i == kBytesPerLine / 2 - 1)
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
