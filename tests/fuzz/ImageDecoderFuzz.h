#pragma once

// What every picture decoder promises whatever the bytes: a decode that works gives a picture
// within the limits of DecodedImage.h, exactly width * height * 4 bytes, and a phrase for its
// format; one that fails gives a reason and leaves no picture. AddressSanitizer watches every
// read of the input (libFuzzer's copy is exactly its size) and every write of the picture.

#include "preview/DecodedImage.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

template <typename Decoder>
int FuzzImageDecoder(Decoder decode, const uint8_t* data, size_t size)
{
    DecodedImage image;
    const ImageDecodeResult result = decode(data, size, image);
    bool kept;
    if (result.ok) {
        kept = image.width != 0 && image.height != 0 && image.width <= kMaxImageSide &&
               image.height <= kMaxImageSide &&
               uint64_t(image.width) * image.height <= kMaxImagePixels &&
               image.bgra.size() == size_t(image.width) * image.height * 4 &&
               !image.format.empty() && result.problem.empty();
        // Without alpha in the format, every pixel is opaque.
        for (size_t i = 3; kept && !image.hasAlpha && i < image.bgra.size(); i += 4)
            kept = image.bgra[i] == 255;
    } else {
        kept = image.width == 0 && image.height == 0 && image.bgra.empty() &&
               !result.problem.empty();
    }
    if (!kept)
        std::abort();
    return 0;
}
