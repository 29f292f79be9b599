#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Text as a preview pane shows it: the stored bytes unchanged except that every line ends in
// CR LF (a lone LF or a lone CR becomes CR LF, as an edit control wants), and NUL bytes become
// spaces. At most kMaxPreviewTextBytes of the input are taken; `cut` says whether more was.
struct PreviewText
{
    std::string text;
    size_t lines = 0;
    bool cut = false;
};

constexpr size_t kMaxPreviewTextBytes = 8u * 1024u * 1024u;

PreviewText MakePreviewText(const uint8_t* data, size_t size);

// The parts of an INI-like text (the games' INI, also WND and STR) that highlighting colours.
enum class TextRole : uint8_t
{
    Plain,
    Section,  // "[Name]" or a block's opening word: "Object Name", "End"
    Key,      // "Key" of "Key = Value"
    Value,    // "Value" of "Key = Value"
    Comment,  // from ';' or "//" to the end of the line
};

struct TextSpan
{
    size_t start = 0;  // in the text given
    size_t length = 0;
    TextRole role = TextRole::Plain;
};

// The spans of `text` (as MakePreviewText gave it) that are not plain, in order, not
// overlapping. Linear in the text's length. Line by line: a comment starts at the first ';' or
// "//" outside double quotes; before it, a line that starts with '[' is a section up to its
// ']', one that starts with '"' is a value (a string of a STR file), one with '=' a key and a
// value (blanks around them left out), any other a block's opening or end.
std::vector<TextSpan> HighlightIni(const char* text, size_t size);

// The lines of the text starting at byte `offset`: which line (from 1) holds that byte.
size_t LineAtOffset(const char* text, size_t size, size_t offset);
// The offset in the text where line `line` (from 1) starts; the end if it has fewer lines.
size_t OffsetOfLine(const char* text, size_t size, size_t line);
