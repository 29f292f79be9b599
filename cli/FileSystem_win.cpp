/*
 * Carries out the command line's work on files and folders through the ANSI calls of Win32:
 * joining and querying paths, listing and making folders, and writing output files. What goes
 * wrong comes back as a return value, mostly with a text in the error string. COutputFile holds
 * one open handle: a create call sets it, the write and append calls add bytes at its current
 * position through WriteAll, and Close or the destructor gives it up. Flush has to come before
 * Close, since it succeeds without doing anything once the handle is gone.
 */
#include "cli/FileSystem.h"

#include "archive/SystemErrorText.h"

#include <windows.h>

#include <io.h>
#include <stdio.h>

#include <vector>

namespace cli {

namespace {

// Has to run straight after the failing call, because GetLastError holds one code per thread and a
// later API call may replace it.
std::string LastErrorText()
{
    return SystemErrorText(::GetLastError());
}

// Both empty values are tested because both occur: CreateFileA and FindFirstFileA fail with
// INVALID_HANDLE_VALUE, while COutputFile::Close marks a closed handle with nullptr.
bool IsValid(HANDLE handle)
{
    return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

// Owns one handle from CreateFileA or FindFirstFileA's kind.
class CScopedFileHandle
{
public:
    explicit CScopedFileHandle(HANDLE handle) : m_handle(handle) {}
    CScopedFileHandle(const CScopedFileHandle&) = delete;
    CScopedFileHandle& operator=(const CScopedFileHandle&) = delete;
    ~CScopedFileHandle()
    {
        if (IsValid(m_handle))
            ::CloseHandle(m_handle);
    }
    HANDLE Get() const { return m_handle; }

private:
    HANDLE m_handle;
};

// Search handles need a class of their own because they must be released with FindClose, not
// CloseHandle.
class CScopedFind
{
public:
    explicit CScopedFind(HANDLE handle) : m_handle(handle) {}
    CScopedFind(const CScopedFind&) = delete;
    CScopedFind& operator=(const CScopedFind&) = delete;
    ~CScopedFind()
    {
        if (IsValid(m_handle))
            ::FindClose(m_handle);
    }

private:
    HANDLE m_handle;
};

// WriteFile takes a DWORD count: large blocks go in pieces.
bool WriteAll(HANDLE file, const unsigned char* data, uint64_t size, std::string& error)
{
    while (size > 0) {
        // A block of 150 MiB goes out as 64, 64 and 22 MiB. The cap also keeps the cast to DWORD
        // from losing bits.
        const DWORD chunk = size > (1u << 26) ? (1u << 26) : static_cast<DWORD>(size);
        DWORD written = 0;
        if (!::WriteFile(file, data, chunk, &written, nullptr)) {
            error = LastErrorText();
            return false;
        }
        // A successful call that wrote nothing would leave size unchanged, and the loop would
        // never end.
        if (written == 0) {
            error = "nothing was written";
            return false;
        }
        // Advances by what was really written, so a short write is continued from where it
        // stopped.
        data += written;
        size -= written;
    }
    return true;
}

}  // namespace

std::string JoinPath(const std::string& folder, const std::string& name)
{
    if (folder.empty())
        return name;
    const char last = folder.back();
    // A bare drive such as "C:" gets no separator: "C:" and "a.big" give "C:a.big", relative to
    // that drive's current folder, while "C:\a.big" would mean its root.
    if (last == '\\' || last == '/' || (folder.size() == 2 && last == ':'))
        return folder + name;
    return folder + "\\" + name;
}

// A path that does not exist is not an error: the result is true and info keeps its default
// values. False means that the path could not be examined.
bool QueryPath(const std::string& path, PathInfo& info, std::string& error)
{
    info = PathInfo();
    const DWORD attributes = ::GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD code = ::GetLastError();
        if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND)
            return true;
        error = SystemErrorText(code);
        return false;
    }
    // Taken from the path's own attributes, which do not follow a link. The open below does follow
    // it, so kind, size, volume and fileId describe the target, and a link whose target is gone
    // ends in the error return.
    info.isLink = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    // FILE_FLAG_BACKUP_SEMANTICS opens folders too; no access right is needed for the
    // identity and the size.
    CScopedFileHandle handle(::CreateFileA(path.c_str(), 0,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                                           nullptr));
    BY_HANDLE_FILE_INFORMATION details;
    if (!IsValid(handle.Get()) || !::GetFileInformationByHandle(handle.Get(), &details)) {
        error = LastErrorText();
        return false;
    }
    info.kind = (details.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? PathKind::Folder
                                                                      : PathKind::File;
    // The size comes in two 32-bit halves, and the cast must come before the shift: high 1 and low
    // 5 give 4294967301.
    info.size = (static_cast<uint64_t>(details.nFileSizeHigh) << 32) | details.nFileSizeLow;
    info.volume = details.dwVolumeSerialNumber;
    // Together with volume this identifies the file itself, so two paths to one file can be
    // recognised as the same.
    info.fileId = (static_cast<uint64_t>(details.nFileIndexHigh) << 32) | details.nFileIndexLow;
    if (::GetFileType(handle.Get()) != FILE_TYPE_DISK)
        info.kind = PathKind::Other;
    return true;
}

// Gives bare names, without the folder and in the order the system returns them. On failure names
// may already hold part of the list.
bool ListFolder(const std::string& folder, std::vector<std::string>& names, std::string& error)
{
    names.clear();
    WIN32_FIND_DATAA found;
    HANDLE search = ::FindFirstFileA(JoinPath(folder, "*").c_str(), &found);
    if (!IsValid(search)) {
        const DWORD code = ::GetLastError();
        // No match at all counts as an empty folder. The root of an empty drive can end here, as
        // it has no "." entry to find.
        if (code == ERROR_FILE_NOT_FOUND)
            return true;
        error = SystemErrorText(code);
        return false;
    }
    CScopedFind owner(search);
    do {
        const std::string name = found.cFileName;
        if (name != "." && name != "..")
            names.push_back(name);
    } while (::FindNextFileA(search, &found));
    // FindNextFileA returns false both at the end and on an error, and only the code tells them
    // apart. It is read before owner closes the search, which could change it.
    const DWORD code = ::GetLastError();
    if (code != ERROR_NO_MORE_FILES) {
        error = SystemErrorText(code);
        return false;
    }
    return true;
}

// Tries to create first and looks afterwards, so a folder that already exists, or that another
// process makes in the meantime, counts as success. The parent folder must exist.
bool MakeFolder(const std::string& path, std::string& error)
{
    if (::CreateDirectoryA(path.c_str(), nullptr))
        return true;
    // Saved before GetFileAttributesA, which may set a code of its own.
    const DWORD code = ::GetLastError();
    const DWORD attributes = ::GetFileAttributesA(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return true;
    error = code == ERROR_ALREADY_EXISTS ? "a file of that name is in the way" : SystemErrorText(code);
    return false;
}

// Without MOVEFILE_COPY_ALLOWED a move to another volume fails instead of turning into a copy.
bool MoveOverFile(const std::string& from, const std::string& to, std::string& error)
{
    if (::MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING))
        return true;
    error = LastErrorText();
    return false;
}

void RemoveFileQuietly(const std::string& path)
{
    ::DeleteFileA(path.c_str());
}

bool StderrIsTerminal()
{
    return _isatty(_fileno(stderr)) != 0;
}

COutputFile::~COutputFile()
{
    if (IsValid(m_hFile))
        ::CloseHandle(m_hFile);
}

// Exists is returned only when overwrite is false, and error is then left as it was, so the caller
// can treat it apart from a failure. With overwrite an existing file is emptied.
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
    // Sharing only delete access lets the new file be renamed or deleted while this handle is
    // open, but keeps others from opening it to read or write.
    HANDLE file = ::CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr,
                                CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (!IsValid(file)) {
        error = LastErrorText();
        return false;
    }
    m_hFile = file;
    return true;
}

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
        // The position travels in OVERLAPPED as two halves, so each read names its own place
        // whatever the handle's file pointer is: 0x100000005 becomes Offset 5 and OffsetHigh 1.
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

// Copies a whole file to the end of what was written so far. Bytes appended before a failure stay
// in the output, so the caller has to discard it.
bool COutputFile::AppendFile(const std::string& path, uint64_t expectedSize, std::string& error)
{
    // Sharing only read access keeps other processes from opening the file for writing while it is
    // copied.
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
        // Tested before the write, so no more than expectedSize bytes are appended.
        if (done + got > expectedSize)
            break;
        if (!WriteAll(m_hFile, buffer.data(), got, error))
            return false;
        done += got;
    }
    // A file that ends early is caught here: 900 bytes read where 1000 were expected is a failure.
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
    // Cleared before the handle is closed, so that neither a second Close nor the destructor
    // closes it again, even when CloseHandle fails.
    m_hFile = nullptr;
    if (!::CloseHandle(file)) {
        error = LastErrorText();
        return false;
    }
    return true;
}

}  // namespace cli
