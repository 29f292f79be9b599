#include "preview/PreviewKind.h"

#include "preview/BmpImage.h"
#include "preview/LittleEndian.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

constexpr size_t kTextSniffBytes = 4096;

constexpr std::string_view kTextExtensions[] = {".ini", ".str", ".wnd", ".csv", ".xml",
                                                ".txt", ".cfg", ".lua", ".h",   ".inc",
                                                ".log", ".bat", ".json"};

bool StartsWith(const uint8_t* data, size_t size, const char* signature, size_t offset = 0)
{
    const size_t length = std::strlen(signature);
    return size >= offset + length && std::memcmp(data + offset, signature, length) == 0;
}

// "BM" starts many a text too ("BMP", "BMW = 3"): a bitmap also has a known info header size.
bool LooksLikeBmp(const uint8_t* data, size_t size)
{
    if (!StartsWith(data, size, "BM") || size < 18)
        return false;
    return IsBmpInfoHeaderSize(ReadLe32(data + 14));
}

// The name's extension, lower case, with its dot: "" where the last path part has none.
std::string LowerExtension(std::string_view name)
{
    const size_t part = name.find_last_of("\\/");
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || (part != std::string_view::npos && dot < part))
        return std::string();
    std::string extension(name.substr(dot));
    for (char& c : extension)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return extension;
}

// No NUL and no control characters but tab, line ends, form feed and the DOS end-of-file mark
// in the first bytes; any byte from 0x80 up is a letter of some 8-bit code page.
bool LooksLikeText(const uint8_t* data, size_t size)
{
    if (size == 0)
        return false;
    const size_t sniffed = std::min(size, kTextSniffBytes);
    for (size_t i = 0; i < sniffed; ++i) {
        const uint8_t c = data[i];
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != 0x1A)
            return false;
        if (c == 0x7F)
            return false;
    }
    return true;
}

}  // namespace

PreviewKind ChoosePreviewKind(std::string_view name, const uint8_t* data, size_t size)
{
    if (StartsWith(data, size, "DDS "))
        return PreviewKind::Dds;
    if (LooksLikeBmp(data, size))
        return PreviewKind::Bmp;
    if (StartsWith(data, size, "RIFF") && StartsWith(data, size, "WAVE", 8))
        return PreviewKind::Wav;
    const std::string extension = LowerExtension(name);
    if (extension == ".tga")
        return PreviewKind::Tga;
    if (std::find(std::begin(kTextExtensions), std::end(kTextExtensions), extension) !=
        std::end(kTextExtensions))
        return PreviewKind::Text;
    return LooksLikeText(data, size) ? PreviewKind::Text : PreviewKind::Hex;
}
