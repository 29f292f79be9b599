#pragma once

#include <string>

// A JSON string literal, quotes included, for name bytes that may not be UTF-8: valid UTF-8
// sequences pass through, every other byte of 128 and above becomes the character of the same
// value (\u0080 to \u00FF, as in Latin-1), control characters are escaped.
std::string JsonString(const std::string& bytes);

// True when `bytes` is well-formed UTF-8 (no overlong forms, no surrogates).
bool IsValidUtf8(const std::string& bytes);

// Lower-case hexadecimal, two digits a byte.
std::string HexBytes(const std::string& bytes);
