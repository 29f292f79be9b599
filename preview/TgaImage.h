#pragma once

#include "preview/DecodedImage.h"

// Decodes a Truevision TGA file: true-colour (15/16, 24 and 32 bits), colour-mapped (8-bit
// indices into a 15/16, 24 or 32-bit map) and grey (8-bit), each uncompressed or RLE, either
// vertical origin (and either horizontal). Alpha where the descriptor gives 8 attribute bits to
// 32-bit colours or 1 to 16-bit ones (of the pixels, or of the map's entries); otherwise 255.
// Reads only data[0..size); on failure `image` is left empty.
ImageDecodeResult DecodeTga(const uint8_t* data, size_t size, DecodedImage& image);
