// libFuzzer entry point for the TGA decoder (the promises are in ImageDecoderFuzz.h).

#include "preview/TgaImage.h"

#include "ImageDecoderFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return FuzzImageDecoder(DecodeTga, data, size);
}
