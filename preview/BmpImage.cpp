// Windows bitmap file, as its public description lays it out. All fields little-endian:
//
//   offset size  field
//        0    2  "BM"
//        2    8  file size, reserved (not used)
//       10    4  offset of the pixels from the start of the file
//       14    4  info header size: 12 (BITMAPCOREHEADER), 40 (BITMAPINFOHEADER), 52, 56, 108
//                (V4), 124 (V5)
//   core header (12):  18 width (2), 20 height (2), 22 planes (2), 24 bits per pixel (2)
//   info header (40+): 18 width (4, signed), 22 height (4, signed: negative is top-down),
//                      26 planes (2), 28 bits per pixel (2), 30 compression (4: 0 RGB,
//                      3 bit fields, 6 alpha bit fields), 34 image size, 38 resolutions (8),
//                      46 colours used (4), 50 colours important (4),
//                      54 red, green, blue(, alpha) masks: inside a 52-byte or longer header,
//                      or after a 40-byte one for bit fields
//   then the palette (4 bytes blue, green, red, 0 each; 3 bytes after a core header),
//   and at the pixels' offset the rows, bottom-up unless the height is negative, each padded
//   to 4 bytes. Bits per pixel: 1, 4, 8 (palette), 16 (5-5-5 unless bit fields), 24, 32 (the
//   top byte unused unless bit fields give it as alpha).

#include "preview/BmpImage.h"

#include "preview/ChannelMask.h"
#include "preview/ImageCanvas.h"
#include "preview/LittleEndian.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr size_t kFileHeaderSize = 14;
constexpr size_t kPixelOffsetOffset = 10;
constexpr size_t kInfoSizeOffset = 14;
constexpr size_t kInfoOffset = 14;
constexpr uint32_t kCoreHeaderSize = 12;
constexpr uint32_t kInfoHeaderSize = 40;
constexpr size_t kMasksOffset = kInfoOffset + kInfoHeaderSize;

constexpr uint32_t kCompressionRgb = 0;
constexpr uint32_t kCompressionRle8 = 1;
constexpr uint32_t kCompressionRle4 = 2;
constexpr uint32_t kCompressionBitFields = 3;
constexpr uint32_t kCompressionAlphaBitFields = 6;

struct BmpLayout
{
    int64_t width = 0;
    int64_t height = 0;  // negative: rows stored top first
    unsigned bits = 0;
    uint32_t compression = kCompressionRgb;
    uint32_t coloursUsed = 0;
    uint32_t masks[4] = {0, 0, 0, 0};  // red, green, blue, alpha
    size_t paletteOffset = 0;
    unsigned paletteEntryBytes = 4;
};

bool Problem(std::string& problem, std::string text)
{
    problem = std::move(text);
    return false;
}

bool ReadLayout(const uint8_t* data, size_t size, BmpLayout& layout, std::string& problem)
{
    const uint32_t infoSize = ReadLe32(data + kInfoSizeOffset);
    if (!IsBmpInfoHeaderSize(infoSize))
        return Problem(problem, "info header size " + std::to_string(infoSize) +
                                    " (not 12, 40, 52, 56, 108 or 124)");
    if (kInfoOffset + infoSize > size)
        return Problem(problem, "info header " + ShortBy(kInfoOffset + infoSize, size));
    const uint8_t* info = data + kInfoOffset;
    if (infoSize == kCoreHeaderSize) {
        layout.width = ReadLe16(info + 4);
        layout.height = ReadLe16(info + 6);
        layout.bits = ReadLe16(info + 10);
        layout.paletteEntryBytes = 3;
    } else {
        layout.width = static_cast<int32_t>(ReadLe32(info + 4));
        layout.height = static_cast<int32_t>(ReadLe32(info + 8));
        layout.bits = ReadLe16(info + 14);
        layout.compression = ReadLe32(info + 16);
        layout.coloursUsed = ReadLe32(info + 32);
    }
    layout.paletteOffset = kInfoOffset + infoSize;

    switch (layout.compression) {
    case kCompressionRgb:
        break;
    case kCompressionBitFields:
    case kCompressionAlphaBitFields: {
        if (layout.bits != 16 && layout.bits != 32)
            return Problem(problem, "bit fields with " + std::to_string(layout.bits) +
                                        " bits per pixel (not 16 or 32)");
        // A 40-byte header has the masks after it (three, or four for alpha bit fields); a
        // longer one holds them itself: three in 52 bytes, four from 56 on.
        const unsigned count = infoSize == kInfoHeaderSize
                                   ? (layout.compression == kCompressionAlphaBitFields ? 4 : 3)
                                   : std::min(4u, (infoSize - kInfoHeaderSize) / 4);
        const size_t masksEnd = kMasksOffset + 4 * count;
        if (masksEnd > size)
            return Problem(problem, "bit-field masks " + ShortBy(masksEnd, size));
        for (unsigned i = 0; i < count; ++i)
            layout.masks[i] = ReadLe32(data + kMasksOffset + 4 * i);
        if (infoSize == kInfoHeaderSize)
            layout.paletteOffset = masksEnd;
        if ((layout.masks[0] | layout.masks[1] | layout.masks[2]) == 0)
            return Problem(problem, "bit-field masks are all zero");
        for (uint32_t mask : layout.masks) {
            if (layout.bits == 16 && mask > 0xFFFF)
                return Problem(problem, "bit-field mask wider than 16 bits");
            if (!ChannelMask(mask).IsContiguous())
                return Problem(problem, "bit-field mask is not one run of bits");
        }
        break;
    }
    case kCompressionRle8:
    case kCompressionRle4:
        return Problem(problem, std::string(layout.compression == kCompressionRle8 ? "RLE8"
                                                                                 : "RLE4") +
                                    " compression is not shown");
    default:
        return Problem(problem, "compression " + std::to_string(layout.compression) +
                                    " is not shown (only uncompressed and bit fields)");
    }
    switch (layout.bits) {
    case 1: case 4: case 8: case 16: case 24: case 32:
        break;
    default:
        return Problem(problem, std::to_string(layout.bits) +
                                    " bits per pixel (not 1, 4, 8, 16, 24 or 32)");
    }
    if (layout.width < 0)
        return Problem(problem, "negative width " + std::to_string(layout.width));
    return true;
}

// The palette's colours: as many as the header says are used, at most 2^bits; where it says
// nothing (a core header, or 0), all 2^bits or what fits before the pixels, if fewer.
bool ReadPalette(const uint8_t* data, size_t size, const BmpLayout& layout,
                 std::vector<uint32_t>& palette, std::string& problem)
{
    const uint32_t most = 1u << layout.bits;
    uint32_t count = most;
    if (layout.coloursUsed != 0 && layout.coloursUsed < most) {
        count = layout.coloursUsed;
    } else if (layout.coloursUsed == 0) {
        const uint64_t pixelsOffset = ReadLe32(data + kPixelOffsetOffset);
        if (pixelsOffset > layout.paletteOffset) {
            const uint64_t room = (pixelsOffset - layout.paletteOffset) / layout.paletteEntryBytes;
            count = room < most ? static_cast<uint32_t>(room) : most;
        }
    }
    const uint64_t end = layout.paletteOffset + BytesFor(count, layout.paletteEntryBytes);
    if (end > size)
        return Problem(problem, "palette " + ShortBy(end, size));
    palette.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* entry = data + layout.paletteOffset + i * layout.paletteEntryBytes;
        palette[i] = entry[0] | (entry[1] << 8) | (static_cast<uint32_t>(entry[2]) << 16) |
                     0xFF000000u;
    }
    return true;
}

std::string FormatPhrase(const BmpLayout& layout, bool withAlpha)
{
    std::string phrase = "BMP, " + std::to_string(layout.bits) + "-bit";
    if (layout.bits <= 8)
        phrase += " palette";
    else if (layout.compression != kCompressionRgb)
        phrase += withAlpha ? " bit fields with alpha" : " bit fields";
    else
        phrase += layout.bits == 16 ? " 5-5-5" : " RGB";
    phrase += layout.height < 0 ? ", top-down" : ", bottom-up";
    return phrase;
}

}  // namespace

bool IsBmpInfoHeaderSize(uint32_t size)
{
    return size == kCoreHeaderSize || size == kInfoHeaderSize || size == 52 || size == 56 ||
           size == 108 || size == 124;
}

ImageDecodeResult DecodeBmp(const uint8_t* data, size_t size, DecodedImage& image)
{
    ClearImage(image);
    if (size < 2 || data[0] != 'B' || data[1] != 'M')
        return RefuseImage(image, "no \"BM\" signature");
    if (size < kFileHeaderSize + 4)
        return RefuseImage(image, "header " + ShortBy(kFileHeaderSize + 4, size));
    BmpLayout layout;
    std::string problem;
    if (!ReadLayout(data, size, layout, problem))
        return RefuseImage(image, problem);
    std::vector<uint32_t> palette;
    if (layout.bits <= 8 && !ReadPalette(data, size, layout, palette, problem))
        return RefuseImage(image, problem);

    const bool topDown = layout.height < 0;
    const uint64_t height = topDown ? static_cast<uint64_t>(-layout.height)
                                    : static_cast<uint64_t>(layout.height);
    const uint64_t width = static_cast<uint64_t>(layout.width);
    const ImageDecodeResult checked = CheckImageSize(width, height);
    if (!checked.ok)
        return RefuseImage(image, checked.problem);
    const uint64_t stride = (BytesFor(width, layout.bits) + 31) / 32 * 4;
    const uint64_t rowBytes = (BytesFor(width, layout.bits) + 7) / 8;
    const uint64_t pixelsOffset = ReadLe32(data + kPixelOffsetOffset);
    // The last row's padding may be missing; its pixels may not.
    const uint64_t needed = pixelsOffset + stride * (height - 1) + rowBytes;
    if (needed > size)
        return RefuseImage(image, "pixel data " + ShortBy(needed, size));
    const ImageDecodeResult started = StartImage(width, height, image);
    if (!started.ok)
        return started;

    const bool bitFields = layout.compression != kCompressionRgb;
    const uint32_t defaultMasks16[3] = {0x7C00, 0x03E0, 0x001F};
    const ChannelMask red(bitFields ? layout.masks[0] : defaultMasks16[0]);
    const ChannelMask green(bitFields ? layout.masks[1] : defaultMasks16[1]);
    const ChannelMask blue(bitFields ? layout.masks[2] : defaultMasks16[2]);
    const ChannelMask alpha(bitFields ? layout.masks[3] : 0);
    const unsigned bits = layout.bits;
    for (uint32_t row = 0; row < image.height; ++row) {
        const uint8_t* p = data + pixelsOffset + stride * row;
        const uint32_t y = topDown ? row : image.height - 1 - row;
        const size_t first = static_cast<size_t>(y) * image.width;
        for (uint32_t x = 0; x < image.width; ++x) {
            if (bits <= 8) {
                const unsigned perByte = 8 / bits;
                const unsigned shift = 8 - bits * (x % perByte + 1);
                const unsigned index = (p[x / perByte] >> shift) & ((1u << bits) - 1);
                if (index >= palette.size())
                    return RefuseImage(image, "palette index " + std::to_string(index) +
                                                  " is past the palette's " +
                                                  std::to_string(palette.size()) + " colours");
                const uint32_t colour = palette[index];
                PutPixel(image, first + x, uint8_t(colour), uint8_t(colour >> 8),
                         uint8_t(colour >> 16), 255);
            } else if (bits == 24) {
                const uint8_t* pixel = p + 3 * size_t(x);
                PutPixel(image, first + x, pixel[0], pixel[1], pixel[2], 255);
            } else if (bits == 32 && !bitFields) {
                const uint8_t* pixel = p + 4 * size_t(x);
                PutPixel(image, first + x, pixel[0], pixel[1], pixel[2], 255);
            } else {
                const uint32_t value = bits == 16 ? ReadLe16(p + 2 * size_t(x))
                                                  : ReadLe32(p + 4 * size_t(x));
                PutPixel(image, first + x, blue.Expand(value), green.Expand(value),
                         red.Expand(value), alpha.Expand(value, 255));
            }
        }
    }
    image.hasAlpha = !alpha.IsEmpty();
    image.format = FormatPhrase(layout, image.hasAlpha);
    return started;
}
