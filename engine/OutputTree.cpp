#include "engine/OutputTree.h"

#include "engine/EntryNameRules.h"
#include "platform/FileSystem.h"

namespace {

bool IsSeparator(char c)
{
    return c == '/' || c == platform::kPathSeparator;
}

}  // namespace

bool COutputTree::MakeRoot(std::string& error)
{
    platform::PathInfo info;
    if (platform::QueryPath(m_strRoot, info, error) && info.kind == platform::PathKind::Folder)
        return true;
    // Each prefix that ends before a separator, then the whole path.
    for (size_t i = 1; i < m_strRoot.size(); ++i) {
        if (IsSeparator(m_strRoot[i]) && !IsSeparator(m_strRoot[i - 1]) && m_strRoot[i - 1] != ':') {
            const std::string prefix = m_strRoot.substr(0, i);
            if (platform::QueryPath(prefix, info, error) && info.kind == platform::PathKind::Folder)
                continue;
            if (!platform::MakeFolder(prefix, error)) {
                error = prefix + ": " + error;
                return false;
            }
        }
    }
    if (!platform::MakeFolder(m_strRoot, error)) {
        error = m_strRoot + ": " + error;
        return false;
    }
    return true;
}

bool COutputTree::PathFor(const char* name, std::string& path, std::string& error)
{
    if (m_bFlat) {
        path = platform::JoinPath(m_strRoot, name);
        return true;
    }
    const std::vector<std::string> components = EntryNameComponents(name);
    std::string relative;
    path = m_strRoot;
    for (size_t i = 0; i < components.size(); ++i) {
        path = platform::JoinPath(path, components[i]);
        if (i + 1 == components.size())
            break;
        relative += components[i];
        relative += '/';
        if (m_madeFolders.count(relative))
            continue;
        if (!platform::MakeFolder(path, error)) {
            error = "cannot make folder " + path + ": " + error;
            return false;
        }
        m_madeFolders.insert(relative);
    }
    return true;
}
