/*
 * Builds small image and sound files in memory as byte strings, with the header fields and sample
 * data laid out by hand. The two little-endian writers and the pixel writer append to a growing
 * string, so the order of calls is the file layout. Image content comes from a callback asked for
 * a pixel by column and row, row 0 being the top, except for the DXT5 texture, which repeats one
 * block, and the sound, which is silence.
 */
#include "PreviewFiles.h"

namespace preview_files {

namespace {

// Low byte first: 0x1234 becomes 34 12. Bits above the sixteenth are dropped.
void Le16(std::string& out, uint32_t value)
{
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}

void Le32(std::string& out, uint32_t value)
{
    Le16(out, value & 0xFFFF);
    Le16(out, value >> 16);
}

// Blue, green, red and then alpha is the byte order that the TGA, DDS and BMP writers here share.
void Append(std::string& out, const Bgra& pixel, bool alpha)
{
    out += static_cast<char>(pixel.b);
    out += static_cast<char>(pixel.g);
    out += static_cast<char>(pixel.r);
    if (alpha)
        out += static_cast<char>(pixel.a);
}

bool Same(const Bgra& one, const Bgra& other)
{
    return one.b == other.b && one.g == other.g && one.r == other.r && one.a == other.a;
}

// The 124-byte header after "DDS ", with the pixel format's flags, four-character code, bit
// count and masks as given.
std::string DdsHeader(uint32_t width, uint32_t height, uint32_t pitchOrLinearSize, uint32_t formatFlags,
                      const char* fourCc, uint32_t bits, const uint32_t masks[4])
{
    std::string out = "DDS ";
    Le32(out, 124);
    // The size field after the width is a total byte count for compressed data (0x80000) and a row
    // pitch otherwise (0x8).
    Le32(out, 0x1 | 0x2 | 0x4 | 0x1000 | (fourCc != nullptr ? 0x80000 : 0x8));  // caps, height, width, format, size
    Le32(out, height);
    Le32(out, width);
    Le32(out, pitchOrLinearSize);
    Le32(out, 0);  // depth
    Le32(out, 0);  // mip levels
    for (int i = 0; i < 11; ++i)
        Le32(out, 0);
    Le32(out, 32);
    Le32(out, formatFlags);
    // Four bytes go out either way, which keeps the header at its fixed length.
    if (fourCc != nullptr)
        out.append(fourCc, 4);
    else
        Le32(out, 0);
    Le32(out, bits);
    for (int i = 0; i < 4; ++i)
        Le32(out, masks[i]);
    Le32(out, 0x1000);  // a texture
    for (int i = 0; i < 4; ++i)
        Le32(out, 0);
    return out;
}

}  // namespace

std::string Tga32(uint32_t width, uint32_t height, const PixelAt& pixel, bool rle)
{
    std::string out;
    out += '\0';                         // no identification field
    out += '\0';                         // no colour map
    out += static_cast<char>(rle ? 10 : 2);
    out.append(5, '\0');                 // colour map: first index, length, entry size
    Le16(out, 0);                        // x origin
    Le16(out, 0);                        // y origin
    Le16(out, width);
    Le16(out, height);
    out += static_cast<char>(32);
    out += static_cast<char>(0x20 | 8);  // top row first, 8 alpha bits
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width;) {
            if (!rle) {
                Append(out, pixel(x++, y), true);
                continue;
            }
            const Bgra first = pixel(x, y);
            uint32_t run = 1;
            // A packet's count is stored less one in seven bits, hence at most 128 pixels, and a
            // run stops at the row's end. A row of 300 equal pixels gives runs of 128, 128 and 44,
            // with head bytes FF, FF and AB. The callback may be asked twice for one pixel, so it
            // must answer the same each time.
            while (run < 128 && x + run < width && Same(pixel(x + run, y), first))
                ++run;
            out += static_cast<char>(0x80 | (run - 1));
            Append(out, first, true);
            x += run;
        }
    }
    return out;
}

std::string DdsArgb(uint32_t width, uint32_t height, const PixelAt& pixel)
{
    // Read as a little-endian number, the bytes B, G, R, A put blue lowest and alpha highest.
    const uint32_t masks[4] = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
    std::string out = DdsHeader(width, height, width * 4, 0x40 | 0x1, nullptr, 32, masks);  // RGB with alpha
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            Append(out, pixel(x, y), true);
    return out;
}

std::string DdsDxt5(uint32_t width, uint32_t height, uint16_t blockColour565)
{
    const uint32_t masks[4] = {0, 0, 0, 0};
    // Blocks cover 4 by 4 pixels and partial ones count whole: 5 by 4 pixels take 2 blocks, 32
    // bytes.
    const uint32_t blocks = ((width + 3) / 4) * ((height + 3) / 4);
    std::string out = DdsHeader(width, height, blocks * 16, 0x4, "DXT5", 0, masks);
    std::string block;
    block += static_cast<char>(255);  // alpha 0 and 1 both opaque, every index 0
    block += static_cast<char>(255);
    block.append(6, '\0');
    // Both end colours are equal, and the zero indices below pick the first for all 16 pixels.
    Le16(block, blockColour565);
    Le16(block, blockColour565);
    block.append(4, '\0');
    out.reserve(out.size() + static_cast<size_t>(blocks) * 16);
    for (uint32_t i = 0; i < blocks; ++i)
        out += block;
    return out;
}

std::string Bmp24(uint32_t width, uint32_t height, const PixelAt& pixel)
{
    // Rows are padded to a multiple of four bytes: 5 pixels are 15 bytes, stored as 16.
    const uint32_t stride = (width * 3 + 3) / 4 * 4;
    std::string out = "BM";
    // The pixels start after 54 bytes, a 14-byte file header and a 40-byte info header.
    Le32(out, 54 + stride * height);
    Le32(out, 0);
    Le32(out, 54);
    Le32(out, 40);
    Le32(out, width);
    Le32(out, height);  // positive: the bottom row first
    Le16(out, 1);
    Le16(out, 24);
    Le32(out, 0);
    Le32(out, stride * height);
    Le32(out, 2835);
    Le32(out, 2835);
    Le32(out, 0);
    Le32(out, 0);
    for (uint32_t row = 0; row < height; ++row) {
        const size_t start = out.size();
        for (uint32_t x = 0; x < width; ++x)
            Append(out, pixel(x, height - 1 - row), false);
        out.append(start + stride - out.size(), '\0');
    }
    return out;
}

std::string Wav16(uint16_t channels, uint32_t rate, uint32_t frames)
{
    const uint32_t dataSize = frames * channels * 2;
    std::string out = "RIFF";
    // The RIFF size leaves out its own first 8 bytes: 100 stereo frames are 400 data bytes, so 436
    // here in a 444-byte file.
    Le32(out, 36 + dataSize);
    out += "WAVEfmt ";
    Le32(out, 16);
    Le16(out, 1);
    Le16(out, channels);
    Le32(out, rate);
    Le32(out, rate * channels * 2);
    Le16(out, channels * 2);
    Le16(out, 16);
    out += "data";
    Le32(out, dataSize);
    out.append(dataSize, '\0');
    return out;
}

}  // namespace preview_files
