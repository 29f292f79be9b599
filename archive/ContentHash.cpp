#include "archive/ContentHash.h"

namespace {

constexpr uint64_t kPrime1 = 0x9E3779B185EBCA87ull;
constexpr uint64_t kPrime2 = 0xC2B2AE3D27D4EB4Full;
constexpr uint64_t kPrime3 = 0x165667B19E3779F9ull;
constexpr uint64_t kPrime4 = 0x85EBCA77C2B2AE63ull;
constexpr uint64_t kPrime5 = 0x27D4EB2F165667C5ull;
constexpr size_t kStripe = 32;  // four lanes of 8 bytes

inline uint64_t RotateLeft(uint64_t value, int bits)
{
    return (value << bits) | (value >> (64 - bits));
}

// Little-endian whatever the machine, read a byte at a time (no unaligned loads).
inline uint64_t Read64(const unsigned char* p)
{
    uint64_t value = 0;
    for (int i = 7; i >= 0; --i)
        value = (value << 8) | p[i];
    return value;
}

inline uint32_t Read32(const unsigned char* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

inline uint64_t Round(uint64_t lane, uint64_t input)
{
    lane += input * kPrime2;
    return RotateLeft(lane, 31) * kPrime1;
}

inline uint64_t MergeLane(uint64_t hash, uint64_t lane)
{
    hash ^= Round(0, lane);
    return hash * kPrime1 + kPrime4;
}

}  // namespace

uint64_t ContentHash64(const unsigned char* data, size_t size)
{
    const unsigned char* p = data;
    const unsigned char* const end = data + size;
    uint64_t hash;
    if (size >= kStripe) {
        uint64_t lane1 = kPrime1 + kPrime2, lane2 = kPrime2, lane3 = 0, lane4 = 0 - kPrime1;
        const unsigned char* const lastStripe = end - kStripe;
        for (; p <= lastStripe; p += kStripe) {
            lane1 = Round(lane1, Read64(p));
            lane2 = Round(lane2, Read64(p + 8));
            lane3 = Round(lane3, Read64(p + 16));
            lane4 = Round(lane4, Read64(p + 24));
        }
        hash = RotateLeft(lane1, 1) + RotateLeft(lane2, 7) + RotateLeft(lane3, 12) +
               RotateLeft(lane4, 18);
        hash = MergeLane(hash, lane1);
        hash = MergeLane(hash, lane2);
        hash = MergeLane(hash, lane3);
        hash = MergeLane(hash, lane4);
    } else {
        hash = kPrime5;
    }
    hash += static_cast<uint64_t>(size);
    for (; end - p >= 8; p += 8)
        hash = RotateLeft(hash ^ Round(0, Read64(p)), 27) * kPrime1 + kPrime4;
    if (end - p >= 4) {
        hash = RotateLeft(hash ^ (uint64_t(Read32(p)) * kPrime1), 23) * kPrime2 + kPrime3;
        p += 4;
    }
    for (; p < end; ++p)
        hash = RotateLeft(hash ^ (*p * kPrime5), 11) * kPrime1;
    hash ^= hash >> 33;
    hash *= kPrime2;
    hash ^= hash >> 29;
    hash *= kPrime3;
    hash ^= hash >> 32;
    return hash;
}
