// libFuzzer entry point for the text side of the preview: the text made of any bytes, its
// highlighting, the line and offset look-ups, the hex view and the choice of view. Whatever
// the bytes: the text has only CR LF line ends, the spans lie in order inside it, each line's
// offset maps back to that line, and the hex view has 80 characters a line of 16 bytes.

#include "preview/HexView.h"
#include "preview/PreviewKind.h"
#include "preview/TextPreview.h"

#include <cstdlib>
#include <string>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const PreviewText preview = MakePreviewText(data, size);
    const std::string& text = preview.text;
    Check(!preview.cut && text.size() <= 2 * size);
    size_t lineEnds = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        Check(text[i] != '\0');
        if (text[i] == '\r') {
            Check(i + 1 < text.size() && text[i + 1] == '\n');
            ++lineEnds;
        } else if (text[i] == '\n') {
            Check(i > 0 && text[i - 1] == '\r');
        }
    }
    const bool lastLineOpen = !text.empty() && text.back() != '\n';
    Check(preview.lines == lineEnds + (lastLineOpen ? 1 : 0));

    size_t end = 0;
    for (const TextSpan& span : HighlightIni(text.data(), text.size())) {
        Check(span.start >= end && span.length > 0 && span.length <= text.size() - span.start);
        Check(span.role != TextRole::Plain);
        end = span.start + span.length;
    }
    // The raw bytes too, with lone CRs and LFs.
    const char* raw = reinterpret_cast<const char*>(data);
    HighlightIni(raw, size);

    for (size_t line = 1; line <= preview.lines + 1; ++line) {
        const size_t offset = OffsetOfLine(text.data(), text.size(), line);
        Check(offset <= text.size());
        if (offset < text.size())
            Check(LineAtOffset(text.data(), text.size(), offset) == line);
    }
    if (size > 0)
        Check(LineAtOffset(raw, size, size - 1) <= size);

    const std::string hex = MakeHexView(data, size);
    const size_t shown = size < kMaxHexViewBytes ? size : kMaxHexViewBytes;
    const size_t lastLine = shown % 16;
    Check(hex.size() == shown / 16 * 80 + (lastLine != 0 ? 64 + lastLine : 0));
    const std::string name(raw, size < 40 ? size : 40);
    ChoosePreviewKind(name, data, size);
    return 0;
}
