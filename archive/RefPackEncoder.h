#pragma once

#include "archive/RefPackFormat.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// The whole RefPack stream for `size` bytes at `data`: the header (3-byte size, or 4-byte
// above 0xFFFFFF; never a packed size), the commands, and the end command. The same bytes for
// the same input on every platform. Throws std::length_error above kRefPackMaxUnpackedSize.
std::vector<uint8_t> EncodeRefPack(const uint8_t* data, size_t size);
