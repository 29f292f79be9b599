// Files and folders of a test's scratch area, through the Win32 calls only: under Wine,
// std::filesystem::remove_all does not return on a name with a ':' in it, and hostile
// archives produce such names.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

bool FileExists(const std::string& path);
bool FolderExists(const std::string& path);
// The whole file, read while others may hold it open; nothing when it cannot be opened.
std::optional<std::string> ReadWholeFile(const std::string& path);
// Creates or truncates; throws std::runtime_error on failure.
void WriteWholeFile(const std::string& path, const std::string& bytes);
std::optional<FILETIME> LastWriteTime(const std::string& path);
// Names of the files and folders directly in `folder`, sorted (no "." or "..").
std::vector<std::string> FilesIn(const std::string& folder);
// True when nothing else holds the file: it opens for writing with no sharing at all.
bool CanOpenExclusivelyForWriting(const std::string& path);
// True when the file can be opened for writing and then deleted (and it is deleted).
bool CanWriteAndDelete(const std::string& path);
// Removes a folder and everything in it; false if anything stays.
bool RemoveTree(const std::string& folder);
// Creates a folder and the folders above it that are missing ('\'-separated path).
bool MakeFolders(const std::string& path);
// An exception code as exit status: the process died of a fault.
inline bool IsCrashStatus(DWORD exitCode)
{
    return (exitCode & 0xF0000000u) == 0xC0000000u;
}
