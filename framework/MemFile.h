#pragma once

#include "framework/File.h"

// A file whose bytes live in a memory buffer. The buffer either belongs to the file (grown in
// steps of the grow size and freed on Close) or is attached by the caller. An attached buffer
// with grow size 0 is fixed: its whole size is the file's content and it is never grown,
// moved or freed. All memory handling goes through the virtual operations Alloc, Realloc,
// Free, Memcpy and GrowFile, so a derived class can take it over.
class CMemFile : public CFile {
public:
    // Answers of GetBufferPtr(bufferCheck).
    enum BufferFlags : UINT { bufferDirect = 0x01, bufferBlocking = 0x02 };
    enum BufferCommand : UINT { bufferRead, bufferWrite, bufferCommit, bufferCheck };

    explicit CMemFile(UINT growBytes = 1024);
    CMemFile(BYTE* buffer, SIZE_T bufferSize, UINT growBytes = 0);
    ~CMemFile() override;

    // Uses `buffer` as the file's memory (see the class comment); the caller keeps ownership.
    void Attach(BYTE* buffer, SIZE_T bufferSize, UINT growBytes = 0);
    // Hands the buffer back: afterwards the file holds none and its length and position are 0.
    // A buffer the file had allocated itself now belongs to the caller (release it with free).
    BYTE* Detach();

    // A memory file has no path: opening one always fails.
    BOOL Open(const char* path, UINT flags, CFileException* error = nullptr) override;
    void Close() override;
    void Abort() override;

    UINT Read(void* buffer, UINT count) override;
    void Write(const void* buffer, UINT count) override;
    void Flush() override;
    ULONGLONG Seek(LONGLONG offset, UINT from) override;
    ULONGLONG GetLength() const override;
    ULONGLONG GetPosition() const override;
    void SetLength(ULONGLONG newLength) override;

    // Direct access to the buffer: bufferCheck answers the flags above; bufferRead hands out up
    // to `count` bytes at the position and moves past them; bufferWrite makes room for `count`
    // bytes at the position; bufferCommit moves past `count` bytes written there.
    virtual UINT GetBufferPtr(UINT command, UINT count = 0, void** bufferStart = nullptr,
                              void** bufferMax = nullptr);

protected:
    virtual BYTE* Alloc(SIZE_T bytes);
    virtual BYTE* Realloc(BYTE* block, SIZE_T bytes);
    virtual BYTE* Memcpy(BYTE* target, const BYTE* source, SIZE_T count);
    virtual void Free(BYTE* block);
    // Makes the buffer at least `newLength` bytes long if the grow size allows it.
    virtual void GrowFile(SIZE_T newLength);

    // Grows for [position, position + count) and fails if the buffer still cannot hold it.
    void EnsureRoom(SIZE_T position, SIZE_T count);

    UINT m_nGrowBytes;
    SIZE_T m_nPosition;
    SIZE_T m_nBufferSize;
    SIZE_T m_nFileSize;
    BYTE* m_lpBuffer;
    BOOL m_bAutoDelete;
};
