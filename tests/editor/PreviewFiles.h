// Small files of the kinds the preview pane shows, built byte by byte from the formats'
// public descriptions, for the pane's tests and its benchmark.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace preview_files {

// A pixel as straight blue, green, red, alpha.
struct Bgra
{
    uint8_t b, g, r, a;
};
using PixelAt = std::function<Bgra(uint32_t x, uint32_t y)>;  // y = 0 is the top row

// 32-bit true colour with 8 alpha bits, top row first; `rle` packs each row's runs.
std::string Tga32(uint32_t width, uint32_t height, const PixelAt& pixel, bool rle = false);
// Uncompressed 32-bit ARGB with bit masks.
std::string DdsArgb(uint32_t width, uint32_t height, const PixelAt& pixel);
// DXT5, every 4x4 block of one opaque colour (`blockColour565` in 5-6-5).
std::string DdsDxt5(uint32_t width, uint32_t height, uint16_t blockColour565);
// 24 bits, bottom-up as most bitmaps are stored.
std::string Bmp24(uint32_t width, uint32_t height, const PixelAt& pixel);
// PCM, 16-bit, `channels`, `rate` Hz, `frames` frames of silence.
std::string Wav16(uint16_t channels, uint32_t rate, uint32_t frames);

}  // namespace preview_files
