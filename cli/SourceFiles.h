#pragma once

#include "cli/FileSystem.h"

#include <cstdint>
#include <string>
#include <vector>

// Files and folders given on the command line, turned into entry names and the files that
// hold their bytes, for create and add.
struct SourceFile
{
    std::string name;  // as stored
    std::string path;  // where to read it
    uint64_t size;
};

// Every file given by itself is stored under `name` (its own name when empty), everything
// below a folder under names relative to it, components joined with '\', each behind
// `prefix` and a '\' when a prefix is given. Names that extract would refuse, '\' inside a
// Linux file name, and the archive being written are refused with a message; links to folders
// and special files are left out with a note.
class CSourceCollector
{
public:
    // `command` starts every message; `target` is the archive being written.
    CSourceCollector(const char* command, const cli::PathInfo& target);

    void AddOperand(const std::string& source, const std::string& prefix, const std::string& name);
    // Sorts by name and refuses a name that comes twice; true when nothing was refused.
    bool Finish();

    std::vector<SourceFile>& Files() { return m_files; }
    void Fail(const std::string& text);

private:
    bool IsTarget(const cli::PathInfo& info) const;
    void AddFile(const std::string& name, const std::string& leaf, const std::string& path,
                 const cli::PathInfo& info);
    void Walk(const std::string& folder, const std::string& prefix);

    const char* m_command;
    cli::PathInfo m_target;
    std::vector<SourceFile> m_files;
    bool m_bFailed = false;
};
