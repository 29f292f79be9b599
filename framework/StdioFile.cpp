/*
 * Collects small writes in m_buffer and hands them to WriteFile in larger pieces. While
 * m_nBuffered is not 0 the handle's own position lags by that many bytes, so Read, Seek, SetLength
 * and Flush drain first, and GetLength and GetPosition add the count. An error can therefore
 * surface in a later call than the Write that supplied the bytes.
 */
#include "framework/StdioFile.h"

#include <cstring>

CStdioFile::CStdioFile() : m_nBuffered(0)
{
}

CStdioFile::~CStdioFile()
{
    CStdioFile::Abort();
}

BOOL CStdioFile::Open(const char* path, UINT flags, CFileException* error)
{
    if (flags & typeText) {
        if (error != nullptr) {
            error->m_cause = CFileException::genericException;
            error->m_lOsError = ERROR_INVALID_PARAMETER;
            error->m_strFileName.clear();
        }
        return FALSE;
    }
    m_nBuffered = 0;
    return CFile::Open(path, flags, error);
}

bool CStdioFile::WriteThrough(const BYTE* data, DWORD count, DWORD& osError)
{
    // WriteFile may take part of a request (a file system filling up): go on until it takes
    // nothing more, so a failure reports the system's own error code.
    while (count > 0) {
        DWORD done = 0;
        if (!WriteFile(m_hFile, data, count, &done, nullptr)) {
            osError = GetLastError();
            return false;
        }
        if (done == 0) {
            osError = ERROR_DISK_FULL;
            return false;
        }
        data += done;
        count -= done;
    }
    return true;
}

bool CStdioFile::DrainBuffer(DWORD& osError)
{
    if (m_nBuffered == 0)
        return true;
    if (!IsOpen()) {
        osError = ERROR_INVALID_HANDLE;
        return false;
    }
    const bool written = WriteThrough(m_buffer, m_nBuffered, osError);
    // What could not be written is not offered again: a second attempt would only repeat the
    // failure and could put bytes out of order.
    m_nBuffered = 0;
    return written;
}

void CStdioFile::DrainOrThrow()
{
    DWORD osError = NO_ERROR;
    if (!DrainBuffer(osError))
        ThrowError(CFileException::genericException, osError);
}

void CStdioFile::Write(const void* buffer, UINT count)
{
    if (count == 0)
        return;
    if (!IsOpen())
        ThrowError(CFileException::genericException, ERROR_INVALID_HANDLE);

    const BYTE* data = static_cast<const BYTE*>(buffer);
    // An exact fit stays buffered; the next non-empty Write or another draining call sends it.
    if (count <= kBufferSize - m_nBuffered) {
        std::memcpy(m_buffer + m_nBuffered, data, count);
        m_nBuffered += count;
        return;
    }

    // Older bytes must reach the file before the new ones; if this throws, none of the new data is
    // taken.
    DrainOrThrow();
    // A block this size would fill the buffer or not fit, so it goes straight to the file.
    if (count >= kBufferSize) {
        DWORD osError = NO_ERROR;
        if (!WriteThrough(data, count, osError))
            ThrowError(CFileException::genericException, osError);
        return;
    }
    std::memcpy(m_buffer, data, count);
    m_nBuffered = count;
}

void CStdioFile::Close()
{
    if (!IsOpen()) {
        m_nBuffered = 0;
        return;
    }
    DWORD osError = NO_ERROR;
    bool ok = DrainBuffer(osError);
    // CloseHandle runs even after a failed drain, and testing ok second keeps the drain's error
    // code.
    if (!CloseHandle(m_hFile) && ok) {
        ok = false;
        osError = GetLastError();
    }
    m_hFile = INVALID_HANDLE_VALUE;
    // The object is fully closed before the throw, and the exception takes the path with it.
    std::string name;
    name.swap(m_strFileName);
    if (!ok)
        throw CFileException(CFileException::diskFull, static_cast<LONG>(osError), std::move(name));
}

// Still tries to write the buffered bytes but drops any error, which lets the destructor use it.
void CStdioFile::Abort()
{
    DWORD ignored = NO_ERROR;
    DrainBuffer(ignored);
    CFile::Abort();
}

UINT CStdioFile::Read(void* buffer, UINT count)
{
    DrainOrThrow();
    return CFile::Read(buffer, count);
}

void CStdioFile::Flush()
{
    DrainOrThrow();
}

ULONGLONG CStdioFile::Seek(LONGLONG offset, UINT from)
{
    DrainOrThrow();
    return CFile::Seek(offset, from);
}

ULONGLONG CStdioFile::GetLength() const
{
    // Counts the buffered bytes as if written, without writing them from a const query.
    const ULONGLONG position = CFile::GetPosition() + m_nBuffered;
    // With 100 bytes in the file and 20 buffered, a handle at 100 gives 120, while one at 10
    // leaves the length at 100.
    const ULONGLONG length = CFile::GetLength();
    return position > length ? position : length;
}

ULONGLONG CStdioFile::GetPosition() const
{
    return CFile::GetPosition() + m_nBuffered;
}

void CStdioFile::SetLength(ULONGLONG newLength)
{
    DrainOrThrow();
    CFile::SetLength(newLength);
}
