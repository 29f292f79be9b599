/*
 * Wraps Win32 file calls for tests: looking at, reading, writing, listing and removing what lies
 * under a path. Paths go to the calls as they are given, and failures come back as false, an empty
 * optional or an empty list, except in WriteWholeFile, which throws. RemoveTree and MakeFolders
 * call themselves to go down or up a path.
 */
#include "ScratchFiles.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>

bool FileExists(const std::string& path)
{
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool FolderExists(const std::string& path)
{
    const DWORD attributes = GetFileAttributesA(path.c_str());
    // INVALID_FILE_ATTRIBUTES has all bits set, the directory bit too, so without the first test a
    // missing path would pass as a folder.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::optional<std::string> ReadWholeFile(const std::string& path)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return std::nullopt;
    std::string bytes;
    std::vector<char> chunk(1 << 16);
    DWORD done = 0;
    // At the end of the file ReadFile succeeds with 0 bytes, which ends the loop. An empty file
    // thus gives an empty string, not nullopt.
    while (ReadFile(file, chunk.data(), static_cast<DWORD>(chunk.size()), &done, nullptr) && done > 0)
        bytes.append(chunk.data(), done);
    CloseHandle(file);
    return bytes;
}

void WriteWholeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    file.close();
    // Checked after close, which flushes the buffer, so a failed open, write or flush all end up
    // here.
    if (!file)
        throw std::runtime_error("cannot write " + path);
}

std::optional<FILETIME> LastWriteTime(const std::string& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data))
        return std::nullopt;
    return data.ftLastWriteTime;
}

std::vector<std::string> FilesIn(const std::string& folder)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do {
        const std::string name = found.cFileName;
        if (name != "." && name != "..")
            names.push_back(name);
    } while (FindNextFileA(search, &found));
    FindClose(search);
    // The file system decides the order of a search, so sorting makes the result comparable.
    std::sort(names.begin(), names.end());
    return names;
}

bool CanOpenExclusivelyForWriting(const std::string& path)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(file);
    return true;
}

bool CanWriteAndDelete(const std::string& path)
{
    // The probe has closed its handle before the delete starts, and a file that fails the probe is
    // not deleted.
    return CanOpenExclusivelyForWriting(path) && DeleteFileA(path.c_str()) != FALSE;
}

bool RemoveTree(const std::string& folder)
{
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::string name = found.cFileName;
            // Following ".." would climb out and empty the parent folder.
            if (name == "." || name == "..")
                continue;
            const std::string path = folder + "\\" + name;
            // DeleteFileA refuses a read-only file, so the attribute goes first.
            if (found.dwFileAttributes & FILE_ATTRIBUTE_READONLY)
                SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveTree(path);
            else
                DeleteFileA(path.c_str());
        } while (FindNextFileA(search, &found));
        // An open search handle would keep the folder in use and block its removal.
        FindClose(search);
    }
    RemoveDirectoryA(folder.c_str());
    // Single failures need no tracking, because whatever stays keeps its folder from being
    // removed. A folder that was not there to begin with gives true.
    return GetFileAttributesA(folder.c_str()) == INVALID_FILE_ATTRIBUTES;
}

bool MakeFolders(const std::string& path)
{
    const size_t cut = path.find_last_of('\\');
    // A cut at 2 or less is the root: "C:\a" stops here, while "C:\a\b" cuts at 4 and makes "C:\a"
    // first.
    if (cut != std::string::npos && cut > 2 &&
        GetFileAttributesA(path.substr(0, cut).c_str()) == INVALID_FILE_ATTRIBUTES)
        MakeFolders(path.substr(0, cut));
    return CreateDirectoryA(path.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
}
