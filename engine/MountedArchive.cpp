#include "engine/MountedArchive.h"

#include "archive/ArchiveLayout.h"
#include "archive/ByteOrder.h"
#include "engine/EntryText.h"
#include "engine/OpenedArchive.h"
#include "engine/PackedEntry.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

namespace {

// The first read of the file's start, and the bytes per record guessed for the next one.
constexpr uint64_t kFirstIndexRead = 64 << 10;
constexpr uint64_t kGuessedRecordBytes = 64;

// The longest RefPack header: flags, magic, two 4-byte sizes.
constexpr size_t kMaxRefPackHeader = 10;
// Unpacked entries kept beyond the one in use, so that the reads of one file decode it once.
constexpr size_t kUnpackedCacheBytes = 64 << 20;

}  // namespace

bool CMountedArchive::Open(const std::string& path, std::string& reason)
{
    m_path = path;
    std::string error;
    if (!m_file.Open(path, error)) {
        reason = "cannot open: " + error;
        return false;
    }
    if (!ReadIndex(reason))
        return false;
    m_tree.Build(m_index.entries.get(), m_index.count, m_file.Length());
    return true;
}

// Each file's first bytes, read for a header; the stream behind it is only decoded when read.
bool CMountedArchive::ShowUnpacked(std::string& reason)
{
    m_packed.assign(m_tree.NodeCount(), false);
    for (uint32_t id = 0; id < m_tree.NodeCount(); ++id) {
        const MountNode& node = m_tree.Node(id);
        if (node.folder)
            continue;
        const ArchiveEntry& entry = m_index.entries[node.entry];
        uint8_t start[kMaxRefPackHeader];
        const size_t length = std::min<size_t>(entry.size, sizeof start);
        int errorNumber = 0;
        if (!m_file.ReadAt(entry.offset, start, length, errorNumber)) {
            reason = std::string("cannot read: ") + std::strerror(errorNumber);
            return false;
        }
        RefPackHeader header;
        if (ReadRefPackHeader(start, length, header)) {
            m_packed[id] = true;
            m_tree.SetSize(id, header.unpackedSize);
        }
    }
    return true;
}

// The index is read from the start of the file in growing pieces until it parses, so only the
// index is held in memory however large the data; only a read of the whole file may say that
// the index is broken.
bool CMountedArchive::ReadIndex(std::string& reason)
{
    const uint64_t length = m_file.Length();
    uint64_t want = std::min(length, kFirstIndexRead);
    try {
        for (;;) {
            m_indexBytes.reset(new unsigned char[static_cast<size_t>(want)]);
            int errorNumber = 0;
            if (!m_file.ReadAt(0, m_indexBytes.get(), static_cast<size_t>(want), errorNumber)) {
                reason = std::string("cannot read: ") + std::strerror(errorNumber);
                return false;
            }
            if (want == length)
                return ReadIndexOrDiagnose(m_indexBytes.get(), want, m_index, m_format, reason);
            const IndexOutcome outcome = ReadArchiveIndex(m_indexBytes.get(), want, m_index, nullptr,
                                                          AcceptedSignatures::BigfAndBig4, &m_format);
            if (outcome == IndexOutcome::Read)
                return true;
            if (outcome == IndexOutcome::WrongSignature)
                return ReadIndexOrDiagnose(m_indexBytes.get(), want, m_index, m_format, reason);
            const uint64_t count = ReadBigEndian32(m_indexBytes.get() + kCountOffset);
            want = std::min(length, std::max(want * 2, count * kGuessedRecordBytes));
        }
    } catch (const std::bad_alloc&) {
        reason = "not enough memory for the index";
        return false;
    }
}

int CMountedArchive::PlanRead(uint32_t id, uint64_t offset, size_t size, ReadPlan& plan) const
{
    const MountNode& node = m_tree.Node(id);
    plan = ReadPlan();
    if (offset >= node.size)
        return 0;
    plan.count = static_cast<size_t>(std::min<uint64_t>(size, node.size - offset));
    if (!m_packed.empty() && m_packed[id]) {
        int error = 0;
        plan.unpacked = Unpacked(id, error);
        if (!plan.unpacked)
            return error;
        plan.unpackedOffset = static_cast<size_t>(offset);
        return 0;
    }
    if (!m_file.Unchanged())
        return EIO;
    plan.archiveOffset = m_index.entries[node.entry].offset + offset;
    return 0;
}

CMountedArchive::Bytes CMountedArchive::Unpacked(uint32_t id, int& error) const
{
    {
        const std::lock_guard<std::mutex> hold(m_cacheLock);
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
    const int32_t index = m_tree.Node(id).entry;
    const ArchiveEntry& entry = m_index.entries[index];
    std::shared_ptr<std::vector<uint8_t>> unpacked;
    std::string problem;
    try {
        std::vector<uint8_t> packed(entry.size);
        if (!m_file.Unchanged() || !m_file.ReadAt(entry.offset, packed.data(), packed.size(), error) ||
            !m_file.Unchanged()) {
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

    const std::lock_guard<std::mutex> hold(m_cacheLock);
    if (!unpacked) {
        if (m_broken.insert(id).second && m_report)
            m_report(EntryMessage(m_path, index, entry.name, problem));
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
