/*
 * Turns the first bytes of an entry into a PreviewContent. MakePreviewContent branches on the
 * kind: text is converted, coloured when its name calls for it, and measured; pictures go through
 * a decoder; sounds have their header read. What is too large, fails to decode or is asked for as
 * hex ends in MakeHexContent, so unreadable bytes give a headline and a hex view instead of an
 * error. Text and hex share one form, a text with its line starts and widest line, which must be
 * measured again whenever the text changes.
 */
#include "editor/PreviewContent.h"

#include "preview/BmpImage.h"
#include "preview/DdsImage.h"
#include "preview/HexView.h"
#include "preview/TgaImage.h"

#include <algorithm>
#include <cstdio>

namespace {

// Where each line starts and how wide the widest is, tabs expanded: what the text view needs
// to scroll, found once here rather than on every paint.
void MeasureLines(PreviewContent& content)
{
    const std::string& text = content.text;
    content.lineStarts.clear();
    // The first line starts at 0 even in an empty text, so there is at least one line. For
    // "a\r\nb\r\n" the starts are 0, 3 and 6; the last equals the text's size and is dropped
    // below, which leaves two lines.
    content.lineStarts.push_back(0);
    size_t column = 0;
    content.widestLine = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\n') {
            content.lineStarts.push_back(i + 1);
            content.widestLine = std::max(content.widestLine, column);
            column = 0;
        } else if (c == '\t') {
            // A tab moves to the next multiple of 8: from column 3 it adds 5 and reaches 8, from
            // column 8 it adds a full 8 and reaches 16.
            column += kPreviewTabColumns - column % kPreviewTabColumns;
        } else if (c != '\r') {
            ++column;
        }
    }
    content.widestLine = std::max(content.widestLine, column);
    // Text that ends with its line end has no further line to show.
    if (content.lineStarts.size() > 1 && content.lineStarts.back() == text.size())
        content.lineStarts.pop_back();
}

const char* KindName(PreviewKind kind)
{
    switch (kind) {
    case PreviewKind::Tga: return "TGA image";
    case PreviewKind::Dds: return "DDS image";
    case PreviewKind::Bmp: return "BMP image";
    case PreviewKind::Wav: return "sound";
    case PreviewKind::Text: return "text";
    case PreviewKind::Hex: break;
    }
    return "entry";
}

std::string Seconds(double seconds)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%.2f s", seconds);
    return text;
}

// The content returned shares `image`, so a canvas must not be passed in again while an earlier
// content that holds it may still be drawn.
PreviewContent ImageContent(PreviewKind kind, const std::vector<uint8_t>& bytes, const std::string& packedNote,
                            std::shared_ptr<DecodedImage> image)
{
    if (!image)
        image = std::make_shared<DecodedImage>();
    ImageDecodeResult result;
    switch (kind) {
    case PreviewKind::Tga: result = DecodeTga(bytes.data(), bytes.size(), *image); break;
    case PreviewKind::Dds: result = DecodeDds(bytes.data(), bytes.size(), *image); break;
    default: result = DecodeBmp(bytes.data(), bytes.size(), *image); break;
    }
    // CPreviewPicture::Compose indexes the pixels by width and height with no bounds check of its
    // own, so the buffer has to match exactly: 100 x 50 needs 20,000 bytes. The width is widened
    // first so that the product is not formed in 32 bits where size_t is larger.
    if (!result.ok || image->width == 0 || image->height == 0 ||
        image->bgra.size() != static_cast<size_t>(image->width) * image->height * 4)
        return MakeHexContent("Cannot show this " + std::string(KindName(kind)) + ": " +
                                  (result.problem.empty() ? "it decodes to no picture" : result.problem),
                              bytes.data(), bytes.size());
    PreviewContent content;
    content.shows = PreviewContent::Shows::Image;
    content.headline = image->format + ", " + PreviewNumber(image->width) + " x " + PreviewNumber(image->height) +
                       packedNote;
    content.image = std::move(image);
    return content;
}

}  // namespace

std::string PreviewNumber(uint64_t value)
{
    std::string digits = std::to_string(value);
    // Commas go in from the right, so the positions still to come do not shift: 1234567 becomes
    // 1234,567 and then 1,234,567. With three digits or fewer `at` starts at 0 or below and
    // nothing is inserted.
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(static_cast<size_t>(at), ",");
    return digits;
}

uint64_t PreviewBytesNeeded(PreviewKind kind, uint64_t wholeSize)
{
    switch (kind) {
    case PreviewKind::Text: return std::min<uint64_t>(wholeSize, kMaxPreviewTextBytes);
    case PreviewKind::Hex: return std::min<uint64_t>(wholeSize, kMaxHexViewBytes);
    // Pictures and sounds are decoded from their whole file, so their size is not capped here;
    // MakePreviewContent turns those above kMaxPreviewReadBytes into hex.
    default: return wholeSize;
    }
}

PreviewContent MakePreviewNote(const std::string& text)
{
    PreviewContent content;
    content.headline = text;
    return content;
}

PreviewContent MakeHexContent(const std::string& headline, const uint8_t* data, size_t size)
{
    PreviewContent content;
    content.shows = PreviewContent::Shows::Hex;
    content.headline = headline;
    // A copy of the bytes, cut to the hex limit: the caller may reuse its buffer, and LayOutHex
    // can lay the view out again later for another line width.
    content.hexBytes = std::make_shared<const std::vector<uint8_t>>(data, data + std::min(size, kMaxHexViewBytes));
    LayOutHex(content, content.hexBytesPerLine);
    return content;
}

void LayOutHex(PreviewContent& content, size_t bytesPerLine)
{
    // Dereferenced unchecked: `content` has to come from MakeHexContent, which sets the bytes
    // before it calls this.
    const std::vector<uint8_t>& bytes = *content.hexBytes;
    content.hexBytesPerLine = bytesPerLine;
    content.text = MakeHexView(bytes.data(), bytes.size(), bytesPerLine);
    MeasureLines(content);
}

bool IsIniLikeName(const std::string& name)
{
    const size_t dot = name.rfind('.');
    // A dot counts only in the last part of the path: in "data.ini\readme" a separator follows the
    // dot, so the name has no extension.
    if (dot == std::string::npos || name.find_first_of("\\/", dot) != std::string::npos)
        return false;
    std::string extension = name.substr(dot + 1);
    for (char& c : extension)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return extension == "ini" || extension == "wnd" || extension == "str" || extension == "inc";
}

PreviewContent MakePreviewContent(const std::string& name, PreviewKind kind, std::vector<uint8_t>& bytes,
                                  uint64_t wholeSize, bool packed, std::shared_ptr<DecodedImage> canvas)
{
    const std::string packedNote = packed ? ", stored compressed" : "";
    // Tests the entry's whole size, since `bytes` may hold just its beginning. Text and hex are
    // exempt because they can show a beginning alone.
    if (kind != PreviewKind::Text && kind != PreviewKind::Hex && wholeSize > kMaxPreviewReadBytes)
        return MakeHexContent("This " + std::string(KindName(kind)) + " is too large to preview (" +
                                  PreviewNumber(wholeSize) + " bytes); its first bytes in hex",
                              bytes.data(), bytes.size());
    switch (kind) {
    case PreviewKind::Text: {
        PreviewContent content;
        PreviewText text = MakePreviewText(bytes.data(), bytes.size());
        content.shows = PreviewContent::Shows::Text;
        // The text moves to its final place before it is coloured and measured, as the spans and
        // line starts both refer to content.text.
        content.text = std::move(text.text);
        if (IsIniLikeName(name))
            content.spans = HighlightIni(content.text.data(), content.text.size());
        MeasureLines(content);
        content.headline = "Text, " + PreviewNumber(content.lineStarts.size()) +
                           (content.lineStarts.size() == 1 ? " line" : " lines") + packedNote;
        if (text.cut || wholeSize > bytes.size())
            content.headline += "; the first " + PreviewNumber(bytes.size()) + " of " + PreviewNumber(wholeSize) +
                                " bytes shown";
        return content;
    }
    case PreviewKind::Tga:
    case PreviewKind::Dds:
    case PreviewKind::Bmp: return ImageContent(kind, bytes, packedNote, std::move(canvas));
    case PreviewKind::Wav: {
        PreviewContent content;
        std::string problem;
        if (!ReadWavInfo(bytes.data(), bytes.size(), content.wav, problem))
            return MakeHexContent("Cannot show this sound: " + problem, bytes.data(), bytes.size());
        content.shows = PreviewContent::Shows::Sound;
        content.headline = content.wav.format + ", " + Seconds(content.wav.seconds) + packedNote;
        // The bytes are taken last, because the failure path above still shows them in hex. They
        // are shared so that the pane can keep them alive while they play.
        content.sound = std::make_shared<const std::vector<uint8_t>>(std::move(bytes));
        return content;
    }
    case PreviewKind::Hex: break;
    }
    const std::string headline = wholeSize > bytes.size()
                                     ? PreviewNumber(wholeSize) + " bytes; the first " + PreviewNumber(bytes.size()) +
                                           " in hex" + packedNote
                                     : PreviewNumber(wholeSize) + " bytes in hex" + packedNote;
    return MakeHexContent(headline, bytes.data(), bytes.size());
}
