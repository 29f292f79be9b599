#pragma once

#include "archive/RefPackFormat.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Where and why a RefPack stream could not be decoded.
struct RefPackDecodeResult
{
    bool ok = false;
    size_t position = 0;  // byte of the input (header included) where the stream broke
    std::string problem;  // what broke, as a phrase: "copy from 5 bytes before the start ..."
};

// Decodes the whole entry `data` (header, then commands) into `output`, which holds exactly
// the header's unpacked size. Reads only data[0..size) and writes only output[0..outputSize),
// whatever the bytes.
RefPackDecodeResult DecodeRefPack(const uint8_t* data, size_t size, uint8_t* output,
                                  size_t outputSize);

// The same into `output`, resized to the unpacked size, after refusing a declared size above
// kRefPackMaxUnpackedSize or above what `size` stream bytes can produce. On failure `output`
// is emptied.
RefPackDecodeResult DecodeRefPack(const uint8_t* data, size_t size, std::vector<uint8_t>& output);
