#pragma once

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

// A copy of an archive image in a heap block of exactly its size, so that a read one byte
// past the end is caught by AddressSanitizer, as it would fault past the end of a mapped view.
class ExactView
{
public:
    explicit ExactView(const std::vector<unsigned char>& image)
        : m_length(image.size()), m_bytes(static_cast<unsigned char*>(std::malloc(m_length)))
    {
        if (m_length)
            std::memcpy(m_bytes.get(), image.data(), m_length);
    }

    unsigned char* Data() const { return m_bytes.get(); }
    size_t Length() const { return m_length; }

private:
    struct Free
    {
        void operator()(unsigned char* p) const { std::free(p); }
    };
    size_t m_length;
    std::unique_ptr<unsigned char, Free> m_bytes;
};
