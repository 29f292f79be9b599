#pragma once

#include "platform/ReadOnlyFileMapping.h"

#include <cstdint>
#include <string>

namespace platform {

// One output file, open for writing with others kept from writing to it; closed (without a
// report) in the destructor. One implementation per platform (OutputFile_posix.cpp,
// OutputFile_win.cpp).
class COutputFile
{
public:
    enum class CreateResult { Created, Exists, Failed };

    COutputFile() = default;
    COutputFile(const COutputFile&) = delete;
    COutputFile& operator=(const COutputFile&) = delete;
    ~COutputFile();

    // Creates the file; an existing one is truncated with `overwrite`, else left alone (Exists).
    CreateResult Create(const std::string& path, bool overwrite, std::string& error);
    // A new file that must not exist yet, for the temporary archive of create and the edits;
    // on Windows it may be deleted while open, so a console event can remove it.
    bool CreateNew(const std::string& path, std::string& error);
    // An existing file, for writing in place at positions of SeekTo; others may go on reading
    // and (on Windows) keep it mapped.
    bool OpenForUpdate(const std::string& path, std::string& error);

    // Where the next write goes (files of OpenForUpdate); the writes extend the file as needed.
    bool SeekTo(uint64_t offset, std::string& error);
    // Cuts or extends the file to `length` bytes.
    bool Truncate(uint64_t length, std::string& error);
    bool Length(uint64_t& length, std::string& error) const;

    bool Write(const void* data, uint64_t size, std::string& error);
    // The `size` bytes at `offset` of the mapped archive, with as few copies as the system
    // allows (an in-kernel copy on Linux where the file systems support it, else through a
    // fixed buffer, so memory does not grow with the size).
    bool WriteFromMapping(const CReadOnlyFileMapping& archive, uint64_t offset, uint64_t size,
                          std::string& error);
    // The whole of the file at `path`, which must still be `expectedSize` bytes long.
    bool AppendFile(const std::string& path, uint64_t expectedSize, std::string& error);

    // Gives the file the permission bits of the file at `path`, so a file that replaces
    // another keeps who may read and write it (Linux; nothing to do on Windows).
    bool TakePermissionsOf(const std::string& path, std::string& error);
    // Asks the system to put every byte written so far on the disk (fsync, FlushFileBuffers).
    bool Flush(std::string& error);
    // Flushes and closes; reports a failure of the last writes.
    bool Close(std::string& error);

private:
    // The bytes just written, from `start` to the current position, for a file event log.
    void RecordWrite(uint64_t start);
    uint64_t Position() const;

    std::string m_path;
#ifdef _WIN32
    void* m_hFile = nullptr;
#else
    int m_nFd = -1;
#endif
};

}  // namespace platform
