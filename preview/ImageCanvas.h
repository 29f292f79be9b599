#pragma once

#include "preview/DecodedImage.h"

#include <string>

// The steps every picture decoder shares: checking the declared size against the limits of
// DecodedImage.h before anything is allocated, giving up with a reason, and writing a pixel.

// Empties `image` (no pixels, no format) but keeps its buffer's memory, so a caller that decodes
// picture after picture into one image touches fresh memory only for a larger one.
void ClearImage(DecodedImage& image);

// Clears `image` and returns the failure with its reason.
ImageDecodeResult RefuseImage(DecodedImage& image, std::string problem);

// Whether a picture of width x height is within kMaxImageSide and kMaxImagePixels, and if not
// why. Decoders ask it first, then check that the input holds the pixels, then start.
ImageDecodeResult CheckImageSize(uint64_t width, uint64_t height);

// Checks the size as CheckImageSize does, then sizes `image` for it (every pixel transparent
// black). Fails with the reason, `image` left empty, otherwise.
ImageDecodeResult StartImage(uint64_t width, uint64_t height, DecodedImage& image);

// Pixel `index` of the image (row by row from the top) gets blue, green, red, alpha.
inline void PutPixel(DecodedImage& image, size_t index, uint8_t blue, uint8_t green, uint8_t red,
                     uint8_t alpha)
{
    uint8_t* pixel = image.bgra.data() + index * 4;
    pixel[0] = blue;
    pixel[1] = green;
    pixel[2] = red;
    pixel[3] = alpha;
}

// How many bytes `count` records of `recordSize` bytes take, in 64 bits so that no declared
// count overflows on a 32-bit size_t.
inline uint64_t BytesFor(uint64_t count, uint64_t recordSize)
{
    return count * recordSize;
}

// "ends 120 bytes short" for data that needs `needed` bytes where `available` are left.
std::string ShortBy(uint64_t needed, uint64_t available);
