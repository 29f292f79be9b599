/*
 * Turns raw bytes into displayable text, then finds colour spans and line positions in it.
 * HighlightIni cuts the text into lines with LineEnd and has HighlightLine append each line's
 * spans. LineAtOffset and OffsetOfLine walk from the start with the same LineEnd, so they agree on
 * where lines begin. Offsets count bytes of the text passed in, not of the raw input, whose lone
 * line ends grow to two bytes.
 */
#include "preview/TextPreview.h"

#include <algorithm>
#include <cstring>

namespace {

bool IsLineEnd(char c)
{
    return c == '\r' || c == '\n';
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Where the line that starts at `start` ends (its first CR or LF, or the end), and where the
// next one starts.
size_t LineEnd(const char* text, size_t size, size_t start, size_t* next)
{
    // For "a\r\nb" from 0 this returns 1 and sets next to 3. While start < size, next lies beyond
    // start, which is what lets the callers' loops finish.
    size_t end = start;
    while (end < size && !IsLineEnd(text[end]))
        ++end;
    size_t after = end;
    if (after < size) {
        ++after;
        if (text[end] == '\r' && after < size && text[after] == '\n')
            ++after;
    }
    *next = after;
    return end;
}

void AddSpan(std::vector<TextSpan>& spans, size_t start, size_t end, TextRole role)
{
    // Dropping empty ranges here lets HighlightLine pass them unchecked, such as the missing value
    // of "Key =".
    if (end > start)
        spans.push_back({start, end - start, role});
}

// Where a comment starts in text[start, end) (';' or "//" outside double quotes), or end.
size_t CommentStart(const char* text, size_t start, size_t end)
{
    // Quote state starts afresh on each line, so an unclosed quote hides comment marks only up to
    // that line's end.
    bool quoted = false;
    for (size_t i = start; i < end; ++i) {
        const char c = text[i];
        if (c == '"')
            quoted = !quoted;
        else if (!quoted && (c == ';' || (c == '/' && i + 1 < end && text[i + 1] == '/')))
            return i;
    }
    return end;
}

size_t SkipBlanks(const char* text, size_t start, size_t end)
{
    while (start < end && IsBlank(text[start]))
        ++start;
    return start;
}

size_t TrimBlanks(const char* text, size_t start, size_t end)
{
    while (end > start && IsBlank(text[end - 1]))
        --end;
    return end;
}

// The spans of one line, text[start, end) without its line end.
void HighlightLine(const char* text, size_t start, size_t end, std::vector<TextSpan>& spans)
{
    // In "  Key = 5 ; x" the comment starts at 10, first is 2 and last is 9, giving key [2, 5),
    // value [8, 9) and comment [10, 13). Adding them left to right keeps the spans in order.
    const size_t comment = CommentStart(text, start, end);
    const size_t first = SkipBlanks(text, start, comment);
    const size_t last = TrimBlanks(text, first, comment);
    if (first < last) {
        const char* equals = static_cast<const char*>(std::memchr(text + first, '=', last - first));
        // Tested before '=', so "[A=B]" stays a section.
        if (text[first] == '[') {
            const char* close =
                static_cast<const char*>(std::memchr(text + first, ']', last - first));
            AddSpan(spans, first, close ? size_t(close - text) + 1 : last, TextRole::Section);
        } else if (text[first] == '"') {
            AddSpan(spans, first, last, TextRole::Value);  // a string of a STR file
        } else if (equals) {
            const size_t at = size_t(equals - text);
            AddSpan(spans, first, TrimBlanks(text, first, at), TextRole::Key);
            AddSpan(spans, SkipBlanks(text, at + 1, last), last, TextRole::Value);
        } else {
            // "Object Name", "End", "Draw W3DModelDraw ModuleTag_01": a block's opening or end.
            AddSpan(spans, first, last, TextRole::Section);
        }
    }
    AddSpan(spans, comment, end, TextRole::Comment);
}

}  // namespace

PreviewText MakePreviewText(const uint8_t* data, size_t size)
{
    PreviewText preview;
    const size_t taken = std::min(size, kMaxPreviewTextBytes);
    preview.cut = taken < size;
    std::string& text = preview.text;
    text.reserve(taken + taken / 16);
    bool lineOpen = false;
    for (size_t i = 0; i < taken; ++i) {
        const char c = static_cast<char>(data[i]);
        if (c == '\r' || c == '\n') {
            // The bound is taken, not size: a CR that is the last byte taken still becomes a full
            // CR LF.
            if (c == '\r' && i + 1 < taken && data[i + 1] == '\n')
                ++i;
            text += "\r\n";
            ++preview.lines;
            lineOpen = false;
        } else {
            text += c == '\0' ? ' ' : c;
            lineOpen = true;
        }
    }
    // Counts a last line without a line end: "a\nb" has 2 lines, "a\n" has 1 and empty input 0.
    if (lineOpen)
        ++preview.lines;
    return preview;
}

std::vector<TextSpan> HighlightIni(const char* text, size_t size)
{
    std::vector<TextSpan> spans;
    size_t start = 0;
    while (start < size) {
        size_t next = 0;
        const size_t end = LineEnd(text, size, start, &next);
        HighlightLine(text, start, end, spans);
        start = next;
    }
    return spans;
}

size_t LineAtOffset(const char* text, size_t size, size_t offset)
{
    size_t line = 1;
    size_t start = 0;
    const size_t target = std::min(offset, size);
    while (start < size) {
        size_t next = 0;
        const size_t end = LineEnd(text, size, start, &next);
        if (end == size || next > target)
            break;  // the last line, or the one whose line end holds the offset
        start = next;
        ++line;
    }
    return line;
}

size_t OffsetOfLine(const char* text, size_t size, size_t line)
{
    size_t start = 0;
    for (size_t current = 1; current < line; ++current) {
        if (start >= size)
            return size;
        size_t next = 0;
        LineEnd(text, size, start, &next);
        start = next;
    }
    return start;
}
