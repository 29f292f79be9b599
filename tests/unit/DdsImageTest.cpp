// The DDS decoder on files written out by hand: DXT1 in both of its modes, DXT3, DXT5 in both
// of its alpha modes, sizes that are not multiples of the block, uncompressed pixels by their
// masks, and each way a header can be broken or lie.

#include "preview/DdsImage.h"

#include "PreviewBytes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace preview_test;

constexpr uint32_t kAlphaPixels = 0x1;
constexpr uint32_t kFourCc = 0x4;
constexpr uint32_t kRgb = 0x40;

struct DdsHeader
{
    uint32_t headerSize = 124;
    uint32_t width = 4;
    uint32_t height = 4;
    uint32_t pitch = 0;
    uint32_t mipCount = 1;
    uint32_t formatSize = 32;
    uint32_t formatFlags = kFourCc;
    const char* fourCc = "DXT1";
    uint32_t bits = 0;
    uint32_t masks[4] = {0, 0, 0, 0};  // red, green, blue, alpha
    uint32_t caps2 = 0;
};

Bytes Dds(const DdsHeader& h, const Bytes& data)
{
    Bytes file;
    PutText(file, "DDS ");
    PutLe32(file, h.headerSize);
    PutLe32(file, 0x1007);  // caps, height, width, pixel format
    PutLe32(file, h.height);
    PutLe32(file, h.width);
    PutLe32(file, h.pitch);
    PutLe32(file, 0);  // depth
    PutLe32(file, h.mipCount);
    file.resize(76, 0);
    PutLe32(file, h.formatSize);
    PutLe32(file, h.formatFlags);
    file.insert(file.end(), h.fourCc, h.fourCc + 4);
    PutLe32(file, h.bits);
    for (uint32_t mask : h.masks)
        PutLe32(file, mask);
    PutLe32(file, 0x1000);  // caps: texture
    PutLe32(file, h.caps2);
    file.resize(128, 0);
    Append(file, data);
    return file;
}

DecodedImage Decode(const Bytes& file)
{
    return DecodeOk(DecodeDds, file);
}

// The colours of a block whose rows each use indices 0, 1, 2, 3 from left to right.
const Bytes kIndicesByColumn = {0xE4, 0xE4, 0xE4, 0xE4};

std::vector<std::vector<uint8_t>> FourRowsOf(std::initializer_list<Bgra> row)
{
    std::vector<std::vector<uint8_t>> pixels;
    for (int y = 0; y < 4; ++y)
        for (const Bgra& p : row)
            pixels.push_back({p.b, p.g, p.r, p.a});
    return pixels;
}

TEST(DdsImage, Dxt1InterpolatesFourColoursOrThreeAndTransparent)
{
    // Red 0xF800 above blue 0x001F: four colours, two thirds of the way each.
    Bytes block = {0x00, 0xF8, 0x1F, 0x00};
    Append(block, kIndicesByColumn);
    DecodedImage image = Decode(Dds(DdsHeader(), block));
    EXPECT_EQ(PixelsOf(image), FourRowsOf({{0, 0, 255, 255}, {255, 0, 0, 255},
                                           {85, 0, 170, 255}, {170, 0, 85, 255}}));
    EXPECT_TRUE(image.hasAlpha);
    EXPECT_EQ(image.format, "DDS, DXT1");

    // Blue below red: three colours, the half-way one, and index 3 transparent black.
    block = {0x1F, 0x00, 0x00, 0xF8};
    Append(block, kIndicesByColumn);
    image = Decode(Dds(DdsHeader(), block));
    EXPECT_EQ(PixelsOf(image), FourRowsOf({{255, 0, 0, 255}, {0, 0, 255, 255},
                                           {127, 0, 127, 255}, {0, 0, 0, 0}}));

    // Equal colours are the three-colour mode too.
    block = {0xE0, 0x07, 0xE0, 0x07, 0xFF, 0xFF, 0xFF, 0xFF};
    image = Decode(Dds(DdsHeader(), block));
    EXPECT_EQ(PixelsOf(image)[5], (std::vector<uint8_t>{0, 0, 0, 0}));
}

TEST(DdsImage, SidesThatAreNotMultiplesOfFourTakeTheBlocksTopLeftPart)
{
    // 5 x 2: two blocks; the second block's first column is the fifth pixel of each row.
    DdsHeader header;
    header.width = 5;
    header.height = 2;
    const Bytes blocks = {0x00, 0xF8, 0x00, 0xF8, 0, 0, 0, 0,   // all red
                          0x1F, 0x00, 0x1F, 0x00, 0, 0, 0, 0};  // all blue
    const DecodedImage image = Decode(Dds(header, blocks));
    const Bgra red{0, 0, 255, 255}, blue{255, 0, 0, 255};
    EXPECT_EQ(PixelsOf(image), Pixels({red, red, red, red, blue, red, red, red, red, blue}));
}

TEST(DdsImage, Dxt3HasFourBitAlphasAndAlwaysFourColours)
{
    // Alphas 0, 1, ..., 15 in pixel order; colours white over black with c0 <= c1 would be the
    // three-colour mode in DXT1, but DXT3 always has four.
    Bytes block = {0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE,
                   0x00, 0x00, 0xFF, 0xFF};
    Append(block, kIndicesByColumn);
    DdsHeader header;
    header.fourCc = "DXT3";
    const DecodedImage image = Decode(Dds(header, block));
    const std::vector<std::vector<uint8_t>> pixels = PixelsOf(image);
    ASSERT_EQ(pixels.size(), 16u);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(pixels[i][3], i * 17) << i;
    EXPECT_EQ(pixels[3], (std::vector<uint8_t>{170, 170, 170, 51}));  // (0 + 2 * 255) / 3
    EXPECT_EQ(pixels[2], (std::vector<uint8_t>{85, 85, 85, 34}));
    EXPECT_EQ(image.format, "DDS, DXT3");
}

TEST(DdsImage, Dxt5InterpolatesEightAlphasOrSixAndTheEnds)
{
    struct Case
    {
        uint8_t a0, a1;
        std::vector<int> alphas;  // of indices 0..7
    };
    const Case cases[] = {
        {255, 0, {255, 0, 218, 182, 145, 109, 72, 36}},  // a0 > a1: six between
        {0, 255, {0, 255, 51, 102, 153, 204, 0, 255}},   // a0 <= a1: four between, 0 and 255
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.a0));
        // Pixels 0..7 take indices 0..7, pixels 8..15 index 0.
        Bytes block = {c.a0, c.a1, 0x88, 0xC6, 0xFA, 0x00, 0x00, 0x00,
                       0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0};
        DdsHeader header;
        header.fourCc = "DXT5";
        header.mipCount = 3;
        const DecodedImage image = Decode(Dds(header, block));
        const std::vector<std::vector<uint8_t>> pixels = PixelsOf(image);
        ASSERT_EQ(pixels.size(), 16u);
        for (int i = 0; i < 16; ++i) {
            EXPECT_EQ(pixels[i][3], i < 8 ? c.alphas[i] : c.alphas[0]) << i;
            EXPECT_EQ(pixels[i][0], 255);
        }
        EXPECT_EQ(image.format, "DDS, DXT5, 3 mip levels");
    }
}

TEST(DdsImage, UncompressedPixelsFollowTheirMasks)
{
    struct Case
    {
        const char* name;
        uint32_t flags;
        uint32_t bits;
        uint32_t masks[4];
        Bytes data;  // two pixels
        std::vector<std::vector<uint8_t>> pixels;
        bool hasAlpha;
        const char* format;
    };
    const Case cases[] = {
        {"32-bit BGRA", kRgb | kAlphaPixels, 32, {0xFF0000, 0xFF00, 0xFF, 0xFF000000},
         {1, 2, 3, 4, 5, 6, 7, 8}, Pixels({{1, 2, 3, 4}, {5, 6, 7, 8}}), true,
         "DDS, 32-bit RGBA (masks 0x00FF0000 0x0000FF00 0x000000FF 0xFF000000)"},
        {"32-bit RGBA order", kRgb | kAlphaPixels, 32, {0xFF, 0xFF00, 0xFF0000, 0xFF000000},
         {1, 2, 3, 4, 5, 6, 7, 8}, Pixels({{3, 2, 1, 4}, {7, 6, 5, 8}}), true,
         "DDS, 32-bit RGBA (masks 0x000000FF 0x0000FF00 0x00FF0000 0xFF000000)"},
        {"alpha mask without the alpha flag", kRgb, 32, {0xFF0000, 0xFF00, 0xFF, 0xFF000000},
         {1, 2, 3, 4, 5, 6, 7, 8}, Pixels({{1, 2, 3, 255}, {5, 6, 7, 255}}), false,
         "DDS, 32-bit RGB (masks 0x00FF0000 0x0000FF00 0x000000FF)"},
        {"24-bit", kRgb, 24, {0xFF0000, 0xFF00, 0xFF, 0}, {1, 2, 3, 4, 5, 6},
         Pixels({{1, 2, 3, 255}, {4, 5, 6, 255}}), false,
         "DDS, 24-bit RGB (masks 0x00FF0000 0x0000FF00 0x000000FF)"},
        {"16-bit 5-6-5", kRgb, 16, {0xF800, 0x07E0, 0x001F, 0}, {0x00, 0xF8, 0x10, 0x84},
         Pixels({{0, 0, 255, 255}, {132, 130, 132, 255}}), false,
         "DDS, 16-bit RGB (masks 0x0000F800 0x000007E0 0x0000001F)"},
        {"16-bit 1-5-5-5", kRgb | kAlphaPixels, 16, {0x7C00, 0x03E0, 0x001F, 0x8000},
         {0x1F, 0x80, 0xE0, 0x03}, Pixels({{255, 0, 0, 255}, {0, 255, 0, 0}}), true,
         "DDS, 16-bit RGBA (masks 0x00007C00 0x000003E0 0x0000001F 0x00008000)"},
        {"one channel's mask zero", kRgb, 16, {0xF800, 0, 0x001F, 0}, {0xFF, 0xFF, 0, 0},
         Pixels({{255, 0, 255, 255}, {0, 0, 0, 255}}), false,
         "DDS, 16-bit RGB (masks 0x0000F800 0x00000000 0x0000001F)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DdsHeader header;
        header.width = 2;
        header.height = 1;
        header.pitch = 1;  // a lie: rows are as long as the format says
        header.formatFlags = c.flags;
        header.fourCc = "\0\0\0\0";
        header.bits = c.bits;
        std::copy(std::begin(c.masks), std::end(c.masks), header.masks);
        const DecodedImage image = Decode(Dds(header, c.data));
        EXPECT_EQ(PixelsOf(image), c.pixels);
        EXPECT_EQ(image.hasAlpha, c.hasAlpha);
        EXPECT_EQ(image.format, c.format);
    }
}

TEST(DdsImage, CubeMapShowsItsFirstFace)
{
    DdsHeader header;
    header.caps2 = 0x200 | 0xFC00;
    const Bytes faces = {0x00, 0xF8, 0x00, 0xF8, 0, 0, 0, 0,   // the first face: red
                         0x1F, 0x00, 0x1F, 0x00, 0, 0, 0, 0};  // the second: blue
    const DecodedImage image = Decode(Dds(header, faces));
    EXPECT_EQ(PixelsOf(image)[0], (std::vector<uint8_t>{0, 0, 255, 255}));
    EXPECT_EQ(image.format, "DDS, DXT1, cube map (first face)");
}

TEST(DdsImage, BrokenHeadersAreRefusedWithTheirReason)
{
    auto dds = [](void (*change)(DdsHeader&), const Bytes& data) {
        DdsHeader header;
        change(header);
        return Dds(header, data);
    };
    const Bytes block(8, 0);
    Bytes cut = Dds(DdsHeader(), block);
    cut.resize(127);
    const std::vector<Refusal> refusals = {
        {"no signature", {'D', 'D', 'S', '\0', 124}, "no \"DDS \" signature"},
        {"empty", {}, "no \"DDS \" signature"},
        {"header cut", cut, "header ends 1 byte short"},
        {"header size", dds([](DdsHeader& h) { h.headerSize = 100; }, block), "header size 100"},
        {"pixel format size", dds([](DdsHeader& h) { h.formatSize = 0; }, block),
         "pixel format size 0"},
        {"DX10", dds([](DdsHeader& h) { h.fourCc = "DX10"; }, Bytes(40, 0)), "DX10 header"},
        {"other fourCC", dds([](DdsHeader& h) { h.fourCc = "ATI2"; }, block),
         "fourCC \"ATI2\" is not DXT1, DXT3 or DXT5"},
        {"neither fourCC nor RGB", dds([](DdsHeader& h) { h.formatFlags = 0x20000; }, block),
         "neither fourCC nor RGB"},
        {"width 0", dds([](DdsHeader& h) { h.width = 0; }, block), "width 0"},
        {"height 0", dds([](DdsHeader& h) { h.height = 0; }, block), "height 0"},
        {"huge width", dds([](DdsHeader& h) { h.width = 0xFFFFFFFF; }, block),
         "width 4294967295 is above the limit"},
        {"more pixels than the limit",
         dds([](DdsHeader& h) { h.width = 16384; h.height = 16384; }, block),
         "16384 x 16384 pixels is above the limit"},
        {"DXT1 cut", dds([](DdsHeader& h) { h.width = 8; }, block), "DXT1 data ends 8 bytes short"},
        {"DXT5 cut", dds([](DdsHeader& h) { h.fourCc = "DXT5"; h.height = 5; }, Bytes(31, 0)),
         "DXT5 data ends 1 byte short"},
        {"RGB cut", dds([](DdsHeader& h) { h.formatFlags = kRgb; h.bits = 32; h.masks[0] = 0xFF0000;
                                           h.masks[1] = 0xFF00; h.masks[2] = 0xFF; h.width = 1;
                                           h.height = 2; },
                        {1, 2, 3, 4, 5}),
         "pixel data ends 3 bytes short"},
        {"RGB of 8 bits", dds([](DdsHeader& h) { h.formatFlags = kRgb; h.bits = 8; }, block),
         "RGB of 8 bits"},
        {"RGB masks all zero", dds([](DdsHeader& h) { h.formatFlags = kRgb; h.bits = 32; }, block),
         "RGB masks are all zero"},
        {"mask wider than the pixel",
         dds([](DdsHeader& h) { h.formatFlags = kRgb; h.bits = 24; h.masks[0] = 0xFF000000; }, block),
         "mask 0xFF000000 is wider than 24 bits"},
        {"mask not one run",
         dds([](DdsHeader& h) { h.formatFlags = kRgb; h.bits = 32; h.masks[1] = 0x0F0F; }, block),
         "mask 0x00000F0F is not one run of bits"},
    };
    ExpectRefusals(DecodeDds, refusals);
}

}  // namespace
