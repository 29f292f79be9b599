#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// A substring search for a fixed string of bytes: memchr, which the C library runs many bytes
// at a time, for the needle's rarest byte (by a fixed table of how common bytes are in text
// and game data), then a comparison of the whole needle around each hit.
class CByteFinder
{
public:
    explicit CByteFinder(std::string needle);

    // Where the needle first starts in `text`, or `size` when nowhere; 0 for an empty needle.
    size_t Find(const uint8_t* text, size_t size) const;

private:
    std::string m_needle;
    size_t m_nRare = 0;  // place of the rarest byte in the needle
};
