/*
 * Serves file reads, writes and seeks from one memory block. m_nPosition is the next byte to use,
 * m_nFileSize the end of the content and m_nBufferSize the space held; the content never exceeds
 * the space, though the position may lie past both. Write, SetLength and bufferWrite get space
 * through EnsureRoom, which calls GrowFile and then checks the result. m_bAutoDelete tells whether
 * the block is the file's to free: Attach clears it, and growing sets it.
 */
#include "framework/MemFile.h"

#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

constexpr SIZE_T kMaxSize = std::numeric_limits<SIZE_T>::max();

}  // namespace

CMemFile::CMemFile(UINT growBytes)
    : m_nGrowBytes(growBytes), m_nPosition(0), m_nBufferSize(0), m_nFileSize(0),
      m_lpBuffer(nullptr), m_bAutoDelete(TRUE)
{
}

CMemFile::CMemFile(BYTE* buffer, SIZE_T bufferSize, UINT growBytes) : CMemFile(growBytes)
{
    // The delegated constructor has already nulled m_lpBuffer, so Attach finds nothing to free.
    Attach(buffer, bufferSize, growBytes);
}

CMemFile::~CMemFile()
{
    // Calls our own release, since a derived class's overrides are gone by now.
    if (m_lpBuffer != nullptr && m_bAutoDelete)
        CMemFile::Free(m_lpBuffer);
    m_lpBuffer = nullptr;
}

// With 100 bytes and step 0 the length becomes 100; with step 16 it is 0 and the 100 bytes are
// room to fill.
void CMemFile::Attach(BYTE* buffer, SIZE_T bufferSize, UINT growBytes)
{
    if (m_lpBuffer != nullptr && m_bAutoDelete)
        Free(m_lpBuffer);
    m_lpBuffer = buffer;
    m_nBufferSize = buffer != nullptr ? bufferSize : 0;
    m_nGrowBytes = growBytes;
    // A fixed buffer is the content; a growable one is room to write into.
    m_nFileSize = growBytes == 0 ? m_nBufferSize : 0;
    m_nPosition = 0;
    m_bAutoDelete = FALSE;
}

BYTE* CMemFile::Detach()
{
    BYTE* buffer = m_lpBuffer;
    m_lpBuffer = nullptr;
    m_nBufferSize = 0;
    m_nFileSize = 0;
    m_nPosition = 0;
    m_bAutoDelete = TRUE;
    return buffer;
}

BOOL CMemFile::Open(const char*, UINT, CFileException* error)
{
    if (error != nullptr) {
        error->m_cause = CFileException::genericException;
        error->m_lOsError = ERROR_NOT_SUPPORTED;
        error->m_strFileName.clear();
    }
    return FALSE;
}

// The grow step survives, so with a nonzero step a later Write starts a fresh buffer.
void CMemFile::Close()
{
    if (m_lpBuffer != nullptr && m_bAutoDelete)
        Free(m_lpBuffer);
    m_lpBuffer = nullptr;
    m_nBufferSize = 0;
    m_nFileSize = 0;
    m_nPosition = 0;
    m_bAutoDelete = TRUE;
}

void CMemFile::Abort()
{
    Close();
}

UINT CMemFile::Read(void* buffer, UINT count)
{
    // Checked before the subtraction below, which would wrap for a position past the end.
    if (count == 0 || m_nPosition >= m_nFileSize)
        return 0;
    SIZE_T available = m_nFileSize - m_nPosition;
    UINT taken = available < count ? static_cast<UINT>(available) : count;
    Memcpy(static_cast<BYTE*>(buffer), m_lpBuffer + m_nPosition, taken);
    m_nPosition += taken;
    return taken;
}

void CMemFile::EnsureRoom(SIZE_T position, SIZE_T count)
{
    // Written as a subtraction because position + count itself could wrap.
    if (count > kMaxSize - position)
        ThrowError(CFileException::diskFull, ERROR_DISK_FULL);
    const SIZE_T needed = position + count;
    if (needed > m_nBufferSize)
        GrowFile(needed);
    // The grow step may be 0, or a derived class may not grow at all: never write past the end.
    if (needed > m_nBufferSize || m_lpBuffer == nullptr)
        ThrowError(CFileException::diskFull, ERROR_DISK_FULL);
}

void CMemFile::Write(const void* buffer, UINT count)
{
    // An empty write changes nothing, even after a seek past the end; EnsureRoom would throw if no
    // buffer existed yet.
    if (count == 0)
        return;
    // With length 10 and position 14, writing 4 bytes zeroes 10 to 13, fills 14 to 17 and makes
    // the length 18.
    EnsureRoom(m_nPosition, count);
    if (m_nPosition > m_nFileSize)  // a seek past the end leaves a gap of zeros
        std::memset(m_lpBuffer + m_nFileSize, 0, m_nPosition - m_nFileSize);
    Memcpy(m_lpBuffer + m_nPosition, static_cast<const BYTE*>(buffer), count);
    m_nPosition += count;
    if (m_nPosition > m_nFileSize)
        m_nFileSize = m_nPosition;
}

void CMemFile::Flush()
{
}

ULONGLONG CMemFile::Seek(LONGLONG offset, UINT from)
{
    LONGLONG origin;
    switch (from) {
    case begin: origin = 0; break;
    case current: origin = static_cast<LONGLONG>(m_nPosition); break;
    case end: origin = static_cast<LONGLONG>(m_nFileSize); break;
    default: ThrowError(CFileException::badSeek, ERROR_INVALID_PARAMETER);
    }
    if ((offset < 0 && origin + offset < 0) ||
        (offset > 0 && static_cast<ULONGLONG>(origin) + static_cast<ULONGLONG>(offset) > kMaxSize))
        ThrowError(CFileException::badSeek, ERROR_NEGATIVE_SEEK);
    // A position past the end is accepted and allocates nothing; the content stays as it is until
    // a write.
    m_nPosition = static_cast<SIZE_T>(origin + offset);
    return m_nPosition;
}

ULONGLONG CMemFile::GetLength() const
{
    return m_nFileSize;
}

ULONGLONG CMemFile::GetPosition() const
{
    return m_nPosition;
}

void CMemFile::SetLength(ULONGLONG newLength)
{
    if (newLength > kMaxSize)
        ThrowError(CFileException::diskFull, ERROR_DISK_FULL);
    const SIZE_T length = static_cast<SIZE_T>(newLength);
    // Skipped when the space suffices: EnsureRoom throws without a buffer, which would break
    // setting an empty file to length 0.
    if (length > m_nBufferSize)
        EnsureRoom(0, length);
    // Shrinking leaves old bytes in the buffer, so they are cleared before they can count as
    // content again.
    if (length > m_nFileSize)
        std::memset(m_lpBuffer + m_nFileSize, 0, length - m_nFileSize);
    m_nFileSize = length;
    if (m_nPosition > length)
        m_nPosition = length;
}

UINT CMemFile::GetBufferPtr(UINT command, UINT count, void** bufferStart, void** bufferMax)
{
    switch (command) {
    case bufferCheck:
        return bufferDirect;
    case bufferRead: {
        SIZE_T available = m_nPosition < m_nFileSize ? m_nFileSize - m_nPosition : 0;
        UINT taken = available < count ? static_cast<UINT>(available) : count;
        if (bufferStart != nullptr)
            *bufferStart = m_lpBuffer + m_nPosition;
        if (bufferMax != nullptr)
            *bufferMax = m_lpBuffer + m_nPosition + taken;
        m_nPosition += taken;
        return taken;
    }
    case bufferWrite:
        // Neither position nor length moves here: the caller fills the bytes, then bufferCommit
        // counts them. The pointers last until the buffer is next moved or freed.
        EnsureRoom(m_nPosition, count);
        if (bufferStart != nullptr)
            *bufferStart = m_lpBuffer + m_nPosition;
        if (bufferMax != nullptr)
            *bufferMax = m_lpBuffer + m_nPosition + count;
        return count;
    case bufferCommit:
        if (m_nPosition > m_nBufferSize || count > m_nBufferSize - m_nPosition)
            ThrowError(CFileException::diskFull, ERROR_DISK_FULL);
        m_nPosition += count;
        if (m_nPosition > m_nFileSize)
            m_nFileSize = m_nPosition;
        return 0;
    default:
        return 0;
    }
}

BYTE* CMemFile::Alloc(SIZE_T bytes)
{
    return static_cast<BYTE*>(std::malloc(bytes));
}

BYTE* CMemFile::Realloc(BYTE* block, SIZE_T bytes)
{
    return static_cast<BYTE*>(std::realloc(block, bytes));
}

BYTE* CMemFile::Memcpy(BYTE* target, const BYTE* source, SIZE_T count)
{
    return static_cast<BYTE*>(std::memcpy(target, source, count));
}

void CMemFile::Free(BYTE* block)
{
    std::free(block);
}

void CMemFile::GrowFile(SIZE_T newLength)
{
    if (newLength <= m_nBufferSize || m_nGrowBytes == 0)
        return;

    // Round up to a whole number of grow steps.
    SIZE_T newSize = newLength;
    // With a step of 1024, a request for 1500 leaves 476, so 548 is added and the buffer becomes
    // 2048.
    const SIZE_T remainder = newSize % m_nGrowBytes;
    if (remainder != 0) {
        if (m_nGrowBytes - remainder > kMaxSize - newSize)
            throw CMemoryException();
        newSize += m_nGrowBytes - remainder;
    }

    BYTE* grown;
    if (m_bAutoDelete || m_lpBuffer == nullptr) {
        grown = m_lpBuffer == nullptr ? Alloc(newSize) : Realloc(m_lpBuffer, newSize);
    } else {
        // A caller's buffer is copied, never reallocated: it was not ours to move.
        grown = Alloc(newSize);
        if (grown != nullptr)
            Memcpy(grown, m_lpBuffer, m_nFileSize);
    }
    // No member has changed yet, so a failed allocation leaves the old buffer and content usable.
    if (grown == nullptr)
        throw CMemoryException();
    m_lpBuffer = grown;
    m_nBufferSize = newSize;
    // If the file was using a caller's buffer, that one keeps its old bytes and later writes go to
    // the file's own copy.
    m_bAutoDelete = TRUE;
}
