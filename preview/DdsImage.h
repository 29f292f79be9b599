#pragma once

#include "preview/DecodedImage.h"

// Decodes the first mip level (of the first face, for a cube map) of a DirectDraw Surface:
// DXT1 (with its one-bit alpha), DXT3, DXT5, and uncompressed RGB and RGBA of 16, 24 and 32
// bits described by bit masks. The header's pitch or linear size is not trusted: the sizes
// follow from the width, height and format. Reads only data[0..size); on failure `image` is
// left empty.
ImageDecodeResult DecodeDds(const uint8_t* data, size_t size, DecodedImage& image);
