#pragma once

#include "preview/DecodedImage.h"

// Decodes a Windows bitmap file ("BM"): 1, 4 and 8-bit palettes, 16, 24 and 32 bits (with bit
// fields), uncompressed, bottom-up or top-down. Reads only data[0..size); on failure `image`
// is left empty.
ImageDecodeResult DecodeBmp(const uint8_t* data, size_t size, DecodedImage& image);

// Whether `size` is the size of one of the bitmap info headers (12, 40, 52, 56, 108, 124): what
// tells a bitmap from a text that starts with "BM".
bool IsBmpInfoHeaderSize(uint32_t size);
