/*
 * Prepares a decoder's output image and words its failures. StartImage empties the image, lets
 * CheckImageSize judge the size and only then grows the buffer, so a refused size costs no pixel
 * memory and leaves no earlier picture behind.
 */
#include "preview/ImageCanvas.h"

#include <utility>

void ClearImage(DecodedImage& image)
{
    image.width = image.height = 0;
    image.bgra.clear();
    image.hasAlpha = false;
    image.format.clear();
}

ImageDecodeResult RefuseImage(DecodedImage& image, std::string problem)
{
    ClearImage(image);
    return {false, std::move(problem)};
}

ImageDecodeResult CheckImageSize(uint64_t width, uint64_t height)
{
    if (width == 0)
        return {false, "width 0"};
    if (height == 0)
        return {false, "height 0"};
    if (width > kMaxImageSide)
        return {false, "width " + std::to_string(width) + " is above the limit of " +
                           std::to_string(kMaxImageSide)};
    if (height > kMaxImageSide)
        return {false, "height " + std::to_string(height) + " is above the limit of " +
                           std::to_string(kMaxImageSide)};
    // Both sides are at most 2^14 here, so the product fits in 64 bits; the limit keeps the
    // byte count (64 MiB) within a 32-bit size_t.
    if (width * height > kMaxImagePixels)
        return {false, std::to_string(width) + " x " + std::to_string(height) +
                           " pixels is above the limit of " + std::to_string(kMaxImagePixels)};
    return {true, std::string()};
}

ImageDecodeResult StartImage(uint64_t width, uint64_t height, DecodedImage& image)
{
    ClearImage(image);
    const ImageDecodeResult checked = CheckImageSize(width, height);
    if (!checked.ok)
        return checked;
    // The check has to come first: it bounds both sides, so neither this product nor the casts to
    // 32 bits can lose anything. 16384 x 1024 gives exactly 16777216 pixels, which still passes.
    const uint64_t pixels = width * height;
    image.width = static_cast<uint32_t>(width);
    image.height = static_cast<uint32_t>(height);
    // Assigning zeros to every byte also wipes what an earlier picture left in reused memory.
    image.bgra.assign(static_cast<size_t>(pixels) * 4, 0);
    return {true, std::string()};
}

std::string ShortBy(uint64_t needed, uint64_t available)
{
    // Callers must pass needed >= available, as the unsigned difference would wrap otherwise.
    // Needing 18 with 17 there gives "ends 1 byte short".
    const uint64_t missing = needed - available;
    return "ends " + std::to_string(missing) + (missing == 1 ? " byte short" : " bytes short");
}
