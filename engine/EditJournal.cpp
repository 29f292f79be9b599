#include "engine/EditJournal.h"

#include "platform/FileSystem.h"
#include "platform/OutputFile.h"
#include "platform/ReadOnlyFileMapping.h"

#include <cstring>

std::string JournalPathOf(const std::string& archive)
{
    return archive + ".journal";
}

JournalPlace JournalPlaceOf(const std::string& archive)
{
    platform::PathInfo info;
    std::string ignored;
    if (!platform::QueryPath(JournalPathOf(archive), info, ignored))
        return JournalPlace::Unknown;
    return info.kind == platform::PathKind::Missing ? JournalPlace::Free : JournalPlace::Taken;
}

bool JournalOfOursBeside(const std::string& archive)
{
    const std::string journal = JournalPathOf(archive);
    platform::PathInfo info;
    std::string error;
    if (!platform::QueryPath(journal, info, error))
        return true;  // cannot tell: taken for one, so nothing is served from a torn archive
    if (info.kind != platform::PathKind::File)
        return false;
    if (info.size == 0)
        return true;
    CReadOnlyFileMapping mapping;
    if (!mapping.Open(journal, error))
        return true;
    return StartsAsJournal(mapping.Data(), static_cast<size_t>(mapping.Length()));
}

bool WriteEditJournal(const std::string& journal, const unsigned char* view, uint64_t oldLength,
                      uint64_t newLength, const std::vector<ByteRange>& ranges, std::string& error)
{
    platform::COutputFile out;
    if (!out.CreateNew(journal, error)) {
        error = journal + ": cannot create: " + error;
        return false;
    }
    unsigned char header[kJournalHeaderSize];
    EncodeJournalHeader({oldLength, newLength, ranges.size()}, header);
    bool written = out.Write(header, sizeof header, error);
    for (size_t i = 0; written && i < ranges.size(); ++i) {
        unsigned char record[kJournalRecordHeaderSize];
        const unsigned char* bytes = view + ranges[i].offset;
        EncodeJournalRecord(ranges[i], bytes, record);
        written = out.Write(record, sizeof record, error) && out.Write(bytes, ranges[i].size, error);
    }
    // On the disk, and its name in the folder, before any byte of the archive changes.
    written = written && out.Flush(error) && out.Close(error) && platform::FlushFolderOf(journal, error);
    if (!written) {
        std::string ignored;
        out.Close(ignored);
        platform::RemoveFileQuietly(journal);
        error = journal + ": " + error;
    }
    return written;
}

namespace {

bool RemoveJournal(const std::string& journal, std::string& error)
{
    if (!platform::RemoveFile(journal, error) || !platform::FlushFolderOf(journal, error)) {
        error = journal + ": cannot remove: " + error;
        return false;
    }
    return true;
}

// True when the archive is as the journal says it was before the edit: its old length, and
// the old bytes in every range the edit was to overwrite (what it wrote past the old length is
// cut off by then).
bool HoldsItsOldBytes(const std::string& archive, const JournalHeader& header,
                      const std::vector<JournalRecord>& records, const unsigned char* journal)
{
    CReadOnlyFileMapping mapping;
    std::string ignored;
    if (!mapping.Open(archive, ignored) || mapping.Length() != header.oldLength)
        return false;
    for (const JournalRecord& record : records)
        if (record.range.offset + record.range.size > mapping.Length() ||
            std::memcmp(mapping.Data() + record.range.offset, journal + record.bytes, record.range.size) != 0)
            return false;
    return true;
}

}  // namespace

RollBack RollBackEdit(const std::string& archive, std::string& error)
{
    const std::string journal = JournalPathOf(archive);
    platform::PathInfo info;
    if (!platform::QueryPath(journal, info, error)) {
        error = journal + ": " + error;
        return RollBack::Failed;
    }
    if (info.kind != platform::PathKind::File)
        return RollBack::NotOurs;
    JournalHeader header;
    std::vector<JournalRecord> records;
    JournalReading reading = JournalReading::Torn;
    CReadOnlyFileMapping mapping;
    if (info.size > 0) {
        if (!mapping.Open(journal, error)) {
            error = journal + ": cannot read: " + error;
            return RollBack::Failed;
        }
        reading = ReadJournal(mapping.Data(), static_cast<size_t>(mapping.Length()), header, records);
    }
    if (reading == JournalReading::NotOurs)
        return RollBack::NotOurs;
    if (reading == JournalReading::Torn) {
        mapping.Close();
        return RemoveJournal(journal, error) ? RollBack::Discarded : RollBack::Failed;
    }

    if (HoldsItsOldBytes(archive, header, records, mapping.Data())) {
        mapping.Close();
        return RemoveJournal(journal, error) ? RollBack::Untouched : RollBack::UntouchedKept;
    }
    platform::COutputFile out;
    if (!out.OpenForUpdate(archive, error)) {
        error = archive + ": cannot write: " + error;
        return RollBack::Failed;
    }
    bool restored = true;
    for (size_t i = 0; restored && i < records.size(); ++i)
        restored = out.SeekTo(records[i].range.offset, error) &&
                   out.Write(mapping.Data() + records[i].bytes, records[i].range.size, error);
    restored = restored && out.Truncate(header.oldLength, error) && out.Flush(error) && out.Close(error);
    if (!restored) {
        error = archive + ": " + error;
        return RollBack::Failed;
    }
    mapping.Close();
    return RemoveJournal(journal, error) ? RollBack::Done : RollBack::Failed;
}
