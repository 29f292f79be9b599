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

}  // namespace

bool CMountedArchive::Open(const std::string& path, bool decompress, std::string& reason)
{
    if (m_path.empty())
        m_path = path;
    m_decompress = decompress;
    platform::CFileLock lock;
    if (!m_file.Open(path, lock, reason) || !ReadIndex(reason))
        return false;
    m_tree.Build(m_index.entries.Data(), m_index.count, m_file.File().Length());
    return !decompress || ShowUnpacked(reason);
}

std::unique_ptr<IMountSource> CMountedArchive::ReadAgain(std::string& reason) const
{
    std::unique_ptr<CMountedArchive> next(new CMountedArchive);
    next->m_path = m_path;
    next->m_report = m_report;
    if (!next->Open(m_file.Path(), m_decompress, reason)) {
        reason = m_path + ": " + reason;
        return nullptr;
    }
    if (m_report)
        for (const LeftOutEntry& left : next->Tree().LeftOut())
            m_report(EntryMessage(m_path, left.entry, next->EntryName(left.entry), "left out: " + left.reason));
    return next;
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
        uint32_t unpackedSize = 0;
        int errorNumber = 0;
        if (ReadPackedSizeAt(m_file.File(), entry.offset, entry.size, unpackedSize, errorNumber)) {
            m_packed[id] = true;
            m_tree.SetSize(id, unpackedSize);
        } else if (errorNumber != 0) {
            reason = std::string("cannot read: ") + std::strerror(errorNumber);
            return false;
        }
    }
    return true;
}

// The index is read from the start of the file in growing pieces until it parses, so only the
// index is held in memory however large the data; only a read of the whole file may say that
// the index is broken.
bool CMountedArchive::ReadIndex(std::string& reason)
{
    const CPositionedFile& file = m_file.File();
    const uint64_t length = file.Length();
    uint64_t want = std::min(length, kFirstIndexRead);
    try {
        for (;;) {
            m_indexBytes.reset(new unsigned char[static_cast<size_t>(want)]);
            int errorNumber = 0;
            if (!file.ReadAt(0, m_indexBytes.get(), static_cast<size_t>(want), errorNumber)) {
                reason = std::string("cannot read: ") + std::strerror(errorNumber);
                return false;
            }
            if (want == length)
                return ReadIndexOrDiagnose(m_indexBytes.get(), want, m_index, m_format, reason);
            const IndexOutcome outcome = ReadArchiveIndex(m_indexBytes.get(), want, m_index, nullptr,
                                                          AcceptedSignatures::BigfAndBig4, &m_format,
                                                          EntryBlockMemory::LargePages);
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
    if (!PlanCount(node, offset, size, plan))
        return 0;
    const ArchiveEntry& entry = m_index.entries[node.entry];
    const int locked = m_file.LockForRead(plan.lock);
    if (locked != 0)
        return locked;
    if (!m_packed.empty() && m_packed[id]) {
        int error = 0;
        const auto broken = [&](const std::string& problem) {
            if (m_report)
                m_report(EntryMessage(m_path, node.entry, entry.name, problem));
        };
        plan.bytes = m_unpacked.Get(id, m_file.File(), entry.offset, entry.size, broken, error);
        if (!plan.bytes)
            return error;
        plan.bytesOffset = static_cast<size_t>(offset);
        return 0;
    }
    plan.descriptor = m_file.File().Descriptor();
    plan.fileOffset = entry.offset + offset;
    return 0;
}
