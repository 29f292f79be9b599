#pragma once

#include <string>
#include <unordered_set>
#include <vector>

// Output paths of extract below one output folder. In tree mode every '\' or '/' of an entry
// name makes a folder (created on first use, remembered so each is made once); in flat mode
// the name is joined to the folder as it is and no folders are made, as the window program
// does (on Linux '\' is then an ordinary file-name byte and '/' reaches only folders that
// exist). Names must have passed EntryNameRefusal first.
class COutputTree
{
public:
    COutputTree(std::string root, bool flat) : m_strRoot(std::move(root)), m_bFlat(flat) {}

    // Makes the root folder and the folders above it that are missing.
    bool MakeRoot(std::string& error);
    // The path for `name`, with its folders made; false with the reason when one cannot be.
    bool PathFor(const char* name, std::string& path, std::string& error);

private:
    std::string m_strRoot;
    bool m_bFlat;
    std::unordered_set<std::string> m_madeFolders;
};
