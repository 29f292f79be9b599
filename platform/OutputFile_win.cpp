#include "platform/OutputFile.h"

#include "platform/ScopedHandle_win.h"
#include "platform/SystemErrorText.h"

#include <windows.h>

#include <vector>

namespace platform {

namespace {

std::string LastErrorText()
{
    return SystemErrorText(::GetLastError());
}

// WriteFile takes a DWORD count: large blocks go in pieces.
bool WriteAll(HANDLE file, const unsigned char* data, uint64_t size, std::string& error)
{
    while (size > 0) {
        const DWORD chunk = size > (1u << 26) ? (1u << 26) : static_cast<DWORD>(size);
        DWORD written = 0;
        if (!::WriteFile(file, data, chunk, &written, nullptr)) {
            error = LastErrorText();
            return false;
        }
        if (written == 0) {
            error = "nothing was written";
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

}  // namespace

COutputFile::~COutputFile()
{
    if (IsValid(m_hFile))
        ::CloseHandle(m_hFile);
}

COutputFile::CreateResult COutputFile::Create(const std::string& path, bool overwrite,
                                              std::string& error)
{
    HANDLE file = ::CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                overwrite ? CREATE_ALWAYS : CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                                nullptr);
    if (!IsValid(file)) {
        const DWORD code = ::GetLastError();
        if (!overwrite && (code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS))
            return CreateResult::Exists;
        error = SystemErrorText(code);
        return CreateResult::Failed;
    }
    m_hFile = file;
    return CreateResult::Created;
}

bool COutputFile::CreateNew(const std::string& path, std::string& error)
{
    HANDLE file = ::CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr,
                                CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (!IsValid(file)) {
        error = LastErrorText();
        return false;
    }
    m_hFile = file;
    return true;
}

bool COutputFile::OpenForUpdate(const std::string& path, std::string& error)
{
    // Readers keep their handles and mappings: the archive's readers share writing, and the
    // edit's own mapping of the archive stays open while it writes.
    HANDLE file = ::CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (!IsValid(file)) {
        error = LastErrorText();
        return false;
    }
    m_hFile = file;
    m_path = path;
    return true;
}

bool COutputFile::SeekTo(uint64_t offset, std::string& error)
{
    LARGE_INTEGER to;
    to.QuadPart = static_cast<LONGLONG>(offset);
    if (!::SetFilePointerEx(m_hFile, to, nullptr, FILE_BEGIN)) {
        error = LastErrorText();
        return false;
    }
    return true;
}

bool COutputFile::Truncate(uint64_t length, std::string& error)
{
    if (!SeekTo(length, error))
        return false;
    if (!::SetEndOfFile(m_hFile)) {
        error = LastErrorText();
        return false;
    }
    return true;
}

bool COutputFile::Length(uint64_t& length, std::string& error) const
{
    LARGE_INTEGER size;
    if (!::GetFileSizeEx(m_hFile, &size)) {
        error = LastErrorText();
        return false;
    }
    length = static_cast<uint64_t>(size.QuadPart);
    return true;
}

uint64_t COutputFile::Position() const
{
    LARGE_INTEGER zero = {};
    LARGE_INTEGER at = {};
    return ::SetFilePointerEx(m_hFile, zero, &at, FILE_CURRENT) ? static_cast<uint64_t>(at.QuadPart) : 0;
}

// Power cuts are simulated on POSIX only.
void COutputFile::RecordWrite(uint64_t) {}

bool COutputFile::Write(const void* data, uint64_t size, std::string& error)
{
    return WriteAll(m_hFile, static_cast<const unsigned char*>(data), size, error);
}

// Read from the archive's own handle at each offset through one fixed buffer rather than
// written from the view, so memory does not grow with the bytes copied.
bool COutputFile::WriteFromMapping(const CReadOnlyFileMapping& archive, uint64_t offset,
                                   uint64_t size, std::string& error)
{
    if (size == 0)
        return true;
    std::vector<unsigned char> buffer(static_cast<size_t>(size < (1u << 20) ? size : (1u << 20)));
    uint64_t done = 0;
    while (done < size) {
        const uint64_t left = size - done;
        const DWORD want = left < buffer.size() ? static_cast<DWORD>(left) : static_cast<DWORD>(buffer.size());
        OVERLAPPED at = {};
        at.Offset = static_cast<DWORD>(offset + done);
        at.OffsetHigh = static_cast<DWORD>((offset + done) >> 32);
        DWORD got = 0;
        if (!::ReadFile(archive.FileHandle(), buffer.data(), want, &got, &at)) {
            error = LastErrorText();
            return false;
        }
        if (got == 0) {
            error = "the archive is shorter than it was";
            return false;
        }
        if (!WriteAll(m_hFile, buffer.data(), got, error))
            return false;
        done += got;
    }
    return true;
}

bool COutputFile::AppendFile(const std::string& path, uint64_t expectedSize, std::string& error)
{
    CScopedFileHandle in(::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                       OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!IsValid(in.Get())) {
        error = LastErrorText();
        return false;
    }
    std::vector<unsigned char> buffer(1u << 20);
    uint64_t done = 0;
    for (;;) {
        DWORD got = 0;
        if (!::ReadFile(in.Get(), buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) {
            error = LastErrorText();
            return false;
        }
        if (got == 0)
            break;
        if (done + got > expectedSize)
            break;
        if (!WriteAll(m_hFile, buffer.data(), got, error))
            return false;
        done += got;
    }
    if (done != expectedSize) {
        error = "changed size while it was being packed";
        return false;
    }
    return true;
}

bool COutputFile::TakePermissionsOf(const std::string&, std::string&)
{
    return true;
}

bool COutputFile::Flush(std::string& error)
{
    if (IsValid(m_hFile) && !::FlushFileBuffers(m_hFile)) {
        error = LastErrorText();
        return false;
    }
    return true;
}

bool COutputFile::Close(std::string& error)
{
    if (!IsValid(m_hFile))
        return true;
    HANDLE file = m_hFile;
    m_hFile = nullptr;
    if (!::CloseHandle(file)) {
        error = LastErrorText();
        return false;
    }
    return true;
}

}  // namespace platform
