// What the limit programs share: the archive mapped read-only in one piece, and its index
// walked with no checks beyond staying inside the view (the inputs are our own archives).
#pragma once

#include <windows.h>
#include <psapi.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace limits {

inline uint32_t BigEndian32(const unsigned char* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

class BareArchiveView {
public:
    explicit BareArchiveView(const char* path)
    {
        m_file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
        if (m_file == INVALID_HANDLE_VALUE)
            return;
        LARGE_INTEGER size{};
        GetFileSizeEx(m_file, &size);
        m_length = static_cast<uint64_t>(size.QuadPart);
        m_mapping = CreateFileMappingA(m_file, nullptr, PAGE_READONLY, 0, 0, nullptr);
        if (m_mapping)
            m_view = static_cast<const unsigned char*>(MapViewOfFile(m_mapping, FILE_MAP_READ, 0, 0, 0));
    }
    ~BareArchiveView()
    {
        if (m_view)
            UnmapViewOfFile(m_view);
        if (m_mapping)
            CloseHandle(m_mapping);
        if (m_file != INVALID_HANDLE_VALUE)
            CloseHandle(m_file);
    }
    BareArchiveView(const BareArchiveView&) = delete;
    BareArchiveView& operator=(const BareArchiveView&) = delete;

    bool IsValid() const { return m_view != nullptr && m_length >= 16; }
    const unsigned char* Base() const { return m_view; }

    // Calls visit(offset, size, name) for each record, in index order; returns the count.
    template <typename Visit>
    uint32_t ForEachEntry(Visit&& visit) const
    {
        const uint32_t count = BigEndian32(m_view + 8);
        const unsigned char* p = m_view + 16;
        const unsigned char* const end = m_view + m_length;
        uint32_t i = 0;
        for (; i < count && end - p > 8; ++i) {
            const char* name = reinterpret_cast<const char*>(p + 8);
            const void* zero = std::memchr(name, 0, static_cast<size_t>(end - p - 8));
            if (!zero)
                break;
            visit(BigEndian32(p), BigEndian32(p + 4), name);
            p = static_cast<const unsigned char*>(zero) + 1;
        }
        return i;
    }

private:
    HANDLE m_file = INVALID_HANDLE_VALUE;
    HANDLE m_mapping = nullptr;
    const unsigned char* m_view = nullptr;
    uint64_t m_length = 0;
};

class Stopwatch {
public:
    Stopwatch()
    {
        QueryPerformanceFrequency(&m_frequency);
        QueryPerformanceCounter(&m_start);
    }
    double Milliseconds() const
    {
        LARGE_INTEGER now;
        QueryPerformanceCounter(&now);
        return 1000.0 * double(now.QuadPart - m_start.QuadPart) / double(m_frequency.QuadPart);
    }

private:
    LARGE_INTEGER m_frequency{};
    LARGE_INTEGER m_start{};
};

// Private (anonymous) memory of this process, in bytes.
inline unsigned long long PrivateBytes()
{
    PROCESS_MEMORY_COUNTERS_EX counters{};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                         sizeof counters);
    return counters.PagefileUsage;
}

}  // namespace limits
