#include "cli/MountedArchive.h"

#include "archive/ByteOrder.h"
#include "cli/Messages.h"
#include "cli/OpenedArchive.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

namespace {

// The first read of the file's start, and the bytes per record guessed for the next one.
constexpr uint64_t kFirstIndexRead = 64 << 10;
constexpr uint64_t kGuessedRecordBytes = 64;
constexpr size_t kCountOffset = 8;

}  // namespace

bool CMountedArchive::Open(const std::string& path)
{
    std::string error;
    if (!m_file.Open(path, error)) {
        cli::PrintArchiveError(path, "cannot open: " + error);
        return false;
    }
    if (!ReadIndex(path))
        return false;
    m_tree.Build(m_index.entries.get(), m_index.count, m_file.Length());
    for (const LeftOutEntry& left : m_tree.LeftOut())
        cli::PrintEntryError(path, left.entry, m_index.entries[left.entry].name,
                             "left out: " + left.reason);
    return true;
}

// The index is read from the start of the file in growing pieces until it parses, so only the
// index is held in memory however large the data; only a read of the whole file may say that
// the index is broken.
bool CMountedArchive::ReadIndex(const std::string& path)
{
    const uint64_t length = m_file.Length();
    uint64_t want = std::min(length, kFirstIndexRead);
    try {
        for (;;) {
            m_indexBytes.reset(new unsigned char[static_cast<size_t>(want)]);
            int errorNumber = 0;
            if (!m_file.ReadAt(0, m_indexBytes.get(), static_cast<size_t>(want), errorNumber)) {
                cli::PrintArchiveError(path, std::string("cannot read: ") + std::strerror(errorNumber));
                return false;
            }
            if (want == length)
                return ReadIndexOrReport(path, m_indexBytes.get(), want, m_index, m_format);
            const IndexOutcome outcome = ReadArchiveIndex(m_indexBytes.get(), want, m_index, nullptr,
                                                          AcceptedSignatures::BigfAndBig4, &m_format);
            if (outcome == IndexOutcome::Read)
                return true;
            if (outcome == IndexOutcome::WrongSignature)
                return ReadIndexOrReport(path, m_indexBytes.get(), want, m_index, m_format);
            const uint64_t count = ReadBigEndian32(m_indexBytes.get() + kCountOffset);
            want = std::min(length, std::max(want * 2, count * kGuessedRecordBytes));
        }
    } catch (const std::bad_alloc&) {
        cli::PrintArchiveError(path, "not enough memory for the index");
        return false;
    }
}

int CMountedArchive::PlanRead(uint32_t id, uint64_t offset, size_t size, ReadPlan& plan) const
{
    const MountNode& node = m_tree.Node(id);
    plan = ReadPlan();
    if (offset >= node.size)
        return 0;
    if (!m_file.Unchanged())
        return EIO;
    plan.archiveOffset = m_index.entries[node.entry].offset + offset;
    plan.count = static_cast<size_t>(std::min<uint64_t>(size, node.size - offset));
    return 0;
}
