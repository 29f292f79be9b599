// libFuzzer entry point for the DDS decoder (the promises are in ImageDecoderFuzz.h).

#include "preview/DdsImage.h"

#include "ImageDecoderFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return FuzzImageDecoder(DecodeDds, data, size);
}
