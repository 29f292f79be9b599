#pragma once

#include "editor/TableSearchList.h"

#include <windows.h>

#include <string>

// The window's private folder for entries copied out of the archive (opened in their own
// programs, dragged out): "%TEMP%\Tarnquil Editor\run-PID-TICKS", made on first use with
// access for this user only. Each entry written goes into a numbered folder of its own under
// its own file name, so two entries of one name in different folders never meet, and the
// program that opens it shows the entry's name.
//
// A run holds "run.lock" in its folder open without sharing it for deletion, for as long as it
// lives. A folder whose lock file can be deleted belongs to no running editor (one that was
// killed, or lost power): the next run that makes its folder removes it.
class CScratchFolder
{
public:
    CScratchFolder() = default;
    ~CScratchFolder();  // removes the folder
    CScratchFolder(const CScratchFolder&) = delete;
    CScratchFolder& operator=(const CScratchFolder&) = delete;

    // Entry `i` of `list`, decoded, as a new file; its path. False with the reason: an entry
    // whose name the engine's rules refuse (as extract skips it) is not written.
    bool WriteEntry(const ISearchList& list, size_t i, std::string& path, std::string& reason);
    // A copy of the file at `from` in a new folder of its own, under the same file name.
    bool CopyIn(const std::string& from, std::string& path, std::string& reason);
    // Removes every file written so far (files still held open by a program stay until the
    // folder goes); the folder itself stays for the run.
    void RemoveFiles();
    // The run's folder; empty before the first file.
    const std::string& Path() const { return m_path; }

private:
    bool Make(std::string& reason);
    bool NewFolder(std::string& folder, std::string& reason);

    std::string m_path;
    HANDLE m_hLock = INVALID_HANDLE_VALUE;
    unsigned m_nNext = 1;
};

// Removes the folder at `path` with everything in it, as far as it can.
void RemoveFolderTree(const std::string& path);
