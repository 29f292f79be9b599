#pragma once

#include <cstdint>
#include <string>

// A whole file mapped read-only, for the command-line program: one object owns the file and
// its mapping (mmap on Linux, CreateFileMappingA and MapViewOfFile on Windows) and releases
// both in Close() or its destructor. Independent of the window framework's CMappedFile.
//
// An empty file opens with no view (Data() is null, Length() 0): neither platform maps zero
// bytes. The file stays open for the mapping's lifetime with writers shut out on Windows.
class CReadOnlyFileMapping
{
public:
    CReadOnlyFileMapping() = default;
    CReadOnlyFileMapping(const CReadOnlyFileMapping&) = delete;
    CReadOnlyFileMapping& operator=(const CReadOnlyFileMapping&) = delete;
    ~CReadOnlyFileMapping() { Close(); }

    // False with a reason in `error` when the file cannot be opened, sized or mapped.
    bool Open(const std::string& path, std::string& error);
    void Close();

    // Puts a private copy of the file's first `size` bytes (rounded up to whole 2 MiB pages,
    // and to no more than the file) in the view's place, read from the file in one go into
    // memory the system may back with large pages, where the view is large enough to gain by
    // it. For a large index read once from end to end: on a virtual machine the first touch
    // of each 4 KiB page of a mapping costs more than the reading. The copy is the file as it
    // is now; the rest of the view stays mapped. Nothing changes where the system has no such
    // pages, or the copy cannot be made.
    void CopyHead(uint64_t size);

    bool IsOpen() const { return m_bOpen; }
    const unsigned char* Data() const { return m_pView; }
    uint64_t Length() const { return m_nLength; }

#ifdef _WIN32
    // The open file's HANDLE (opened for reading), for copies through a fixed buffer that
    // keep the view's pages out of the working set; null when closed.
    void* FileHandle() const { return m_hFile; }
#else
    // The open file's descriptor, for in-kernel copies (copy_file_range); -1 when closed.
    int Descriptor() const { return m_nFd; }
#endif

private:
    bool m_bOpen = false;
    const unsigned char* m_pView = nullptr;
    uint64_t m_nLength = 0;
#ifdef _WIN32
    void* m_hFile = nullptr;     // HANDLE; INVALID_HANDLE_VALUE or null when closed
    void* m_hMapping = nullptr;  // HANDLE; null when there is none
#else
    int m_nFd = -1;
#endif
};
