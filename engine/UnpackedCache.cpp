#include "engine/UnpackedCache.h"

#include "archive/RefPackFormat.h"
#include "engine/PackedEntry.h"

#include <algorithm>
#include <cerrno>
#include <new>

namespace {

// The longest RefPack header: flags, magic, two 4-byte sizes.
constexpr size_t kMaxRefPackHeader = 10;
// Unpacked entries kept beyond the one in use, so that the reads of one file decode it once.
constexpr size_t kUnpackedCacheBytes = 64 << 20;

}  // namespace

bool ReadPackedSizeAt(const CPositionedFile& file, uint64_t offset, uint32_t size,
                      uint32_t& unpackedSize, int& errorNumber)
{
    errorNumber = 0;
    uint8_t start[kMaxRefPackHeader];
    const size_t length = std::min<size_t>(size, sizeof start);
    if (!file.ReadAt(offset, start, length, errorNumber))
        return false;
    RefPackHeader header;
    if (!ReadRefPackHeader(start, length, header))
        return false;
    unpackedSize = header.unpackedSize;
    return true;
}

CUnpackedCache::Bytes CUnpackedCache::Get(uint32_t id, const CPositionedFile& file, uint64_t offset,
                                          uint32_t size,
                                          const std::function<void(const std::string&)>& broken,
                                          int& error) const
{
    {
        const std::lock_guard<std::mutex> hold(m_lock);
        const auto cached = m_cached.find(id);
        if (cached != m_cached.end()) {
            m_recent.splice(m_recent.begin(), m_recent, cached->second);
            return cached->second->second;
        }
        if (m_broken.count(id)) {
            error = EIO;
            return nullptr;
        }
    }
    // Read and decoded outside the lock, so readers of other entries go on meanwhile.
    std::shared_ptr<std::vector<uint8_t>> unpacked;
    std::string problem;
    try {
        std::vector<uint8_t> packed(size);
        if (!file.Unchanged() || !file.ReadAt(offset, packed.data(), packed.size(), error) ||
            !file.Unchanged()) {
            error = EIO;
            return nullptr;
        }
        unpacked = std::make_shared<std::vector<uint8_t>>();
        if (!UnpackEntryBytes(packed.data(), packed.size(), *unpacked, problem))
            unpacked.reset();
    } catch (const std::bad_alloc&) {
        error = ENOMEM;
        return nullptr;
    }

    const std::lock_guard<std::mutex> hold(m_lock);
    if (!unpacked) {
        if (m_broken.insert(id).second && broken)
            broken(problem);
        error = EIO;
        return nullptr;
    }
    // Another reader may have decoded it meanwhile; the first one kept stays.
    const auto cached = m_cached.find(id);
    if (cached != m_cached.end())
        return cached->second->second;
    m_recent.emplace_front(id, unpacked);
    m_cached[id] = m_recent.begin();
    m_cachedBytes += unpacked->size();
    while (m_cachedBytes > kUnpackedCacheBytes && m_recent.size() > 1) {
        m_cachedBytes -= m_recent.back().second->size();
        m_cached.erase(m_recent.back().first);
        m_recent.pop_back();
    }
    return unpacked;
}
