#include "engine/ByteFinder.h"

#include <cstring>
#include <utility>

namespace {

// Higher for bytes that turn up more often, so that memchr stops less.
int Commonness(uint8_t byte)
{
    static const char kLetters[] = "etaoinsrhldcumfpgwybvkxjqz";
    if (byte == ' ' || byte == 0)
        return 255;
    if (byte >= 'a' && byte <= 'z')
        return 230 - int(std::strchr(kLetters, byte) - kLetters);
    if (byte >= 'A' && byte <= 'Z')
        return 150;
    if (byte >= '0' && byte <= '9')
        return 160;
    if (std::strchr("\n\t\r.,_/-=:;()\"'\\", byte) != nullptr)
        return 170;
    if (byte == 0xFF)
        return 200;
    return 50;
}

}  // namespace

CByteFinder::CByteFinder(std::string needle) : m_needle(std::move(needle))
{
    for (size_t i = 1; i < m_needle.size(); ++i)
        if (Commonness(uint8_t(m_needle[i])) < Commonness(uint8_t(m_needle[m_nRare])))
            m_nRare = i;
}

size_t CByteFinder::Find(const uint8_t* text, size_t size) const
{
    const size_t length = m_needle.size();
    if (length == 0)
        return 0;
    if (length > size)
        return size;
    const uint8_t rare = uint8_t(m_needle[m_nRare]);
    const uint8_t* needle = reinterpret_cast<const uint8_t*>(m_needle.data());
    // The rare byte can stand at m_nRare up to size - length + m_nRare.
    size_t at = m_nRare;
    const size_t last = size - length + m_nRare;
    while (at <= last) {
        const void* hit = std::memchr(text + at, rare, last - at + 1);
        if (hit == nullptr)
            return size;
        const size_t found = size_t(static_cast<const uint8_t*>(hit) - text);
        const size_t candidate = found - m_nRare;
        if (std::memcmp(text + candidate, needle, length) == 0)
            return candidate;
        at = found + 1;
    }
    return size;
}
