#pragma once

// Files of the preview's formats written out byte by byte in the tests, and the decoded
// pixels they must give.

#include "preview/DecodedImage.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace preview_test {

using Bytes = std::vector<uint8_t>;

inline void PutLe16(Bytes& bytes, uint32_t value)
{
    bytes.push_back(static_cast<uint8_t>(value));
    bytes.push_back(static_cast<uint8_t>(value >> 8));
}

inline void PutLe32(Bytes& bytes, uint32_t value)
{
    PutLe16(bytes, value & 0xFFFF);
    PutLe16(bytes, value >> 16);
}

inline void PutText(Bytes& bytes, const std::string& text)
{
    bytes.insert(bytes.end(), text.begin(), text.end());
}

inline void Append(Bytes& bytes, const Bytes& more)
{
    bytes.insert(bytes.end(), more.begin(), more.end());
}

// A pixel as the decoders give it: blue, green, red, alpha.
struct Bgra
{
    uint8_t b, g, r, a;
};

// The image's pixels, top row first, as a list to compare with the expected one.
inline std::vector<std::vector<uint8_t>> PixelsOf(const DecodedImage& image)
{
    std::vector<std::vector<uint8_t>> pixels;
    for (size_t i = 0; i + 4 <= image.bgra.size(); i += 4)
        pixels.push_back({image.bgra[i], image.bgra[i + 1], image.bgra[i + 2], image.bgra[i + 3]});
    return pixels;
}

inline std::vector<std::vector<uint8_t>> Pixels(std::initializer_list<Bgra> list)
{
    std::vector<std::vector<uint8_t>> pixels;
    for (const Bgra& p : list)
        pixels.push_back({p.b, p.g, p.r, p.a});
    return pixels;
}

// A broken input and the words its reason must hold.
struct Refusal
{
    const char* name;
    Bytes input;
    const char* words;
};

// Decodes a copy of exactly `input`'s size, so that AddressSanitizer sees a read past its end.
template <typename Decoder>
ImageDecodeResult DecodeExact(Decoder decode, const Bytes& input, DecodedImage& image)
{
    const Bytes exact(input.begin(), input.end());
    return decode(exact.empty() ? nullptr : exact.data(), exact.size(), image);
}

// Decodes a copy of exactly `input`'s size, expecting it to work.
template <typename Decoder>
DecodedImage DecodeOk(Decoder decode, const Bytes& input)
{
    DecodedImage image;
    const ImageDecodeResult result = DecodeExact(decode, input, image);
    EXPECT_TRUE(result.ok) << result.problem;
    return image;
}

// Each broken input is refused with its reason, and leaves no picture behind (not even one
// the caller's image held before).
template <typename Decoder>
void ExpectRefusals(Decoder decode, const std::vector<Refusal>& refusals)
{
    for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(refusal.name);
        DecodedImage image;
        image.width = image.height = 1;
        image.bgra.assign(4, 0xAA);
        const ImageDecodeResult result = DecodeExact(decode, refusal.input, image);
        EXPECT_FALSE(result.ok);
        EXPECT_THAT(result.problem, ::testing::HasSubstr(refusal.words));
        EXPECT_EQ(image.width, 0u);
        EXPECT_EQ(image.height, 0u);
        EXPECT_TRUE(image.bgra.empty());
    }
}

}  // namespace preview_test
