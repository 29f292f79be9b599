#include "platform/FileSystem.h"

#include "platform/ScopedHandle_win.h"
#include "platform/SystemErrorText.h"

#include <windows.h>

#include <cstring>

#include <vector>

namespace platform {

namespace {

std::string LastErrorText()
{
    return SystemErrorText(::GetLastError());
}

}  // namespace

std::string JoinPath(const std::string& folder, const std::string& name)
{
    if (folder.empty())
        return name;
    const char last = folder.back();
    if (last == '\\' || last == '/' || (folder.size() == 2 && last == ':'))
        return folder + name;
    return folder + "\\" + name;
}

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
    info.size = (static_cast<uint64_t>(details.nFileSizeHigh) << 32) | details.nFileSizeLow;
    info.volume = details.dwVolumeSerialNumber;
    info.fileId = (static_cast<uint64_t>(details.nFileIndexHigh) << 32) | details.nFileIndexLow;
    info.modified = (static_cast<uint64_t>(details.ftLastWriteTime.dwHighDateTime) << 32) |
                    details.ftLastWriteTime.dwLowDateTime;
    if (::GetFileType(handle.Get()) != FILE_TYPE_DISK)
        info.kind = PathKind::Other;
    return true;
}

bool ListFolder(const std::string& folder, std::vector<std::string>& names, std::string& error)
{
    names.clear();
    WIN32_FIND_DATAA found;
    HANDLE search = ::FindFirstFileA(JoinPath(folder, "*").c_str(), &found);
    if (!IsValid(search)) {
        const DWORD code = ::GetLastError();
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
    const DWORD code = ::GetLastError();
    if (code != ERROR_NO_MORE_FILES) {
        error = SystemErrorText(code);
        return false;
    }
    return true;
}

bool MakeFolder(const std::string& path, std::string& error)
{
    if (::CreateDirectoryA(path.c_str(), nullptr))
        return true;
    const DWORD code = ::GetLastError();
    const DWORD attributes = ::GetFileAttributesA(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return true;
    error = code == ERROR_ALREADY_EXISTS ? "a file of that name is in the way" : SystemErrorText(code);
    return false;
}

bool MoveOverFile(const std::string& from, const std::string& to, std::string& error)
{
    if (::MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    error = LastErrorText();
    return false;
}

bool IsReadOnlyFile(const std::string& path)
{
    const DWORD attributes = ::GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) &&
           !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

MoveResult MoveToName(const std::string& from, const std::string& to, bool replace, std::string& error)
{
    if (::MoveFileExA(from.c_str(), to.c_str(), replace ? MOVEFILE_REPLACE_EXISTING : 0))
        return MoveResult::Moved;
    const DWORD code = ::GetLastError();
    if (!replace && (code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS))
        return MoveResult::Exists;
    error = SystemErrorText(code);
    return MoveResult::Failed;
}

bool FlushFolderOf(const std::string&, std::string&)
{
    return true;
}

void RemoveFileQuietly(const std::string& path)
{
    ::DeleteFileA(path.c_str());
}

bool RemoveFile(const std::string& path, std::string& error)
{
    if (!::DeleteFileA(path.c_str())) {
        error = SystemErrorText(::GetLastError());
        return false;
    }
    return true;
}

// A writer keeps its new file open without read sharing (COutputFile::CreateNew) until it
// closes it: a file that opens for reading with no sharing at all is held by nobody.
bool RemoveIfAbandoned(const std::string& path)
{
    bool abandoned = false;
    {
        CScopedFileHandle file(::CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                             FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!IsValid(file.Get()))
            return false;
        char start[4] = {};
        DWORD got = 0;
        const BOOL read = ::ReadFile(file.Get(), start, sizeof start, &got, nullptr);
        // Zeros: a power cut kept the file's length but not its first bytes.
        abandoned = read && (got == 0 || (got == 4 && (std::memcmp(start, "BIGF", 4) == 0 ||
                                                       std::memcmp(start, "BIG4", 4) == 0 ||
                                                       std::memcmp(start, "\0\0\0\0", 4) == 0)));
    }
    return abandoned && ::DeleteFileA(path.c_str());
}

}  // namespace platform
