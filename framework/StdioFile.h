#pragma once

#include "framework/File.h"

// An output file written through a buffered binary stream of our own over WriteFile.
// Small writes collect in the buffer; a write at least as large as the buffer goes straight
// to the file. A write either takes every byte or raises
// CFileException(genericException, os error, full path); Close writes what is buffered and
// raises CFileException(diskFull, os error, full path) if that or the close fails. The
// destructor closes quietly, so a close that fails while an error is already leaving never
// ends the program. Reads, seeks and length changes write the buffer out first.
// Text mode (typeText) is not offered: Open refuses it.
class CStdioFile : public CFile {
public:
    CStdioFile();
    ~CStdioFile() override;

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

    static constexpr UINT kBufferSize = 4096;

private:
    // Writes all of [data, data + count) to the handle; false (with the error) if it cannot.
    bool WriteThrough(const BYTE* data, DWORD count, DWORD& osError);
    // Writes the buffered bytes out; false (with the error) if they cannot all be written.
    bool DrainBuffer(DWORD& osError);
    void DrainOrThrow();

    BYTE m_buffer[kBufferSize];
    UINT m_nBuffered;
};
