/*
 * Gives each command-line test emptied folders and the helpers to fill, run in and inspect them.
 * SetUp must come first, since the methods work on the paths it stores; MoveWorkTo may later
 * replace the work path. Relative names go through Work, which makes them native, and FilesBelow
 * returns them with '/', so expectations read alike on both platforms. The platform branches
 * supply the same folder functions to the shared code below them.
 */
#include "CliFixture.h"
#include "TestScratchName.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

#ifdef _WIN32
// Win32 A functions, as the program under test uses: names reach the disk in the same code
// page both ways, and paths longer than MAX_PATH fail the same way.
#include "ScratchFiles.h"
#else
#include <filesystem>
#endif

namespace {

#ifdef _WIN32
constexpr char kSeparator = '\\';
#else
constexpr char kSeparator = '/';
#endif

std::string NativePath(std::string path)
{
#ifdef _WIN32
    // "/tmp/a" becomes "Z:\tmp\a"; a path that already has a drive only gets its slashes turned.
    if (!path.empty() && path[0] == '/')
        path = "Z:" + path;
    std::replace(path.begin(), path.end(), '/', '\\');
#endif
    return path;
}

#ifdef _WIN32
bool IsFolder(const std::string& path)
{
    return FolderExists(path);
}
std::vector<std::string> Names(const std::string& folder)
{
    return FilesIn(folder);
}
void RemoveAll(const std::string& path)
{
    RemoveTree(path);
}
void MakeFolderTree(const std::string& path)
{
    MakeFolders(path);
}
bool PathExists(const std::string& path)
{
    return FileExists(path) || FolderExists(path);
}
#else
namespace fs = std::filesystem;
bool IsFolder(const std::string& path)
{
    std::error_code ignored;
    // symlink_status doesn't follow links, so a link to a folder is no folder here and
    // CollectFiles can't be led round a loop. A missing path gives false instead of throwing.
    return fs::is_directory(fs::symlink_status(path, ignored));
}
std::vector<std::string> Names(const std::string& folder)
{
    std::vector<std::string> names;
    for (const fs::directory_entry& item : fs::directory_iterator(folder))
        names.push_back(item.path().filename().string());
    // directory_iterator promises no order, so sort to give tests a stable list.
    std::sort(names.begin(), names.end());
    return names;
}
void RemoveAll(const std::string& path)
{
    std::error_code ignored;
    fs::remove_all(path, ignored);
}
void MakeFolderTree(const std::string& path)
{
    fs::create_directories(path);
}
bool PathExists(const std::string& path)
{
    std::error_code ignored;
    // Looks at the link itself, so a dangling one still exists.
    return fs::exists(fs::symlink_status(path, ignored));
}
#endif

std::string ReadAll(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    // The marker text stands in for the contents, so a comparison fails with the path in view. An
    // empty file gives an empty string instead.
    if (!file)
        return "<cannot open " + path + ">";
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// `prefix` grows by one "name/" per level, so b.txt in folder a is stored as "a/b.txt". Folders
// without files leave no entry.
void CollectFiles(const std::string& folder, const std::string& prefix,
                  std::map<std::string, std::string>& files)
{
    for (const std::string& name : Names(folder)) {
        const std::string path = folder + kSeparator + name;
        if (IsFolder(path))
            CollectFiles(path, prefix + name + "/", files);
        else
            files[prefix + name] = ReadAll(path);
    }
}

}  // namespace

void CliTest::SetUp()
{
    m_root = NativePath(std::string(TARNQUIL_CLI_SCRATCH) + "/" + SanitizedTestName());
    // Clears what an earlier run of the same test left, before the folders are made anew.
    RemoveAll(m_root);
    m_work = m_root + kSeparator + "work";
    m_io = m_root + kSeparator + "io";
    MakeFolderTree(m_work);
    MakeFolderTree(m_io);
}

// Deletes whatever `folder` held. m_root and m_io stay as they were, so output is still captured
// in the first io folder.
void CliTest::MoveWorkTo(const std::string& folder)
{
    m_work = NativePath(folder);
    RemoveAll(m_work);
    MakeFolderTree(m_work);
}

CliResult CliTest::Run(const std::vector<std::string>& args) const
{
    return RunCli(args, m_work, m_io);
}

std::string CliTest::Work(const std::string& relative) const
{
    if (relative.empty())
        return m_work;
    std::string native = relative;
    std::replace(native.begin(), native.end(), '/', kSeparator);
    return m_work + kSeparator + native;
}

void CliTest::WriteFile(const std::string& relative, const std::string& bytes) const
{
    const std::string path = Work(relative);
    // Work puts a separator after m_work, so rfind finds one, and "a/b.txt" gets its folder a made
    // first.
    MakeFolderTree(path.substr(0, path.rfind(kSeparator)));
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!file)
        throw std::runtime_error("cannot write " + path);
}

std::string CliTest::ReadFile(const std::string& relative) const
{
    return ReadAll(Work(relative));
}

bool CliTest::Exists(const std::string& relative) const
{
    return PathExists(Work(relative));
}

void CliTest::MakeFolder(const std::string& relative) const
{
    MakeFolderTree(Work(relative));
}

void CliTest::RemoveFolder(const std::string& relative) const
{
    RemoveAll(Work(relative));
}

void CliTest::WriteArchive(const ArchiveBuilder& archive, const std::string& relative) const
{
    WriteFile(relative, archive.String());
}

std::map<std::string, std::string> CliTest::FilesBelow(const std::string& relative) const
{
    std::map<std::string, std::string> files;
    // A folder that isn't there gives an empty map.
    if (IsFolder(Work(relative)))
        CollectFiles(Work(relative), "", files);
    return files;
}

std::vector<std::string> CliTest::NamesIn(const std::string& relative) const
{
    return Names(Work(relative));
}

std::vector<std::string> CliTest::NamesInRoot() const
{
    return Names(m_root);
}

std::string RealFixturesDir()
{
    const std::string dir = NativePath(TARNQUIL_REAL_FIXTURES_DIR);
    return IsFolder(dir) ? dir : std::string();
}

std::string RealFixture(const std::string& name)
{
    return RealFixturesDir() + kSeparator + name;
}

std::string SmallVolumeDir(std::string& why)
{
    const std::string dir = NativePath(TARNQUIL_CLI_SMALL_VOLUME);
    // The status file's name is joined on as a literal, so the macro must be a string literal. If
    // it can't be read, ReadAll's marker text ends up in `why`.
    std::string status = ReadAll(NativePath(TARNQUIL_CLI_SMALL_VOLUME ".status"));
    // Without this a status line ending in a newline would never equal "mounted".
    while (!status.empty() && (status.back() == '\n' || status.back() == '\r'))
        status.pop_back();
    if (status != "mounted") {
        why = "no small volume at " + dir + ": " + status;
        return std::string();
    }
    return dir;
}

std::string GeneratedBytes(size_t size, unsigned seed)
{
    std::string bytes(size, '\0');
    for (char& byte : bytes) {
        // A linear congruential step, wrapping modulo 2^32. The top byte is taken because the low
        // bits repeat after short periods: seed 0 steps to 1013904223, whose top byte is 60. The
        // same seed with a larger size starts with the same bytes.
        seed = seed * 1664525u + 1013904223u;
        byte = static_cast<char>(seed >> 24);
    }
    return bytes;
}
