// libFuzzer entry point for the BMP decoder (the promises are in ImageDecoderFuzz.h).

#include "preview/BmpImage.h"

#include "ImageDecoderFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return FuzzImageDecoder(DecodeBmp, data, size);
}
