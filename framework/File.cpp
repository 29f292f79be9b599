#include "framework/File.h"

#include <new>

namespace {

struct CreateArguments {
    DWORD access;
    DWORD share;
    DWORD disposition;
    BOOL inherit;
};

// Translates the framework's open flags; false for a combination that means nothing.
bool TranslateOpenFlags(UINT flags, CreateArguments& out)
{
    switch (flags & 0x0003) {
    case CFile::modeRead: out.access = GENERIC_READ; break;
    case CFile::modeWrite: out.access = GENERIC_WRITE; break;
    case CFile::modeReadWrite: out.access = GENERIC_READ | GENERIC_WRITE; break;
    default: return false;
    }

    switch (flags & 0x0070) {
    case CFile::shareCompat:  // the 16-bit compatibility mode is exclusive on Win32
    case CFile::shareExclusive: out.share = 0; break;
    case CFile::shareDenyWrite: out.share = FILE_SHARE_READ; break;
    case CFile::shareDenyRead: out.share = FILE_SHARE_WRITE; break;
    case CFile::shareDenyNone: out.share = FILE_SHARE_READ | FILE_SHARE_WRITE; break;
    default: return false;
    }

    if (flags & CFile::modeCreate)
        out.disposition = (flags & CFile::modeNoTruncate) ? OPEN_ALWAYS : CREATE_ALWAYS;
    else
        out.disposition = OPEN_EXISTING;

    out.inherit = (flags & CFile::modeNoInherit) ? FALSE : TRUE;
    return true;
}

bool ResolveFullPath(const char* path, std::string& fullPath)
{
    DWORD needed = GetFullPathNameA(path, 0, nullptr, nullptr);
    while (needed != 0) {
        std::string buffer(needed, '\0');
        DWORD length = GetFullPathNameA(path, needed, &buffer[0], nullptr);
        if (length == 0)
            break;
        if (length < needed) {
            buffer.resize(length);
            fullPath.swap(buffer);
            return true;
        }
        needed = length;  // the answer grew between the two calls
    }
    return false;
}

void SetError(CFileException* error, DWORD osError, const std::string& fileName)
{
    if (error == nullptr)
        return;
    error->m_cause = CFileException::OsErrorToCause(static_cast<LONG>(osError));
    error->m_lOsError = static_cast<LONG>(osError);
    try {
        error->m_strFileName = fileName;
    } catch (const std::bad_alloc&) {
        error->m_strFileName.clear();
    }
}

}  // namespace

CFile::CFile() : m_hFile(INVALID_HANDLE_VALUE)
{
}

CFile::~CFile()
{
    if (IsOpen())
        CFile::Abort();
}

bool CFile::IsOpen() const
{
    return m_hFile != INVALID_HANDLE_VALUE && m_hFile != nullptr;
}

BOOL CFile::Open(const char* path, UINT flags, CFileException* error)
{
    // Opening reports failure only through its result and `error`, never by throwing.
    try {
        return OpenHandle(path, flags, error);
    } catch (const std::bad_alloc&) {
        SetError(error, ERROR_NOT_ENOUGH_MEMORY, std::string());
        return FALSE;
    }
}

BOOL CFile::OpenHandle(const char* path, UINT flags, CFileException* error)
{
    if (IsOpen()) {
        SetError(error, ERROR_INVALID_HANDLE, m_strFileName);
        return FALSE;
    }
    if (path == nullptr || *path == '\0') {
        SetError(error, ERROR_INVALID_NAME, std::string());
        return FALSE;
    }

    CreateArguments args{};
    if (!TranslateOpenFlags(flags, args)) {
        SetError(error, ERROR_INVALID_PARAMETER, path);
        return FALSE;
    }

    std::string fullPath;
    if (!ResolveFullPath(path, fullPath)) {
        const DWORD osError = GetLastError();
        SetError(error, osError != NO_ERROR ? osError : ERROR_INVALID_NAME, path);
        return FALSE;
    }

    SECURITY_ATTRIBUTES security = {sizeof(security), nullptr, args.inherit};
    HANDLE handle = CreateFileA(fullPath.c_str(), args.access, args.share, &security,
                                args.disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        SetError(error, GetLastError(), fullPath);
        return FALSE;
    }

    // Nothing below allocates, so the handle cannot be lost to an exception.
    m_hFile = handle;
    m_strFileName.swap(fullPath);
    return TRUE;
}

void CFile::Close()
{
    if (!IsOpen())
        return;
    const BOOL closed = CloseHandle(m_hFile);
    const DWORD osError = GetLastError();
    m_hFile = INVALID_HANDLE_VALUE;
    std::string name;
    name.swap(m_strFileName);
    if (!closed)
        throw CFileException(CFileException::OsErrorToCause(static_cast<LONG>(osError)),
                             static_cast<LONG>(osError), std::move(name));
}

void CFile::Abort()
{
    if (IsOpen())
        CloseHandle(m_hFile);
    m_hFile = INVALID_HANDLE_VALUE;
    m_strFileName.clear();
}

void CFile::ThrowError(CFileException::Cause cause, DWORD osError) const
{
    throw CFileException(cause, static_cast<LONG>(osError), m_strFileName);
}

void CFile::ThrowLastError() const
{
    const DWORD osError = GetLastError();
    ThrowError(CFileException::OsErrorToCause(static_cast<LONG>(osError)), osError);
}

UINT CFile::Read(void* buffer, UINT count)
{
    if (count == 0)
        return 0;
    DWORD done = 0;
    if (!ReadFile(m_hFile, buffer, count, &done, nullptr))
        ThrowLastError();
    return done;
}

void CFile::Write(const void* buffer, UINT count)
{
    if (count == 0)
        return;
    DWORD done = 0;
    if (!WriteFile(m_hFile, buffer, count, &done, nullptr))
        ThrowLastError();
    if (done < count)
        ThrowError(CFileException::diskFull, ERROR_DISK_FULL);
}

void CFile::Flush()
{
    if (IsOpen() && !FlushFileBuffers(m_hFile))
        ThrowLastError();
}

ULONGLONG CFile::Seek(LONGLONG offset, UINT from)
{
    DWORD method;
    switch (from) {
    case begin: method = FILE_BEGIN; break;
    case current: method = FILE_CURRENT; break;
    case end: method = FILE_END; break;
    default: ThrowError(CFileException::badSeek, ERROR_INVALID_PARAMETER);
    }
    // SetFilePointer with its high half works on every Win32 version.
    LONG high = static_cast<LONG>(static_cast<ULONGLONG>(offset) >> 32);
    SetLastError(NO_ERROR);
    DWORD low = SetFilePointer(m_hFile, static_cast<LONG>(offset & 0xFFFFFFFF), &high, method);
    if (low == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR)
        ThrowLastError();
    return (static_cast<ULONGLONG>(static_cast<DWORD>(high)) << 32) | low;
}

ULONGLONG CFile::GetPosition() const
{
    LONG high = 0;
    SetLastError(NO_ERROR);
    DWORD low = SetFilePointer(m_hFile, 0, &high, FILE_CURRENT);
    if (low == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR)
        ThrowLastError();
    return (static_cast<ULONGLONG>(static_cast<DWORD>(high)) << 32) | low;
}

ULONGLONG CFile::GetLength() const
{
    DWORD high = 0;
    SetLastError(NO_ERROR);
    DWORD low = GetFileSize(m_hFile, &high);
    if (low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR)
        ThrowLastError();
    return (static_cast<ULONGLONG>(high) << 32) | low;
}

void CFile::SetLength(ULONGLONG newLength)
{
    Seek(static_cast<LONGLONG>(newLength), begin);
    if (!SetEndOfFile(m_hFile))
        ThrowLastError();
}
