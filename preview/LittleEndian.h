#pragma once

#include <cstdint>

// Little-endian fields of the picture and sound formats, read byte by byte (never through a
// cast to a wider type, so alignment and the host's order do not matter). The caller has
// checked that the bytes are there.
inline uint16_t ReadLe16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

inline uint32_t ReadLe32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
