#pragma once

#include "preview/DecodedImage.h"

// Decodes a Windows bitmap file ("BM"): 1, 4 and 8-bit palettes, 16, 24 and 32 bits (with bit
// fields), uncompressed, bottom-up or top-down. Reads only data[0..size); on failure `image`
// is left empty.
ImageDecodeResult DecodeBmp(const uint8_t* data, size_t size, DecodedImage& image);
