#pragma once

#include "engine/NamePatterns.h"
#include "engine/OperationCallback.h"
#include "platform/FileSystem.h"

#include <cstdint>
#include <string>
#include <vector>

// Files and folders to be stored, turned into entry names and the files that hold their
// bytes, for creating an archive and adding to one.
struct SourceFile
{
    std::string name;  // as stored
    std::string path;  // where to read it
    uint64_t size;
};

// What a folder holds that is not meant for an archive: a version-control folder, the
// thumbnails and folder settings Windows writes, editors' backups.
std::vector<std::string> DefaultExclusions();

// Every file given by itself is stored under `name` (its own name when empty), everything
// below a folder under names relative to it, components joined with '\', each behind
// `prefix` and a '\' when a prefix is given. Names that extract would refuse, '\' inside a
// Linux file name, and the archive being written are refused with an error message; links to
// folders and special files are left out with a note.
class CSourceCollector
{
public:
    // `target` is the archive being written; every refusal and note goes to `callback`.
    CSourceCollector(const platform::PathInfo& target, IOperationCallback& callback);

    // Names to leave out, shell-style patterns compared as the game compares names, each
    // matching a file's or folder's own name or its whole name as stored: `patterns` whatever
    // finds the file, `whileWalking` only what is found below a folder operand. Set before the
    // operands are added.
    void Exclude(const std::vector<std::string>& patterns, const std::vector<std::string>& whileWalking);
    // How many files and folders each of the two left out.
    size_t Excluded() const { return m_nExcluded; }
    size_t ExcludedWhileWalking() const { return m_nExcludedWhileWalking; }

    void AddOperand(const std::string& source, const std::string& prefix, const std::string& name);
    // As AddOperand with no name, `source` read below `folder` (as tar -C; the current folder
    // when empty): a file is stored under its path as given, components joined with '\' and
    // "." left out (as tar and zip store it), and one given by an absolute path or one that
    // climbs out with ".." under its own name, with a note.
    void AddOperandWithPath(const std::string& folder, const std::string& source, const std::string& prefix);
    // Sorts by name and refuses a name that comes twice; true when nothing was refused and no
    // stop was asked for (the callback is asked before each folder is read).
    bool Finish();
    bool Stopped() const { return m_bStopped; }

    std::vector<SourceFile>& Files() { return m_files; }
    void Fail(const std::string& text);

private:
    bool IsTarget(const platform::PathInfo& info) const;
    bool HoldsBackslash(const std::string& part, const std::string& path, const char* what);
    void AddFile(const std::string& name, const std::string& leaf, const std::string& path,
                 const platform::PathInfo& info);
    void Walk(const std::string& folder, const std::string& prefix);
    bool IsExcluded(const std::string& leaf, const std::string& name, bool walking);

    IOperationCallback& m_callback;
    platform::PathInfo m_target;
    std::vector<SourceFile> m_files;
    CNamePatterns m_excluded{{}, NameMatching::Game};
    CNamePatterns m_excludedWhileWalking{{}, NameMatching::Game};
    size_t m_nExcluded = 0;
    size_t m_nExcludedWhileWalking = 0;
    bool m_bFailed = false;
    bool m_bStopped = false;
};
