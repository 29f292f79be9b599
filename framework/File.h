#pragma once

#include "framework/Exceptions.h"

#include <windows.h>

#include <string>

// A file opened through a Win32 handle. Owns the handle: closed by Close, Abort or the
// destructor. Errors of an open file are raised as CFileException carrying the full path.
class CFile {
public:
    enum OpenFlags : UINT {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        shareCompat = 0x0000,
        shareExclusive = 0x0010,
        shareDenyWrite = 0x0020,
        shareDenyRead = 0x0030,
        shareDenyNone = 0x0040,
        modeNoInherit = 0x0080,
        modeCreate = 0x1000,
        modeNoTruncate = 0x2000,
        typeText = 0x4000,
        typeBinary = 0x8000
    };
    enum SeekPosition : UINT { begin = 0, current = 1, end = 2 };

    CFile();
    virtual ~CFile();
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    // Never throws and shows nothing; on failure `error` (if given) tells why.
    virtual BOOL Open(const char* path, UINT flags, CFileException* error = nullptr);
    virtual void Close();
    // Closes without reporting anything; never throws.
    virtual void Abort();

    virtual UINT Read(void* buffer, UINT count);
    virtual void Write(const void* buffer, UINT count);
    virtual void Flush();
    virtual ULONGLONG Seek(LONGLONG offset, UINT from);
    virtual ULONGLONG GetLength() const;
    virtual ULONGLONG GetPosition() const;
    virtual void SetLength(ULONGLONG newLength);

    // The full path as resolved when the file was opened; empty when closed.
    const std::string& GetFilePath() const { return m_strFileName; }
    HANDLE GetHandle() const { return m_hFile; }

    // INVALID_HANDLE_VALUE while closed.
    HANDLE m_hFile;

protected:
    BOOL OpenHandle(const char* path, UINT flags, CFileException* error);
    bool IsOpen() const;
    [[noreturn]] void ThrowLastError() const;
    [[noreturn]] void ThrowError(CFileException::Cause cause, DWORD osError) const;

    std::string m_strFileName;
};
