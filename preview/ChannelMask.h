#pragma once

#include <cstdint>

// One colour channel of a pixel described by a bit mask (DDS's and BMP's bit fields, TGA's
// 5-5-5-1, DXT's 5-6-5): where its bits are, and their value scaled to 0..255.
class ChannelMask
{
public:
    ChannelMask() = default;
    explicit ChannelMask(uint32_t mask);

    bool IsEmpty() const { return m_mask == 0; }
    // The mask's bits are one run: 0x00F0, not 0x0F0F.
    bool IsContiguous() const;
    // The channel's value in `pixel`, scaled to 0..255 (rounded); `empty` where the mask has no
    // bits.
    uint8_t Expand(uint32_t pixel, uint8_t empty = 0) const;

private:
    uint32_t m_mask = 0;
    unsigned m_shift = 0;
    uint32_t m_max = 0;  // the mask shifted down: the channel's largest value
};

// `value` out of `max` (at least 1) as 0..255, rounded.
inline uint8_t ScaleToByte(uint32_t value, uint32_t max)
{
    return static_cast<uint8_t>((static_cast<uint64_t>(value) * 255 + max / 2) / max);
}
