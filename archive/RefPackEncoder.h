#pragma once

#include "archive/RefPackFormat.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// The whole RefPack stream for `size` bytes at `data`: the header (3-byte size, or 4-byte
// above 0xFFFFFF; never a packed size), the commands, and the end command. The same bytes for
// the same input on every platform. Throws std::length_error above kRefPackMaxUnpackedSize.
std::vector<uint8_t> EncodeRefPack(const uint8_t* data, size_t size);

// Hears an encoding as it goes: after each part of the input, how many of its bytes are encoded
// and how long the stream is so far. False stops the encoding there.
class IRefPackEncodeWatcher
{
public:
    virtual ~IRefPackEncodeWatcher() = default;
    virtual bool OnEncoded(size_t encodedBytes, size_t streamBytes) = 0;
};

// As EncodeRefPack, telling `watcher` after each part; empty when the watcher stopped it.
std::vector<uint8_t> EncodeRefPack(const uint8_t* data, size_t size, IRefPackEncodeWatcher& watcher);
