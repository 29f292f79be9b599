#pragma once

#include "editor/EntryTable.h"

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

// The entries this window opened in their own programs, each a file of the scratch folder,
// watched for the moment that program saves it (its time or size changes) so the window can
// offer to take it back. An entry is followed by its slot, so a rename here does not lose it;
// when the archive is read again (Save, Reload) it is found again by its name.
class COpenedEntries
{
public:
    struct Stamp
    {
        FILETIME time{};
        uint64_t size = 0;
        bool present = false;
    };
    struct Opened
    {
        size_t slot;
        std::string name;    // the entry's name when last looked at
        std::string path;    // the file its program has open
        std::string source;  // the entry's source file when its bytes were the file's
        bool refused = false;  // its last change was not taken back: the file is not the entry
        Stamp known;         // the file as written, or as taken back or refused
        Stamp seen;          // the file at the last look
    };
    static constexpr size_t kGone = SIZE_MAX;

    // Watches `path`, just written for `slot` from `source` (the entry's sourcePath then).
    void Watch(size_t slot, const std::string& name, const std::string& path, const std::string& source);
    // The file written for `slot`, or null.
    const Opened* Find(size_t slot) const;
    // The entry `slot` now takes its bytes from `source`, the file's changes taken back.
    void TookBack(size_t slot, const std::string& source);
    // The user kept the entry as it is: the file no longer shows it.
    void Refused(size_t slot);
    // The files changed since written or last reported that have kept still since the last
    // look (a program may still be writing): each change is reported once.
    std::vector<Opened> Changed();

    // Notes each entry's current name: the table is about to be read again.
    void FollowNames(const CEntryTable& table);
    // Finds each entry again by that name in the table read again; one not found is gone.
    void Remap(const CEntryTable& table);
    void Clear() { m_opened.clear(); }
    bool Empty() const { return m_opened.empty(); }

private:
    std::vector<Opened> m_opened;
};

enum class OpenOutcome
{
    Opened,
    NoProgram,  // none is associated with it, or (choosing) the system has no window to choose one in
    Failed,
};
// Opens the file at `path` with the program Windows associates with its extension, or with the
// one the user chooses (`choose`: the "openas" verb, else the system's Open With window); an
// extension with no program also gets the system's choice. Failed with the reason.
OpenOutcome OpenInItsProgram(HWND owner, const std::string& path, bool choose, std::string& reason);
// Opens the file at `path` with the program at `program`; false with the reason.
bool OpenWithProgram(HWND owner, const std::string& program, const std::string& path, std::string& reason);
