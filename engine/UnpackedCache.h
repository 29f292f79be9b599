#pragma once

#include "platform/PositionedFile.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

// Whether the `size` bytes at `offset` of `file` start with a RefPack header, and the size it
// gives; false with errorNumber 0 when they do not, or with the errno value when they cannot
// be read.
bool ReadPackedSizeAt(const CPositionedFile& file, uint64_t offset, uint32_t size,
                      uint32_t& unpackedSize, int& errorNumber);

// The unpacked bytes of a mount's compressed files, decoded whole on first read, the most
// recently used kept up to a bound so that the reads of one file decode it once. A stream
// found broken stays broken, reported once. Safe from any number of threads at once. POSIX only.
class CUnpackedCache
{
public:
    using Bytes = std::shared_ptr<const std::vector<uint8_t>>;

    // The unpacked bytes of node `id`, whose stream is the `size` bytes at `offset` of `file`;
    // null with the errno value otherwise (EIO for a changed file or a broken stream, whose
    // problem goes to `broken` the first time).
    Bytes Get(uint32_t id, const CPositionedFile& file, uint64_t offset, uint32_t size,
              const std::function<void(const std::string& problem)>& broken, int& error) const;

private:
    mutable std::mutex m_lock;
    mutable std::list<std::pair<uint32_t, Bytes>> m_recent;  // most recently used first
    mutable std::unordered_map<uint32_t, std::list<std::pair<uint32_t, Bytes>>::iterator> m_cached;
    mutable size_t m_cachedBytes = 0;
    mutable std::unordered_set<uint32_t> m_broken;
};
