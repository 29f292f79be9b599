#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Paths and folders, one implementation per platform (FileSystem_posix.cpp, FileSystem_win.cpp).
// Paths are 8-bit strings, passed to the system unchanged (bytes on Linux, the ANSI code page
// on Windows).
namespace platform {

#ifdef _WIN32
constexpr char kPathSeparator = '\\';
#else
constexpr char kPathSeparator = '/';
#endif

// True for a character that separates a path's components: '/', and '\\' on Windows too.
inline bool IsPathSeparator(char c)
{
#ifdef _WIN32
    return c == '\\' || c == '/';
#else
    return c == '/';
#endif
}

std::string JoinPath(const std::string& folder, const std::string& name);

enum class PathKind { Missing, File, Folder, Other };

struct PathInfo
{
    PathKind kind = PathKind::Missing;
    bool isLink = false;     // the path itself is a symbolic link (followed for kind and size)
    uint64_t size = 0;
    uint64_t volume = 0;     // with fileId, tells whether two paths are the same file
    uint64_t fileId = 0;
    uint64_t modified = 0;   // last write, in the system's units (ns on POSIX, 100 ns on Windows)
};

// False with a reason only for errors other than "does not exist" (that gives Missing).
bool QueryPath(const std::string& path, PathInfo& info, std::string& error);

// True when both paths exist and are the same file (same volume and file id).
bool IsSameFile(const PathInfo& one, const PathInfo& other);

// Names directly in `folder`, without "." and "..", in no particular order.
bool ListFolder(const std::string& folder, std::vector<std::string>& names, std::string& error);

// Makes the folder unless it exists as one already; the folder above must exist.
bool MakeFolder(const std::string& path, std::string& error);

// Moves `from` over `to`, replacing it; on Windows the move is written through to the disk
// before it returns.
bool MoveOverFile(const std::string& from, const std::string& to, std::string& error);
// True when the file at `path` exists and this process may not write to it: its permissions,
// a read-only mark, an immutable flag or a read-only volume say so.
bool IsReadOnlyFile(const std::string& path);

// Gives the file at `from` the name `to` in the same folder: with `replace`, over a file of
// that name; without, failing (Exists) when the name is taken, however it came to be. Not
// written through: for files written out, which a power cut may lose but never leaves torn
// under their own name.
enum class MoveResult { Moved, Exists, Failed };
MoveResult MoveToName(const std::string& from, const std::string& to, bool replace, std::string& error);
// Puts the folder that holds `path` on the disk, so a rename into it survives a power cut
// (POSIX: fsync of the folder; Windows: nothing to do after a written-through move). File
// systems that cannot flush a folder count as done.
bool FlushFolderOf(const std::string& path, std::string& error);
void RemoveFileQuietly(const std::string& path);
bool RemoveFile(const std::string& path, std::string& error);

// Removes the file at `path` when no process holds it open for writing as a new file of
// OutputFile's CreateNew holds it, and it is empty or starts with an archive's signature (or
// with zeros, as a power cut can leave it): the temporary archive of a write that was killed
// outright. True when it was removed.
bool RemoveIfAbandoned(const std::string& path);

}  // namespace platform
