#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include <sys/stat.h>

// A regular file open for reading with positioned reads only (pread), never mapped, so a file
// that shrinks under it gives a failed read rather than SIGBUS. Owns its descriptor: closed
// in the destructor. POSIX only.
class CPositionedFile
{
public:
    CPositionedFile() = default;
    CPositionedFile(const CPositionedFile&) = delete;
    CPositionedFile& operator=(const CPositionedFile&) = delete;
    ~CPositionedFile();

    // False with the reason when the file cannot be opened or is not a regular file.
    bool Open(const std::string& path, std::string& error);

    // The file's status when it was opened.
    const struct stat& OpenedStatus() const { return m_opened; }
    uint64_t Length() const { return static_cast<uint64_t>(m_opened.st_size); }

    // Reads exactly `size` bytes at `offset`; false with the errno value (EIO for a file that
    // ends before them) otherwise.
    bool ReadAt(uint64_t offset, void* buffer, size_t size, int& errorNumber) const;
    // True while the file keeps the size and modification time it was opened with.
    bool Unchanged() const;
    // For reads the kernel does on the descriptor's behalf (splice); still owned here.
    int Descriptor() const { return m_nFd; }

private:
    int m_nFd = -1;
    struct stat m_opened = {};
};
