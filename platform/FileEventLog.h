#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// What an operation did to the files it changed, in order, as the disk would receive it:
// each write with its bytes, truncation, flush, creation, rename, removal and folder flush.
// A log records the file services' calls made on the thread that created it, from then until
// it is destroyed, so a test can rebuild every state a power cut could leave (POSIX; on
// Windows nothing is recorded).
enum class FileEventKind { Create, Write, Truncate, Flush, Rename, Remove, FlushFolder };

struct FileEvent
{
    FileEventKind kind = FileEventKind::Write;
    std::string path;    // the file (the folder's file for FlushFolder); Rename: the old name
    std::string target;  // Rename: the new name
    uint64_t offset = 0; // Write: where the bytes went; Truncate: the new length
    std::vector<unsigned char> bytes;  // Write: what was written
};

class CFileEventLog
{
public:
    CFileEventLog();
    CFileEventLog(const CFileEventLog&) = delete;
    CFileEventLog& operator=(const CFileEventLog&) = delete;
    ~CFileEventLog();

    const std::vector<FileEvent>& Events() const { return m_events; }
    void Add(FileEvent event) { m_events.push_back(std::move(event)); }

private:
    std::vector<FileEvent> m_events;
    CFileEventLog* m_previous;
};

// The log recording on this thread, or null (the usual case: nothing is recorded).
CFileEventLog* ActiveFileEventLog();

// Shorthands for the file services.
void RecordFileEvent(FileEventKind kind, const std::string& path, uint64_t offset = 0,
                     const std::string& target = std::string());

}  // namespace platform
