#include "preview/BmpImage.h"

ImageDecodeResult DecodeBmp(const uint8_t* data, size_t size, DecodedImage& image)
{
    (void)data;
    (void)size;
    image = DecodedImage();
    return {false, "not decoded yet"};
}
