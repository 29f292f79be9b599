#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// At most kMaxHexViewBytes of the input, `bytesPerLine` bytes per line (16, 8 or 4) with CR LF
// line ends (the last line too), upper-case hex, '.' for bytes outside printable ASCII:
// "00000000  42 49 47 46 00 00 10 00  00 00 00 02 00 00 00 20  |BIGF........... |"
// A short last line keeps the bar's column and shows only its own bytes between the bars.
constexpr size_t kMaxHexViewBytes = 64u * 1024u;

std::string MakeHexView(const uint8_t* data, size_t size, size_t bytesPerLine = 16);

// The columns one full line of `bytesPerLine` bytes takes.
size_t HexViewLineColumns(size_t bytesPerLine);

// The most bytes per line, of 16, 8 and 4, whose lines fit in `columns`; 4 when none does.
size_t HexViewBytesPerLine(size_t columns);
