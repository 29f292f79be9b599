// The deterministic archives the benchmarks measure: the same names, sizes and bytes on every
// run and every machine, so figures from different runs describe the same work.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace bench {

struct BenchEntry {
    std::string name;  // backslash-separated, as game archives store them
    uint32_t size;
};

struct BenchArchiveSet {
    std::string id;  // file stem: "small-1000", ..., "large"
    std::vector<BenchEntry> entries;
};

// Small-integer generator with a fixed seed: std's distributions differ between libraries.
class SplitMix64 {
public:
    explicit SplitMix64(uint64_t seed) : m_state(seed) {}
    uint64_t Next()
    {
        uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    uint32_t Below(uint32_t bound) { return static_cast<uint32_t>(Next() % bound); }

private:
    uint64_t m_state;
};

// A folder tree of about a hundred files per folder, three levels deep, with the kinds of
// names resource archives hold.
inline std::string SmallEntryName(size_t index)
{
    static const char* const kTop[] = {"textures", "models", "sounds", "scripts", "maps", "ui"};
    static const char* const kMiddle[] = {"units", "buildings", "terrain", "effects",
                                          "props", "characters", "vehicles", "common"};
    static const char* const kExtension[] = {".tga", ".mdl", ".wav", ".lua", ".map", ".png"};
    const size_t folder = index / 100;
    const size_t top = folder % 6;
    char name[128];
    std::snprintf(name, sizeof(name), "%s\\%s\\set%03zu\\%s_%06zu%s", kTop[top],
                  kMiddle[(folder / 6) % 8], folder / 48, kMiddle[(index * 7) % 8], index,
                  kExtension[top]);
    return name;
}

// Small entries: 64 bytes to 16 KiB, spread evenly on a log scale (about 3.3 KiB on average).
inline BenchArchiveSet SmallSet(size_t count)
{
    BenchArchiveSet set{"small-" + std::to_string(count), {}};
    set.entries.reserve(count);
    SplitMix64 random(count);
    for (size_t i = 0; i < count; ++i) {
        const uint32_t shift = 6 + random.Below(8);  // 64 B .. 8 KiB, then up to twice that
        const uint32_t size = (1u << shift) + random.Below(1u << shift);
        set.entries.push_back({SmallEntryName(i), size});
    }
    return set;
}

// Large entries: 320 of 2 to 4.4 MiB, about 1 GiB in all.
inline BenchArchiveSet LargeSet()
{
    BenchArchiveSet set{"large", {}};
    SplitMix64 random(320);
    static const char* const kKind[] = {"movies\\intro", "movies\\cutscenes", "music\\act1",
                                        "music\\act2", "speech\\english", "speech\\german",
                                        "maps\\campaign", "maps\\skirmish"};
    static const char* const kExtension[] = {".bik", ".bik", ".ogg", ".ogg",
                                             ".wav", ".wav", ".map", ".map"};
    for (size_t i = 0; i < 320; ++i) {
        char name[96];
        std::snprintf(name, sizeof(name), "%s\\part_%03zu%s", kKind[i % 8], i, kExtension[i % 8]);
        const uint32_t size = (2u << 20) + random.Below(2516582);
        set.entries.push_back({name, size});
    }
    return set;
}

inline std::vector<BenchArchiveSet> AllSets()
{
    return {SmallSet(1000), SmallSet(10000), SmallSet(100000), LargeSet()};
}

// Index bytes of `set` as the archive stores them: count-dependent header, then one record per
// entry (offset and size big-endian, then the name and its 0). Offsets follow the index.
inline std::vector<unsigned char> IndexImage(const BenchArchiveSet& set, uint64_t* dataStart = nullptr)
{
    size_t indexSize = 16;
    for (const BenchEntry& e : set.entries)
        indexSize += 8 + e.name.size() + 1;
    std::vector<unsigned char> image;
    image.reserve(indexSize);
    auto put32be = [&image](uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8)
            image.push_back(static_cast<unsigned char>(v >> shift));
    };
    auto put32le = [&image](uint32_t v) {
        for (int shift = 0; shift <= 24; shift += 8)
            image.push_back(static_cast<unsigned char>(v >> shift));
    };
    uint64_t total = indexSize;
    for (const BenchEntry& e : set.entries)
        total += e.size;
    for (char c : {'B', 'I', 'G', 'F'})
        image.push_back(static_cast<unsigned char>(c));
    // Words 4 and 12 as other tools fill them: file size little-endian, first data offset - 1.
    put32le(static_cast<uint32_t>(total));
    put32be(static_cast<uint32_t>(set.entries.size()));
    put32be(static_cast<uint32_t>(indexSize - 1));
    uint64_t offset = indexSize;
    for (const BenchEntry& e : set.entries) {
        put32be(static_cast<uint32_t>(offset));
        put32be(e.size);
        for (char c : e.name)
            image.push_back(static_cast<unsigned char>(c));
        image.push_back(0);
        offset += e.size;
    }
    if (dataStart)
        *dataStart = indexSize;
    return image;
}

// The bytes of entry `index`: a fast pseudo-random stream, different for every entry.
inline void FillEntryData(size_t index, unsigned char* data, size_t size)
{
    SplitMix64 random(0xB16F0000u + index);
    size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        const uint64_t word = random.Next();
        for (int b = 0; b < 8; ++b)
            data[i + b] = static_cast<unsigned char>(word >> (8 * b));
    }
    const uint64_t word = random.Next();
    for (int b = 0; i < size; ++i, ++b)
        data[i] = static_cast<unsigned char>(word >> (8 * b));
}

}  // namespace bench
