// What a power cut can leave of a folder, given what an operation did to it (the file event
// log). Until a file is flushed its writes and truncations may reach the disk in any order,
// partly (a write in 512-byte sectors, any of them) or not at all; until its folder is flushed
// the creations, renames and removals in it may reach the disk or not, each kept in order.
#pragma once

#include "platform/FileEventLog.h"

#include <cstddef>
#include <map>
#include <random>
#include <string>
#include <vector>

// The files of a folder: name, bytes.
using FolderImage = std::map<std::string, std::string>;

class CPowerCutModel
{
public:
    // `folder`: where the operation works (events elsewhere are left out); `before`: its files
    // before the operation, all on the disk.
    CPowerCutModel(std::string folder, FolderImage before);

    // The states after the first `count` events of `events`: nothing unflushed kept, all of
    // it kept in order, and `randomStates` more of random subsets, orders and torn sectors.
    std::vector<FolderImage> StatesAfter(const std::vector<platform::FileEvent>& events,
                                         size_t count, int randomStates, std::mt19937& random) const;

private:
    struct FileChange
    {
        bool truncate = false;
        uint64_t offset = 0;  // the write's offset, or the new length
        std::vector<unsigned char> bytes;
    };
    struct File
    {
        std::string onDisk;
        std::vector<FileChange> pending;
    };
    struct FolderChange
    {
        enum Kind { Link, Unlink, Rename } kind = Link;
        std::string name, target;
        int file = -1;  // Link
    };
    struct Replay
    {
        std::map<std::string, int> onDisk;  // names on the disk
        std::map<std::string, int> current; // names as the program saw them
        std::vector<FolderChange> pending;
        std::vector<File> files;
    };

    bool Inside(const std::string& path, std::string& name) const;
    Replay Run(const std::vector<platform::FileEvent>& events, size_t count) const;
    static void Apply(std::map<std::string, int>& names, const FolderChange& change);
    static void Apply(std::string& bytes, const FileChange& change, const std::vector<bool>* sectors,
                      bool extend);

    std::string m_folder;
    FolderImage m_before;
};
