#include "engine/FolderFiles.h"

#include "engine/GameName.h"
#include "platform/FileSystem.h"

#include <algorithm>

namespace {

bool Walk(const std::string& folder, const std::string& prefix, FolderContents& contents,
          std::string& error)
{
    std::vector<std::string> names;
    if (!platform::ListFolder(folder, names, error)) {
        error = folder + ": " + error;
        return false;
    }
    for (const std::string& name : names) {
        const std::string path = platform::JoinPath(folder, name);
        platform::PathInfo info;
        if (!platform::QueryPath(path, info, error)) {
            error = path + ": " + error;
            return false;
        }
        const std::string relative = prefix.empty() ? name : prefix + "\\" + name;
        if (info.kind == platform::PathKind::Folder) {
            if (!info.isLink && !Walk(path, relative, contents, error))
                return false;
        } else if (info.kind == platform::PathKind::File) {
            std::vector<FolderFile>& list =
                IsArchiveFileName(name) ? contents.archives : contents.looseFiles;
            list.push_back(FolderFile{relative, path, info.size});
        }
    }
    return true;
}

void SortByName(std::vector<FolderFile>& files)
{
    std::sort(files.begin(), files.end(), [](const FolderFile& a, const FolderFile& b) {
        return CompareGameNames(a.name.c_str(), b.name.c_str()) < 0 ||
               (CompareGameNames(a.name.c_str(), b.name.c_str()) == 0 && a.name < b.name);
    });
}

}  // namespace

bool IsArchiveFileName(const std::string& name)
{
    static const char kSuffix[] = ".big";
    const size_t length = sizeof kSuffix - 1;
    return name.size() > length &&
           FoldedGameName(name.substr(name.size() - length)) == kSuffix;
}

bool ListFolderContents(const std::string& folder, FolderContents& contents, std::string& error)
{
    contents = FolderContents();
    if (!Walk(folder, std::string(), contents, error))
        return false;
    SortByName(contents.archives);
    SortByName(contents.looseFiles);
    return true;
}
