// The TGA decoder on files written out by hand: each image type and pixel depth, each of the
// four origins, RLE packets across rows, and each way a file can be broken.

#include "preview/TgaImage.h"

#include "PreviewBytes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using namespace preview_test;

// Turns header fields and a list of bytes into a TGA file in memory, decodes it and compares
// pixels, alpha flag and format phrase. A test changes a TgaHeader, Tga() writes its fields in
// file order with the remaining bytes behind them, and Decode() runs DecodeTga on the result; the
// broken files go to ExpectRefusals instead. Nothing compares the header with the bytes that
// follow, so a test can declare more data than it supplies. Untouched, the defaults describe one
// uncompressed 24-bit pixel with a bottom-left origin.
struct TgaHeader
{
    uint8_t idLength = 0;
    uint8_t colourMapType = 0;
    uint8_t imageType = 2;
    uint16_t mapFirst = 0;
    uint16_t mapLength = 0;
    uint8_t mapBits = 0;
    uint16_t width = 1;
    uint16_t height = 1;
    uint8_t depth = 24;
    uint8_t descriptor = 0;
};

// Writes the 18 header bytes, then rest unchanged. The caller must lay rest out in file order:
// image ID, colour map, then pixels or packets, leaving out whatever the header does not declare.
Bytes Tga(const TgaHeader& h, const Bytes& rest)
{
    Bytes file = {h.idLength, h.colourMapType, h.imageType};
    PutLe16(file, h.mapFirst);
    PutLe16(file, h.mapLength);
    file.push_back(h.mapBits);
    // One 32-bit zero fills two 16-bit fields, x and y. Leaving it out would move the width from
    // byte 12 to byte 8 and shift the rest of the header with it.
    PutLe32(file, 0);  // origin
    PutLe16(file, h.width);
    PutLe16(file, h.height);
    file.push_back(h.depth);
    file.push_back(h.descriptor);
    Append(file, rest);
    return file;
}

DecodedImage Decode(const Bytes& file)
{
    return DecodeOk(DecodeTga, file);
}

// Six pixels A..F in file order, 24-bit: blue = 10 * n, green = n, red = 200 + n.
const Bytes kSixPixels = {10, 1, 201, 20, 2, 202, 30, 3, 203, 40, 4, 204, 50, 5, 205, 60, 6, 206};
// The same six pixels as a decoder should return them. The file stores three bytes a pixel, so the
// 255 is the opaque alpha that decoding adds. C is the third: 10 * 3 = 30, 3, 200 + 3 = 203. No
// two pixels share a value in a channel, so a swapped pixel or channel shows up.
constexpr Bgra A{10, 1, 201, 255}, B{20, 2, 202, 255}, C{30, 3, 203, 255}, D{40, 4, 204, 255},
    E{50, 5, 205, 255}, F{60, 6, 206, 255};

TEST(TgaImage, EachOriginPutsTheStoredRowsWhereTheyBelong)
{
    struct Case
    {
        uint8_t descriptor;
        // The expected pixels from the top row down and left to right, whichever corner the file
        // started from.
        std::vector<std::vector<uint8_t>> topFirst;
    };
    // Bit 0x20 of the descriptor means rows are stored top first, bit 0x10 that pixels run right
    // to left. The file holds A B C, then D E F. With 0x00 the first row stored is the lower one,
    // so the result starts D E F; 0x10 also mirrors each row, giving F E D, C B A.
    const Case cases[] = {
        {0x00, Pixels({D, E, F, A, B, C})},  // bottom left: the first row stored is the bottom
        {0x10, Pixels({F, E, D, C, B, A})},  // bottom right
        {0x20, Pixels({A, B, C, D, E, F})},  // top left
        {0x30, Pixels({C, B, A, F, E, D})},  // top right
    };
    for (const Case& c : cases) {
        // Streamed as a uint8_t the descriptor would print as a character, so it is widened to
        // show a number.
        SCOPED_TRACE(int(c.descriptor));
        TgaHeader header;
        header.width = 3;
        header.height = 2;
        header.descriptor = c.descriptor;
        const DecodedImage image = Decode(Tga(header, kSixPixels));
        EXPECT_EQ(image.width, 3u);
        EXPECT_EQ(image.height, 2u);
        EXPECT_EQ(PixelsOf(image), c.topFirst);
        // The low four bits of these descriptors are 0, which declares no attribute bits.
        EXPECT_FALSE(image.hasAlpha);
        EXPECT_EQ(image.format, "TGA, 24-bit true colour, uncompressed");
    }
}

TEST(TgaImage, EachPixelFormatGivesItsColours)
{
    struct Case
    {
        const char* name;
        TgaHeader header;
        // The bytes after the header: image ID, then colour map, then pixels, as far as the case
        // has them.
        Bytes rest;
        std::vector<std::vector<uint8_t>> pixels;
        bool hasAlpha;
        const char* format;
    };
    // The descriptor argument carries just the number of attribute bits; the top-left origin is
    // added here. Height stays at its default of 1, so the expected pixels stand in the order they
    // are stored.
    auto header = [](uint8_t type, uint8_t depth, uint8_t descriptor, uint16_t width) {
        TgaHeader h;
        h.imageType = type;
        h.depth = depth;
        h.descriptor = descriptor | 0x20;
        h.width = width;
        return h;
    };
    TgaHeader mapped = header(1, 8, 0, 3);
    mapped.colourMapType = 1;
    mapped.mapFirst = 2;  // index 2 is the map's first entry
    // Two entries starting at index 2 make 2 and 3 the valid indices. The pixel bytes 3, 2, 3
    // therefore pick the second entry, the first and the second again.
    mapped.mapLength = 2;
    mapped.mapBits = 24;
    TgaHeader mapped32 = mapped;
    mapped32.mapBits = 32;
    // Added to the origin bit this gives 0x28. The eight attribute bits belong to the 32-bit map
    // entries, since the pixels themselves are 8-bit indices.
    mapped32.descriptor |= 8;
    TgaHeader mapped16 = mapped;
    mapped16.mapBits = 16;
    mapped16.descriptor |= 1;
    TgaHeader trueWithMap = header(2, 24, 0, 1);  // a map in a true-colour file is skipped
    trueWithMap.colourMapType = 1;
    // Two entries of 16 bits take four bytes, the four 9s in the case below. The pixel 7, 8, 9 is
    // found only if exactly those are stepped over.
    trueWithMap.mapLength = 2;
    trueWithMap.mapBits = 16;
    TgaHeader withId = header(3, 8, 0, 1);
    withId.idLength = 3;

    // The 16-bit case reads its last two bytes as 0xC210: top bit 1 gives alpha 255, and the three
    // 5-bit fields hold 16 each, which scale from 0..31 to 132. In the second pixel, 0x03E0, the
    // top bit is 0, so green comes out with alpha 0. Where no attribute bits are declared, a
    // stored fourth byte or top bit is ignored and alpha is 255.
    const Case cases[] = {
        {"32-bit with 8 attribute bits", header(2, 32, 8, 2), {1, 2, 3, 4, 5, 6, 7, 0},
         Pixels({{1, 2, 3, 4}, {5, 6, 7, 0}}), true, "TGA, 32-bit true colour with alpha, uncompressed"},
        {"32-bit without attribute bits", header(2, 32, 0, 1), {1, 2, 3, 4},
         Pixels({{1, 2, 3, 255}}), false, "TGA, 32-bit true colour, uncompressed"},
        {"16-bit with 1 attribute bit", header(2, 16, 1, 4),
         {0x00, 0xFC, 0xE0, 0x03, 0x1F, 0x00, 0x10, 0xC2},
         Pixels({{0, 0, 255, 255}, {0, 255, 0, 0}, {255, 0, 0, 0}, {132, 132, 132, 255}}), true,
         "TGA, 16-bit true colour with alpha, uncompressed"},
        {"15-bit", header(2, 15, 0, 1), {0x00, 0xFC}, Pixels({{0, 0, 255, 255}}), false,
         "TGA, 15-bit true colour, uncompressed"},
        {"8-bit grey", header(3, 8, 0, 2), {0, 200}, Pixels({{0, 0, 0, 255}, {200, 200, 200, 255}}),
         false, "TGA, 8-bit grey, uncompressed"},
        {"colour-mapped, 24-bit map", mapped, {1, 2, 3, 4, 5, 6, 3, 2, 3},
         Pixels({{4, 5, 6, 255}, {1, 2, 3, 255}, {4, 5, 6, 255}}), false,
         "TGA, 8-bit colour-mapped (24-bit map), uncompressed"},
        {"colour-mapped, 32-bit map with alpha", mapped32, {1, 2, 3, 4, 5, 6, 7, 8, 3, 2, 3},
         Pixels({{5, 6, 7, 8}, {1, 2, 3, 4}, {5, 6, 7, 8}}), true,
         "TGA, 8-bit colour-mapped (32-bit map) with alpha, uncompressed"},
        {"colour-mapped, 16-bit map with alpha", mapped16, {0x00, 0xFC, 0x1F, 0x00, 3, 2, 2},
         Pixels({{255, 0, 0, 0}, {0, 0, 255, 255}, {0, 0, 255, 255}}), true,
         "TGA, 8-bit colour-mapped (16-bit map) with alpha, uncompressed"},
        {"true colour behind a map", trueWithMap, {9, 9, 9, 9, 7, 8, 9}, Pixels({{7, 8, 9, 255}}),
         false, "TGA, 24-bit true colour, uncompressed"},
        {"image ID skipped", withId, {'I', 'D', '!', 77}, Pixels({{77, 77, 77, 255}}), false,
         "TGA, 8-bit grey, uncompressed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DecodedImage image = Decode(Tga(c.header, c.rest));
        EXPECT_EQ(PixelsOf(image), c.pixels);
        EXPECT_EQ(image.hasAlpha, c.hasAlpha);
        EXPECT_EQ(image.format, c.format);
    }
}

TEST(TgaImage, RlePacketsRunAcrossRowsInEachImageType)
{
    // 3 x 2, bottom left: a run of 4 (crossing from the bottom row into the top one), then
    // two raw pixels.
    TgaHeader header;
    header.imageType = 10;
    header.width = 3;
    header.height = 2;
    // The high bit of a packet's first byte marks a run, and the low seven bits hold the count
    // less one. So 0x83 repeats the next pixel 4 times, and 0x01 is followed by 2 pixels as they
    // are. The run fills the bottom row and the first place of the top one; E and F complete the
    // top row, which comes first in the result.
    Bytes packets = {0x83, 10, 1, 201, 0x01, 50, 5, 205, 60, 6, 206};
    DecodedImage image = Decode(Tga(header, packets));
    EXPECT_EQ(PixelsOf(image), Pixels({A, E, F, A, A, A}));
    EXPECT_EQ(image.format, "TGA, 24-bit true colour, RLE");

    header.imageType = 11;  // grey
    header.depth = 8;
    header.descriptor = 0x20;
    // A run of 3 and a raw packet of 3, each filling one row. With the top-left origin the run's
    // row comes first.
    image = Decode(Tga(header, {0x82, 9, 0x02, 1, 2, 3}));
    EXPECT_EQ(PixelsOf(image), Pixels({{9, 9, 9, 255}, {9, 9, 9, 255}, {9, 9, 9, 255},
                                       {1, 1, 1, 255}, {2, 2, 2, 255}, {3, 3, 3, 255}}));
    EXPECT_EQ(image.format, "TGA, 8-bit grey, RLE");

    // Depth 8 and the top-left origin carry over from the grey image, as the same header is
    // changed further.
    header.imageType = 9;  // colour-mapped
    header.colourMapType = 1;
    header.mapLength = 2;
    header.mapBits = 24;
    // The first six bytes are the map, which is stored plain; the packets cover just the indices.
    // 0x84 repeats index 1 five times, and 0x00 introduces a single index 0.
    image = Decode(Tga(header, {1, 2, 3, 4, 5, 6, 0x84, 1, 0x00, 0}));
    EXPECT_EQ(PixelsOf(image), Pixels({{4, 5, 6, 255}, {4, 5, 6, 255}, {4, 5, 6, 255},
                                       {4, 5, 6, 255}, {4, 5, 6, 255}, {1, 2, 3, 255}}));
    EXPECT_EQ(image.format, "TGA, 8-bit colour-mapped (24-bit map), RLE");
}

TEST(TgaImage, BrokenFilesAreRefusedWithTheirReason)
{
    // Starts from a valid 2 x 1 header and lets the case spoil it. The parameter is a plain
    // function pointer, so the lambdas passed in must not capture anything.
    auto tga = [](void (*change)(TgaHeader&), const Bytes& rest) {
        TgaHeader header;
        header.width = 2;
        change(header);
        return Tga(header, rest);
    };
    // Exactly the six bytes that two 24-bit pixels need, so a case that spoils a header field does
    // not fail for want of pixel data.
    const Bytes twoPixels = {1, 2, 3, 4, 5, 6};
    // The shortfalls follow from the headers: an ID of 10 bytes with 3 present lacks 7, and 300
    // map entries of 4 bytes need 1200 where 6 are left, so 1194 are missing. At 16384 x 16384
    // each side is just within its limit and the product alone is refused. A packet yields at most
    // 128 pixels, so 4 bytes cannot fill 4000 x 4000.
    const std::vector<Refusal> refusals = {
        {"header cut", Bytes(17, 0), "header ends 1 byte short"},
        {"image type 4", tga([](TgaHeader& h) { h.imageType = 4; }, twoPixels), "image type 4"},
        {"image type 0 (no image)", tga([](TgaHeader& h) { h.imageType = 0; }, {}), "image type 0"},
        {"colour-map type 2", tga([](TgaHeader& h) { h.colourMapType = 2; }, twoPixels),
         "colour-map type 2"},
        {"mapped without a map", tga([](TgaHeader& h) { h.imageType = 1; h.depth = 8; }, {0, 0}),
         "without a colour map"},
        {"16-bit indices",
         tga([](TgaHeader& h) { h.imageType = 1; h.depth = 16; h.colourMapType = 1; h.mapBits = 24; },
             twoPixels),
         "16-bit colour-map indices"},
        {"8-bit map entries",
         tga([](TgaHeader& h) { h.imageType = 1; h.depth = 8; h.colourMapType = 1; h.mapBits = 8; },
             twoPixels),
         "entries of 8 bits"},
        {"8-bit true colour", tga([](TgaHeader& h) { h.depth = 8; }, twoPixels), "8-bit true colour"},
        {"16-bit grey", tga([](TgaHeader& h) { h.imageType = 3; h.depth = 16; }, twoPixels),
         "16-bit grey"},
        {"width 0", tga([](TgaHeader& h) { h.width = 0; }, {}), "width 0"},
        {"height 0", tga([](TgaHeader& h) { h.height = 0; }, {}), "height 0"},
        {"width above the side limit", tga([](TgaHeader& h) { h.width = 20000; }, {}),
         "width 20000 is above the limit of 16384"},
        {"more pixels than the limit",
         tga([](TgaHeader& h) { h.width = 16384; h.height = 16384; }, {}),
         "16384 x 16384 pixels is above the limit"},
        {"pixels cut", tga([](TgaHeader&) {}, {1, 2, 3, 4, 5}), "pixel data ends 1 byte short"},
        {"image ID past the end", tga([](TgaHeader& h) { h.idLength = 10; }, {1, 2, 3}),
         "image ID ends 7 bytes short"},
        {"colour map past the end",
         tga([](TgaHeader& h) { h.colourMapType = 1; h.mapLength = 300; h.mapBits = 32; }, twoPixels),
         "colour map ends 1194 bytes short"},
        {"index past the map",
         tga([](TgaHeader& h) { h.imageType = 1; h.depth = 8; h.colourMapType = 1; h.mapLength = 1;
                                // The map takes the bytes 1, 2, 3; of the indices 0 and 1 that
                                // follow, the first is valid and the second is refused.
                                h.mapBits = 24; },
             {1, 2, 3, 0, 1}),
         "colour-map index 1 is outside the map (1 entries from 0)"},
        {"index below the map's first",
         tga([](TgaHeader& h) { h.imageType = 1; h.depth = 8; h.colourMapType = 1; h.mapFirst = 5;
                                // With 5 as the map's only index, the pixel 5 passes and the pixel
                                // 4 falls below the range.
                                h.mapLength = 1; h.mapBits = 24; },
             {1, 2, 3, 5, 4}),
         "colour-map index 4 is outside the map (1 entries from 5)"},
        {"RLE index past the map",
         tga([](TgaHeader& h) { h.imageType = 9; h.depth = 8; h.colourMapType = 1; h.mapLength = 1;
                                // 0x81 is a run of two, so its one stored index, 9, has to be
                                // checked as well as raw ones.
                                h.mapBits = 24; },
             {1, 2, 3, 0x81, 9}),
         "colour-map index 9"},
        {"RLE run past the image", tga([](TgaHeader& h) { h.imageType = 10; }, {0x82, 1, 2, 3}),
         "RLE packet runs past the image (3 pixels where 2 are left)"},
        {"RLE raw packet past the image",
         tga([](TgaHeader& h) { h.imageType = 10; }, {0x00, 1, 2, 3, 0x01, 1, 2, 3, 4, 5, 6}),
         "RLE packet runs past the image (2 pixels where 1 are left)"},
        {"RLE data ends", tga([](TgaHeader& h) { h.imageType = 10; }, {0x00, 1, 2, 3}),
         "RLE data ends after 1 of 2 pixels"},
        {"RLE data far too short for the image",
         tga([](TgaHeader& h) { h.imageType = 10; h.width = 4000; h.height = 4000; }, {0xFF, 1, 2, 3}),
         "RLE data of 4 bytes cannot hold 16000000 pixels"},
        {"RLE raw packet cut", tga([](TgaHeader& h) { h.imageType = 10; }, {0x01, 1, 2, 3, 4}),
         "RLE packet ends 2 bytes short"},
    };
    ExpectRefusals(DecodeTga, refusals);
}

}  // namespace
