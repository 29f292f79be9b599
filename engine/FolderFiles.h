#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A file found below a folder: its name relative to the folder as the game names it
// (components joined with '\'), where it is, and its size.
struct FolderFile
{
    std::string name;
    std::string path;
    uint64_t size = 0;
};

// The files below a folder, split as a game folder is: the archives of the family (names
// ending in ".big", any case) apart from every other, loose, file. Both lists come sorted by
// name (GameName.h). Subfolders reached by a symbolic link are not entered, so a link cannot
// make the walk go round; linked files are taken.
struct FolderContents
{
    std::vector<FolderFile> archives;
    std::vector<FolderFile> looseFiles;
};

// False with the reason when `folder` or one below it cannot be listed.
bool ListFolderContents(const std::string& folder, FolderContents& contents, std::string& error);

// True for a file name the game takes for an archive: it ends in ".big", any case.
bool IsArchiveFileName(const std::string& name);
