// The BMP decoder on files written out by hand: each depth, bit fields in each header that can
// hold them, bottom-up and top-down rows with their padding, and each way a file can be broken.

#include "preview/BmpImage.h"

#include "PreviewBytes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

namespace {

using namespace preview_test;

// The fields a test may vary. The defaults describe a 1 x 1, 24-bit, uncompressed image, so a test
// sets just what it is about.
struct BmpHeader
{
    uint32_t infoSize = 40;
    int32_t width = 1;
    int32_t height = 1;
    uint16_t bits = 24;
    uint32_t compression = 0;
    uint32_t coloursUsed = 0;
    std::vector<uint32_t> masks;  // after a 40-byte header, inside a longer one
};

// File header, info header, masks, then `palette` and `pixels` as given; the pixels' offset
// points just past the palette.
Bytes Bmp(const BmpHeader& h, const Bytes& palette, const Bytes& pixels)
{
    // Built before the file header, because the pixels' offset depends on its final length.
    Bytes info;
    // The 12-byte header has 16-bit sizes and no room for compression, colour count or masks, so
    // those fields of `h` are ignored here.
    if (h.infoSize == 12) {
        PutLe32(info, 12);
        PutLe16(info, static_cast<uint16_t>(h.width));
        PutLe16(info, static_cast<uint16_t>(h.height));
        PutLe16(info, 1);
        PutLe16(info, h.bits);
    } else {
        PutLe32(info, h.infoSize);
        PutLe32(info, static_cast<uint32_t>(h.width));
        PutLe32(info, static_cast<uint32_t>(h.height));
        PutLe16(info, 1);
        PutLe16(info, h.bits);
        PutLe32(info, h.compression);
        PutLe32(info, 0);  // image size
        PutLe32(info, 2835);
        PutLe32(info, 2835);
        PutLe32(info, h.coloursUsed);
        PutLe32(info, 0);
        // Masks start at byte 40 in both layouts. With infoSize 40 they follow the header and are
        // not counted in its size; with 108, four masks reach byte 56 and 52 zero bytes fill the
        // rest.
        for (uint32_t mask : h.masks)
            PutLe32(info, mask);
        // The header grows but is not cut: a declared size of 20 still comes with all 40 bytes, so
        // that the size field alone is wrong.
        if (info.size() < h.infoSize)
            info.resize(h.infoSize, 0);
    }
    // 14 is the length of the file header. Without masks or palette the pixels start at 14 + 40 =
    // 54.
    const uint32_t pixelsOffset = static_cast<uint32_t>(14 + info.size() + palette.size());
    Bytes file = {'B', 'M'};
    PutLe32(file, pixelsOffset + static_cast<uint32_t>(pixels.size()));
    PutLe32(file, 0);
    PutLe32(file, pixelsOffset);
    Append(file, info);
    Append(file, palette);
    Append(file, pixels);
    return file;
}

DecodedImage Decode(const Bytes& file)
{
    return DecodeOk(DecodeBmp, file);
}

// The same stored bytes are decoded under both signs of the height, so a difference in the result
// comes from the row order alone.
TEST(BmpImage, RowsAreBottomUpUnlessTheHeightIsNegative)
{
    // 2 x 2 at 24 bits: rows of 6 bytes padded to 8.
    const Bytes rows = {1, 2, 3, 4, 5, 6, 0xEE, 0xEE, 7, 8, 9, 10, 11, 12, 0xEE, 0xEE};
    // Channels are in the file's order, blue, green, red. 24-bit pixels carry no alpha, so 255 is
    // expected.
    const Bgra first{1, 2, 3, 255}, second{4, 5, 6, 255}, third{7, 8, 9, 255},
        fourth{10, 11, 12, 255};
    BmpHeader header;
    header.width = 2;
    header.height = 2;
    DecodedImage image = Decode(Bmp(header, {}, rows));
    // The first stored row is the bottom one, so the second stored row, third and fourth, comes
    // out on top.
    EXPECT_EQ(PixelsOf(image), Pixels({third, fourth, first, second}));
    EXPECT_EQ(image.format, "BMP, 24-bit RGB, bottom-up");
    EXPECT_FALSE(image.hasAlpha);

    header.height = -2;
    image = Decode(Bmp(header, {}, rows));
    EXPECT_EQ(PixelsOf(image), Pixels({first, second, third, fourth}));
    EXPECT_EQ(image.format, "BMP, 24-bit RGB, top-down");

    // The last row's padding may be missing.
    Bytes unpadded = rows;
    // 14 bytes are one padded row of 8 and the 6 colour bytes of the last row. The height is still
    // -2 here.
    unpadded.resize(14);
    image = Decode(Bmp(header, {}, unpadded));
    EXPECT_EQ(PixelsOf(image), Pixels({first, second, third, fourth}));
}

// Every case is one row high, so row order plays no part and the pixel bytes can be followed by
// hand.
TEST(BmpImage, EachDepthGivesItsColours)
{
    // Palette entries: blue, green, red, unused.
    const Bytes palette4 = {10, 11, 12, 0, 20, 21, 22, 0, 30, 31, 32, 0, 40, 41, 42, 0};
    const Bgra p0{10, 11, 12, 255}, p1{20, 21, 22, 255}, p2{30, 31, 32, 255},
        p3{40, 41, 42, 255};
    struct Case
    {
        const char* name;
        BmpHeader header;
        Bytes palette;
        Bytes pixels;  // one row
        std::vector<std::vector<uint8_t>> decoded;
        bool hasAlpha;
        const char* format;
    };
    // Parameters run from the most to the least often changed. The colour count is not among them
    // and is set afterwards where a case needs it.
    auto header = [](uint16_t bits, int32_t width, uint32_t compression = 0,
                     std::vector<uint32_t> masks = {}, uint32_t infoSize = 40) {
        BmpHeader h;
        h.bits = bits;
        h.width = width;
        h.compression = compression;
        h.masks = std::move(masks);
        h.infoSize = infoSize;
        return h;
    };
    BmpHeader fourColours = header(8, 3);
    // Without a count, 8 bits would mean a full palette of 256 entries; the test supplies 4.
    fourColours.coloursUsed = 4;
    BmpHeader fourBit = header(4, 3);
    fourBit.coloursUsed = 4;
    // A core header has no count: its palette is what fits before the pixels.
    BmpHeader core = header(8, 2, 0, {}, 12);
    // Palette indices are packed from the high bits down: 0xA0 0x40 is 1010000001, the ten 1-bit
    // pixels, and 0x21 0x30 gives 2, 1, 3. The core header's palette has 3 bytes per entry, not 4.
    // 16-bit pixels are little-endian: 00 7C is 0x7C00, full red in 5-5-5, and 1F 80 is 0x801F,
    // full blue with the unused top bit set. The V4 case puts the red mask on the lowest byte, so
    // 1, 2, 3, 4 decodes to blue 3, green 2, red 1, alpha 4.
    const Case cases[] = {
        {"1-bit, across a byte", header(1, 10), {10, 11, 12, 0, 20, 21, 22, 0}, {0xA0, 0x40, 0, 0},
         Pixels({p1, p0, p1, p0, p0, p0, p0, p0, p0, p1}), false, "BMP, 1-bit palette, bottom-up"},
        {"4-bit with 4 colours used", fourBit, palette4, {0x21, 0x30, 0, 0},
         Pixels({p2, p1, p3}), false, "BMP, 4-bit palette, bottom-up"},
        {"8-bit with 4 colours used", fourColours, palette4, {3, 0, 2, 0}, Pixels({p3, p0, p2}),
         false, "BMP, 8-bit palette, bottom-up"},
        {"8-bit under a core header", core, {10, 11, 12, 20, 21, 22}, {1, 0, 0, 0},
         Pixels({p1, p0}), false, "BMP, 8-bit palette, bottom-up"},
        {"16-bit 5-5-5", header(16, 2), {}, {0x00, 0x7C, 0x1F, 0x80},
         Pixels({{0, 0, 255, 255}, {255, 0, 0, 255}}), false, "BMP, 16-bit 5-5-5, bottom-up"},
        {"16-bit bit fields 5-6-5", header(16, 2, 3, {0xF800, 0x07E0, 0x001F}), {},
         {0x00, 0xF8, 0xE0, 0x07}, Pixels({{0, 0, 255, 255}, {0, 255, 0, 255}}), false,
         "BMP, 16-bit bit fields, bottom-up"},
        {"32-bit: the top byte is unused", header(32, 1), {}, {1, 2, 3, 0},
         Pixels({{1, 2, 3, 255}}), false, "BMP, 32-bit RGB, bottom-up"},
        {"32-bit alpha bit fields after a 40-byte header",
         header(32, 1, 6, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}), {}, {1, 2, 3, 4},
         Pixels({{1, 2, 3, 4}}), true, "BMP, 32-bit bit fields with alpha, bottom-up"},
        {"32-bit bit fields with alpha in a V4 header",
         header(32, 1, 3, {0xFF, 0xFF00, 0xFF0000, 0xFF000000}, 108), {}, {1, 2, 3, 4},
         Pixels({{3, 2, 1, 4}}), true, "BMP, 32-bit bit fields with alpha, bottom-up"},
        {"32-bit bit fields without alpha in a 52-byte header",
         header(32, 1, 3, {0xFF0000, 0xFF00, 0xFF}, 52), {}, {1, 2, 3, 4},
         Pixels({{1, 2, 3, 255}}), false, "BMP, 32-bit bit fields, bottom-up"},
    };
    for (const Case& c : cases) {
        // Names the case in a failure message, since all cases share the same three checks.
        SCOPED_TRACE(c.name);
        const DecodedImage image = Decode(Bmp(c.header, c.palette, c.pixels));
        EXPECT_EQ(PixelsOf(image), c.decoded);
        EXPECT_EQ(image.hasAlpha, c.hasAlpha);
        EXPECT_EQ(image.format, c.format);
    }
}

// Each case spoils one thing in a small file and expects a text that names that fault, so a
// refusal for another reason does not pass.
TEST(BmpImage, BrokenFilesAreRefusedWithTheirReason)
{
    // A plain function pointer is enough because the lambdas passed in capture nothing.
    auto bmp = [](void (*change)(BmpHeader&), const Bytes& palette, const Bytes& pixels) {
        BmpHeader header;
        change(header);
        return Bmp(header, palette, pixels);
    };
    // One 24-bit pixel and the byte that pads its row to 4.
    const Bytes pixel = {1, 2, 3, 0};
    Bytes infoCut = Bmp(BmpHeader(), {}, pixel);
    // 30 bytes hold the file header and 16 of the info header's 40, hence 24 short.
    infoCut.resize(30);
    BmpHeader bitFields;
    bitFields.bits = 32;
    bitFields.compression = 3;
    // Compression 3 calls for three masks, 12 bytes, but `masks` is empty and the file ends at 54.
    Bytes masksCut = Bmp(bitFields, {}, {});
    // Here resize lengthens the file: 3 of the 12 mask bytes are present, hence 9 short.
    masksCut.resize(57);
    // Numbers in the texts follow from the input. 256 colours need 1024 bytes and 16 are given, so
    // 1008 are missing. Two rows of one 24-bit pixel need 4 + 3 bytes, as the last row's padding
    // may be absent, so 6 bytes are 1 short. INT32_MIN has no positive counterpart in 32 bits, yet
    // its height must be reported as 2147483648. 0xF0F0 has a gap between its set bits, and
    // 0x1F0000 starts at bit 16, past a 16-bit pixel.
    const std::vector<Refusal> refusals = {
        {"no signature", {'B', 'N', 0, 0}, "no \"BM\" signature"},
        {"file header cut", {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 40}, "header ends"},
        {"info header cut", infoCut, "info header ends 24 bytes short"},
        {"info header size", bmp([](BmpHeader& h) { h.infoSize = 20; }, {}, pixel),
         "info header size 20"},
        {"RLE8", bmp([](BmpHeader& h) { h.bits = 8; h.compression = 1; }, {}, pixel),
         "RLE8 compression is not shown"},
        {"JPEG inside", bmp([](BmpHeader& h) { h.compression = 4; }, {}, pixel), "compression 4"},
        {"2 bits per pixel", bmp([](BmpHeader& h) { h.bits = 2; }, {}, pixel), "2 bits per pixel"},
        {"bit fields at 24 bits",
         bmp([](BmpHeader& h) { h.compression = 3; h.masks = {0xFF, 0xFF00, 0xFF0000}; }, {}, pixel),
         "bit fields with 24 bits per pixel"},
        {"masks cut", masksCut, "bit-field masks ends 9 bytes short"},
        {"zero masks",
         bmp([](BmpHeader& h) { h.bits = 32; h.compression = 3; h.masks = {0, 0, 0}; }, {}, pixel),
         "masks are all zero"},
        {"mask not one run",
         bmp([](BmpHeader& h) { h.bits = 32; h.compression = 3; h.masks = {0xF0F0, 0, 0}; }, {}, pixel),
         "not one run of bits"},
        {"16-bit mask past 16 bits",
         bmp([](BmpHeader& h) { h.bits = 16; h.compression = 3; h.masks = {0x1F0000, 0, 0}; }, {},
             pixel),
         "wider than 16 bits"},
        {"negative width", bmp([](BmpHeader& h) { h.width = -1; }, {}, pixel), "negative width -1"},
        {"most negative height", bmp([](BmpHeader& h) { h.height = INT32_MIN; }, {}, pixel),
         "height 2147483648 is above the limit"},
        {"width 0", bmp([](BmpHeader& h) { h.width = 0; }, {}, pixel), "width 0"},
        {"height 0", bmp([](BmpHeader& h) { h.height = 0; }, {}, pixel), "height 0"},
        {"more pixels than the limit",
         bmp([](BmpHeader& h) { h.width = 16384; h.height = -16384; }, {}, pixel),
         "16384 x 16384 pixels is above the limit"},
        {"palette cut", bmp([](BmpHeader& h) { h.bits = 8; h.coloursUsed = 256; }, Bytes(16, 0), {}),
         "palette ends 1008 bytes short"},
        {"index past the palette",
         bmp([](BmpHeader& h) { h.bits = 8; h.coloursUsed = 2; }, Bytes(8, 0), {5, 0, 0, 0}),
         "palette index 5 is past the palette's 2 colours"},
        {"pixels cut", bmp([](BmpHeader& h) { h.height = 2; }, {}, {1, 2, 3, 0, 4, 5}),
         "pixel data ends 1 byte short"},
    };
    ExpectRefusals(DecodeBmp, refusals);
}

}  // namespace
