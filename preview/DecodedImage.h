#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A picture decoded for showing: its first (or only) image, top row first, four bytes per
// pixel in the order blue, green, red, alpha (straight, not premultiplied; 255 where the
// format has no alpha), rows packed without padding.
struct DecodedImage
{
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> bgra;  // width * height * 4 bytes
    bool hasAlpha = false;      // the format carries alpha (it may still be 255 everywhere)
    std::string format;         // what the file holds, as a phrase: "TGA, 24-bit true colour, RLE"
};

// A decoder given an image that held an earlier picture reuses its buffer's memory (a pane that
// decodes one selection after another into one image touches fresh memory only for a larger
// picture).

// Whether a decode worked, and if not why, as a phrase a pane can show: "width 0",
// "RLE packet runs past the image", "DXT1 data ends 120 bytes short".
struct ImageDecodeResult
{
    bool ok = false;
    std::string problem;
};

// The largest picture any decoder produces: each side at most kMaxImageSide pixels and at most
// kMaxImagePixels pixels in all (64 MiB of BGRA). A header that declares more is refused
// before anything is allocated.
constexpr uint32_t kMaxImageSide = 16384;
constexpr uint64_t kMaxImagePixels = 16u * 1024u * 1024u;
