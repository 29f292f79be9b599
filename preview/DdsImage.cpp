// DirectDraw Surface, as its public description lays it out. All fields little-endian:
//
//   offset size  field
//        0    4  "DDS "
//        4    4  DDS_HEADER size: 124
//        8    4  flags
//       12    4  height
//       16    4  width
//       20    4  pitch or linear size (not trusted: the size is worked out from the format)
//       24    4  depth
//       28    4  mip-map count
//       32   44  reserved
//       76    4  DDS_PIXELFORMAT size: 32
//       80    4    flags: 0x1 alpha pixels, 0x4 fourCC, 0x40 RGB
//       84    4    fourCC: "DXT1", "DXT3", "DXT5" ("DX10" adds a header we do not read)
//       88    4    RGB bit count: 16, 24 or 32
//       92   16    red, green, blue and alpha masks
//      108   20  caps, caps2 (0x200 cube map), caps3, caps4, reserved
//      128       the surfaces: the first mip level of the first face comes first
//
// DXT blocks cover 4 x 4 pixels, row by row of blocks: DXT1 is 8 bytes (two 5-6-5 colours and
// 2-bit indices; colour 0 <= colour 1 means three colours and index 3 transparent), DXT3 and
// DXT5 put 8 bytes of alpha before the colour block (DXT3 4-bit alphas, DXT5 two alphas and
// 3-bit indices). Uncompressed rows are width * bytes per pixel, packed.

#include "preview/DdsImage.h"

#include "preview/ChannelMask.h"
#include "preview/HexDigits.h"
#include "preview/ImageCanvas.h"
#include "preview/LittleEndian.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

constexpr size_t kMagicSize = 4;
constexpr size_t kHeaderSize = 124;
constexpr size_t kDataOffset = kMagicSize + kHeaderSize;
constexpr size_t kHeaderSizeOffset = 4;
constexpr size_t kHeightOffset = 12;
constexpr size_t kWidthOffset = 16;
constexpr size_t kMipCountOffset = 28;
constexpr size_t kPixelFormatSizeOffset = 76;
constexpr size_t kPixelFormatFlagsOffset = 80;
constexpr size_t kFourCcOffset = 84;
constexpr size_t kRgbBitCountOffset = 88;
constexpr size_t kRedMaskOffset = 92;
constexpr size_t kGreenMaskOffset = 96;
constexpr size_t kBlueMaskOffset = 100;
constexpr size_t kAlphaMaskOffset = 104;
constexpr size_t kCaps2Offset = 112;
constexpr uint32_t kPixelFormatSize = 32;

constexpr uint32_t kAlphaPixelsFlag = 0x1;
constexpr uint32_t kFourCcFlag = 0x4;
constexpr uint32_t kRgbFlag = 0x40;
constexpr uint32_t kCubeMapCap = 0x200;

enum class DxtKind { Dxt1, Dxt3, Dxt5 };

// The four colours of a DXT colour block, 5-6-5 expanded to 8 bits per channel.
struct ColourPalette
{
    uint8_t bgra[4][4];
};

ColourPalette ReadColourPalette(const uint8_t* block, bool allowThreeColours)
{
    static const ChannelMask red(0xF800), green(0x07E0), blue(0x001F);
    const uint16_t c0 = ReadLe16(block);
    const uint16_t c1 = ReadLe16(block + 2);
    ColourPalette palette;
    const uint16_t ends[2] = {c0, c1};
    for (int i = 0; i < 2; ++i) {
        palette.bgra[i][0] = blue.Expand(ends[i]);
        palette.bgra[i][1] = green.Expand(ends[i]);
        palette.bgra[i][2] = red.Expand(ends[i]);
        palette.bgra[i][3] = 255;
    }
    const bool fourColours = !allowThreeColours || c0 > c1;
    for (int channel = 0; channel < 3; ++channel) {
        const unsigned a = palette.bgra[0][channel];
        const unsigned b = palette.bgra[1][channel];
        if (fourColours) {
            palette.bgra[2][channel] = static_cast<uint8_t>((2 * a + b) / 3);
            palette.bgra[3][channel] = static_cast<uint8_t>((a + 2 * b) / 3);
        } else {
            palette.bgra[2][channel] = static_cast<uint8_t>((a + b) / 2);
            palette.bgra[3][channel] = 0;
        }
    }
    palette.bgra[2][3] = 255;
    palette.bgra[3][3] = fourColours ? 255 : 0;
    return palette;
}

// The sixteen alphas of a DXT5 alpha block: two ends and 3-bit indices.
void ReadInterpolatedAlphas(const uint8_t* block, uint8_t alphas[16])
{
    const unsigned a0 = block[0];
    const unsigned a1 = block[1];
    uint8_t table[8] = {static_cast<uint8_t>(a0), static_cast<uint8_t>(a1)};
    if (a0 > a1) {
        for (unsigned i = 1; i < 7; ++i)
            table[i + 1] = static_cast<uint8_t>(((7 - i) * a0 + i * a1) / 7);
    } else {
        for (unsigned i = 1; i < 5; ++i)
            table[i + 1] = static_cast<uint8_t>(((5 - i) * a0 + i * a1) / 5);
        table[6] = 0;
        table[7] = 255;
    }
    uint64_t bits = 0;
    for (int i = 5; i >= 0; --i)
        bits = (bits << 8) | block[2 + i];
    for (int i = 0; i < 16; ++i)
        alphas[i] = table[(bits >> (3 * i)) & 7];
}

// The sixteen alphas of a DXT3 alpha block: 4 bits each, the first pixel in the low bits.
void ReadExplicitAlphas(const uint8_t* block, uint8_t alphas[16])
{
    for (int i = 0; i < 16; ++i) {
        const unsigned nibble = (block[i / 2] >> ((i % 2) * 4)) & 0x0F;
        alphas[i] = static_cast<uint8_t>(nibble * 17);
    }
}

void DecodeDxt(DxtKind kind, const uint8_t* p, DecodedImage& image)
{
    const uint32_t blocksWide = (image.width + 3) / 4;
    const uint32_t blocksHigh = (image.height + 3) / 4;
    for (uint32_t by = 0; by < blocksHigh; ++by) {
        for (uint32_t bx = 0; bx < blocksWide; ++bx) {
            uint8_t alphas[16];
            bool haveAlphas = false;
            if (kind == DxtKind::Dxt3) {
                ReadExplicitAlphas(p, alphas);
                haveAlphas = true;
                p += 8;
            } else if (kind == DxtKind::Dxt5) {
                ReadInterpolatedAlphas(p, alphas);
                haveAlphas = true;
                p += 8;
            }
            const ColourPalette palette = ReadColourPalette(p, kind == DxtKind::Dxt1);
            const uint32_t indices = ReadLe32(p + 4);
            p += 8;
            const uint32_t rows = std::min<uint32_t>(4, image.height - by * 4);
            const uint32_t columns = std::min<uint32_t>(4, image.width - bx * 4);
            for (uint32_t y = 0; y < rows; ++y) {
                for (uint32_t x = 0; x < columns; ++x) {
                    const unsigned i = y * 4 + x;
                    const uint8_t* colour = palette.bgra[(indices >> (2 * i)) & 3];
                    const size_t pixel =
                        (static_cast<size_t>(by) * 4 + y) * image.width + bx * 4 + x;
                    PutPixel(image, pixel, colour[0], colour[1], colour[2],
                             haveAlphas ? alphas[i] : colour[3]);
                }
            }
        }
    }
}

std::string MaskText(uint32_t mask)
{
    std::string text = "0x";
    AppendHexDigits(text, mask, 8);
    return text;
}

// Uncompressed pixels of 16, 24 or 32 bits described by masks.
ImageDecodeResult DecodeMasked(const uint8_t* data, size_t size, DecodedImage& image,
                               std::string& format)
{
    const uint32_t flags = ReadLe32(data + kPixelFormatFlagsOffset);
    const uint32_t bits = ReadLe32(data + kRgbBitCountOffset);
    if (bits != 16 && bits != 24 && bits != 32)
        return RefuseImage(image, "RGB of " + std::to_string(bits) + " bits (not 16, 24 or 32)");
    const bool withAlpha = (flags & kAlphaPixelsFlag) != 0;
    const uint32_t masks[4] = {ReadLe32(data + kBlueMaskOffset), ReadLe32(data + kGreenMaskOffset),
                               ReadLe32(data + kRedMaskOffset),
                               withAlpha ? ReadLe32(data + kAlphaMaskOffset) : 0};
    if ((masks[0] | masks[1] | masks[2]) == 0)
        return RefuseImage(image, "RGB masks are all zero");
    const uint64_t within = bits == 32 ? 0xFFFFFFFFu : (uint64_t(1) << bits) - 1;
    for (uint32_t mask : masks) {
        if (mask > within)
            return RefuseImage(image, "mask " + MaskText(mask) + " is wider than " +
                                          std::to_string(bits) + " bits");
        if (!ChannelMask(mask).IsContiguous())
            return RefuseImage(image, "mask " + MaskText(mask) + " is not one run of bits");
    }
    const uint32_t width = ReadLe32(data + kWidthOffset);
    const uint32_t height = ReadLe32(data + kHeightOffset);
    const ImageDecodeResult checked = CheckImageSize(width, height);
    if (!checked.ok)
        return RefuseImage(image, checked.problem);
    const unsigned pixelBytes = bits / 8;
    const uint64_t needed = BytesFor(uint64_t(width) * height, pixelBytes);
    if (needed > size - kDataOffset)
        return RefuseImage(image, "pixel data " + ShortBy(needed, size - kDataOffset));
    const ImageDecodeResult started = StartImage(width, height, image);
    if (!started.ok)
        return started;
    const size_t pixels = static_cast<size_t>(width) * height;

    const ChannelMask blue(masks[0]), green(masks[1]), red(masks[2]), alpha(masks[3]);
    const uint8_t* p = data + kDataOffset;
    for (size_t i = 0; i < pixels; ++i, p += pixelBytes) {
        uint32_t value = p[0] | (p[1] << 8);
        if (pixelBytes >= 3)
            value |= static_cast<uint32_t>(p[2]) << 16;
        if (pixelBytes == 4)
            value |= static_cast<uint32_t>(p[3]) << 24;
        PutPixel(image, i, blue.Expand(value), green.Expand(value), red.Expand(value),
                 alpha.Expand(value, 255));
    }
    image.hasAlpha = !alpha.IsEmpty();
    format = std::to_string(bits) + "-bit " + (image.hasAlpha ? "RGBA" : "RGB") + " (masks " +
             MaskText(masks[2]) + " " + MaskText(masks[1]) + " " + MaskText(masks[0]);
    if (image.hasAlpha)
        format += " " + MaskText(masks[3]);
    format += ")";
    return started;
}

std::string FourCcText(const uint8_t* p)
{
    std::string text;
    for (int i = 0; i < 4; ++i) {
        const char c = static_cast<char>(p[i]);
        text += (c >= 0x20 && c < 0x7F) ? c : '?';
    }
    return '"' + text + '"';
}

ImageDecodeResult DecodeCompressed(const uint8_t* data, size_t size, DecodedImage& image,
                                   std::string& format)
{
    const uint8_t* fourCc = data + kFourCcOffset;
    DxtKind kind;
    if (std::memcmp(fourCc, "DXT1", 4) == 0)
        kind = DxtKind::Dxt1;
    else if (std::memcmp(fourCc, "DXT3", 4) == 0)
        kind = DxtKind::Dxt3;
    else if (std::memcmp(fourCc, "DXT5", 4) == 0)
        kind = DxtKind::Dxt5;
    else if (std::memcmp(fourCc, "DX10", 4) == 0)
        return RefuseImage(image, "DX10 header (DXGI formats are not shown)");
    else
        return RefuseImage(image, "fourCC " + FourCcText(fourCc) +
                                      " is not DXT1, DXT3 or DXT5");
    const uint32_t width = ReadLe32(data + kWidthOffset);
    const uint32_t height = ReadLe32(data + kHeightOffset);
    const ImageDecodeResult checked = CheckImageSize(width, height);
    if (!checked.ok)
        return RefuseImage(image, checked.problem);
    const uint64_t blocks = (uint64_t(width) + 3) / 4 * ((uint64_t(height) + 3) / 4);
    const uint64_t needed = BytesFor(blocks, kind == DxtKind::Dxt1 ? 8 : 16);
    format = std::string(reinterpret_cast<const char*>(fourCc), 4);
    if (needed > size - kDataOffset)
        return RefuseImage(image, format + " data " + ShortBy(needed, size - kDataOffset));
    const ImageDecodeResult started = StartImage(width, height, image);
    if (!started.ok)
        return started;
    DecodeDxt(kind, data + kDataOffset, image);
    image.hasAlpha = true;
    return started;
}

}  // namespace

ImageDecodeResult DecodeDds(const uint8_t* data, size_t size, DecodedImage& image)
{
    ClearImage(image);
    if (size < kMagicSize || std::memcmp(data, "DDS ", kMagicSize) != 0)
        return RefuseImage(image, "no \"DDS \" signature");
    if (size < kDataOffset)
        return RefuseImage(image, "header " + ShortBy(kDataOffset, size));
    const uint32_t headerSize = ReadLe32(data + kHeaderSizeOffset);
    if (headerSize != kHeaderSize)
        return RefuseImage(image, "header size " + std::to_string(headerSize) + " (not 124)");
    const uint32_t pixelFormatSize = ReadLe32(data + kPixelFormatSizeOffset);
    if (pixelFormatSize != kPixelFormatSize)
        return RefuseImage(image, "pixel format size " + std::to_string(pixelFormatSize) +
                                      " (not 32)");

    const uint32_t flags = ReadLe32(data + kPixelFormatFlagsOffset);
    std::string format;
    ImageDecodeResult result;
    if (flags & kFourCcFlag)
        result = DecodeCompressed(data, size, image, format);
    else if (flags & kRgbFlag)
        result = DecodeMasked(data, size, image, format);
    else
        return RefuseImage(image, "pixel format is neither fourCC nor RGB (flags " +
                                      MaskText(flags) + ")");
    if (!result.ok)
        return result;

    image.format = "DDS, " + format;
    const uint32_t mipLevels = ReadLe32(data + kMipCountOffset);
    if (mipLevels > 1)
        image.format += ", " + std::to_string(mipLevels) + " mip levels";
    if (ReadLe32(data + kCaps2Offset) & kCubeMapCap)
        image.format += ", cube map (first face)";
    return result;
}
