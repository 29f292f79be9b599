#pragma once

#include <cstdint>
#include <string>

// `value` as `digits` upper-case hexadecimal digits, leading zeros kept: the hex view's
// columns, and masks and tags in the decoders' reasons.
inline void AppendHexDigits(std::string& text, uint32_t value, int digits)
{
    static const char kDigits[] = "0123456789ABCDEF";
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
        text += kDigits[(value >> shift) & 0xF];
}
