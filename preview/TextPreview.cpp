#include "preview/TextPreview.h"

PreviewText MakePreviewText(const uint8_t* data, size_t size)
{
    (void)data;
    (void)size;
    return PreviewText();
}

std::vector<TextSpan> HighlightIni(const char* text, size_t size)
{
    (void)text;
    (void)size;
    return {};
}

size_t LineAtOffset(const char* text, size_t size, size_t offset)
{
    (void)text;
    (void)size;
    (void)offset;
    return 1;
}

size_t OffsetOfLine(const char* text, size_t size, size_t line)
{
    (void)text;
    (void)line;
    return size;
}
