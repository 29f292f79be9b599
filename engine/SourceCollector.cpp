#include "engine/SourceCollector.h"

#include "engine/EntryNameRules.h"
#include "engine/EntryText.h"
#include "platform/FileSystem.h"

#include <algorithm>

namespace {

std::string LastComponent(std::string path)
{
    while (path.size() > 1 && platform::IsPathSeparator(path.back()))
        path.pop_back();
    size_t start = path.size();
    while (start > 0 && !platform::IsPathSeparator(path[start - 1]) && path[start - 1] != ':')
        --start;
    return path.substr(start);
}

bool IsAbsolutePath(const std::string& path)
{
    return !path.empty() && (platform::IsPathSeparator(path[0]) || path.find(':') != std::string::npos);
}

// The relative path `source` as a name, components joined with '\' and "." left out; false when
// it has a ".." component.
bool RelativeName(const std::string& source, std::string& name)
{
    name.clear();
    size_t start = 0;
    for (size_t end = 0; end <= source.size(); ++end) {
        if (end < source.size() && !platform::IsPathSeparator(source[end]))
            continue;
        const std::string part = source.substr(start, end - start);
        start = end + 1;
        if (part.empty() || part == ".")
            continue;
        if (part == "..")
            return false;
        name += name.empty() ? part : "\\" + part;
    }
    return true;
}

std::string Joined(const std::string& prefix, const std::string& name)
{
    return prefix.empty() ? name : prefix + "\\" + name;
}

}  // namespace

std::vector<std::string> DefaultExclusions()
{
    return {".git", "Thumbs.db", "desktop.ini", "*~"};
}

CSourceCollector::CSourceCollector(const platform::PathInfo& target, IOperationCallback& callback)
    : m_callback(callback), m_target(target)
{
}

bool CSourceCollector::IsTarget(const platform::PathInfo& info) const
{
    return platform::IsSameFile(info, m_target);
}

void CSourceCollector::Exclude(const std::vector<std::string>& patterns,
                               const std::vector<std::string>& whileWalking)
{
    m_excluded = CNamePatterns(patterns, NameMatching::Game);
    m_excludedWhileWalking = CNamePatterns(whileWalking, NameMatching::Game);
}

bool CSourceCollector::IsExcluded(const std::string& leaf, const std::string& name, bool walking)
{
    if (m_excluded.MatchesAny(leaf.c_str()) || m_excluded.MatchesAny(name.c_str())) {
        ++m_nExcluded;
        return true;
    }
    if (walking && (m_excludedWhileWalking.MatchesAny(leaf.c_str()) ||
                    m_excludedWhileWalking.MatchesAny(name.c_str()))) {
        ++m_nExcludedWhileWalking;
        return true;
    }
    return false;
}

void CSourceCollector::Fail(const std::string& text)
{
    m_callback.OnMessage(MessageKind::Error, text);
    m_bFailed = true;
}

// On Linux a '\' is part of a file's or folder's name, but in the archive it separates folders:
// such a `part` of `path` is refused, as `what` says.
bool CSourceCollector::HoldsBackslash(const std::string& part, const std::string& path, const char* what)
{
#ifndef _WIN32
    if (part.find('\\') != std::string::npos) {
        Fail(path + ": '\\' in " + what + " (the archive's folder separator)");
        return true;
    }
#else
    (void)part;
    (void)path;
    (void)what;
#endif
    return false;
}

// `leaf` is the file's own name, the last part of `name`.
void CSourceCollector::AddFile(const std::string& name, const std::string& leaf,
                               const std::string& path, const platform::PathInfo& info)
{
    if (IsTarget(info) || HoldsBackslash(leaf, path, "a file name"))
        return;
    const std::string refusal = EntryNameRefusal(name.c_str());
    if (!refusal.empty()) {
        Fail(path + ": name \"" + PrintableName(name) + "\" refused: " + refusal);
        return;
    }
    m_files.push_back({name, path, info.size});
}

void CSourceCollector::Walk(const std::string& folder, const std::string& prefix)
{
    if (m_bStopped || (m_bStopped = m_callback.ShouldStop()))
        return;
    std::vector<std::string> names;
    std::string error;
    if (!platform::ListFolder(folder, names, error)) {
        Fail(folder + ": cannot read the folder: " + error);
        return;
    }
    for (const std::string& leaf : names) {
        const std::string path = platform::JoinPath(folder, leaf);
        const std::string name = Joined(prefix, leaf);
        if (IsExcluded(leaf, name, true))
            continue;
        platform::PathInfo info;
        if (!platform::QueryPath(path, info, error)) {
            Fail(path + ": " + error);
            continue;
        }
        if (info.kind == platform::PathKind::Folder) {
            if (info.isLink)
                m_callback.OnMessage(MessageKind::Note, path + ": link to a folder, left out");
            else if (!HoldsBackslash(leaf, path, "a folder name"))
                Walk(path, name);
        } else if (info.kind == platform::PathKind::File) {
            AddFile(name, leaf, path, info);
        } else {
            m_callback.OnMessage(MessageKind::Note, path + ": not a regular file, left out");
        }
    }
}

void CSourceCollector::AddOperand(const std::string& source, const std::string& prefix,
                                  const std::string& name)
{
    platform::PathInfo info;
    std::string error;
    if (!platform::QueryPath(source, info, error)) {
        Fail(source + ": " + error);
    } else if (info.kind == platform::PathKind::Missing) {
        Fail(source + ": no such file or folder");
    } else if (info.kind == platform::PathKind::Folder) {
        if (!name.empty())
            Fail(source + ": is a folder, and only a file takes a name of its own");
        else
            Walk(source, prefix);
    } else if (info.kind == platform::PathKind::File) {
        if (IsTarget(info)) {
            Fail(source + ": is the archive being written");
        } else {
            const std::string leaf = LastComponent(source);
            const std::string stored = Joined(prefix, name.empty() ? leaf : name);
            if (!IsExcluded(leaf, stored, false))
                AddFile(stored, name.empty() ? leaf : std::string(), source, info);
        }
    } else {
        Fail(source + ": not a regular file or folder");
    }
}

void CSourceCollector::AddOperandWithPath(const std::string& folder, const std::string& source,
                                          const std::string& prefix)
{
    const bool absolute = IsAbsolutePath(source);
    std::string name;
    const bool relative = !absolute && RelativeName(source, name);
    const std::string path = folder.empty() || absolute ? source : platform::JoinPath(folder, source);
    platform::PathInfo info;
    std::string error;
    if (!platform::QueryPath(path, info, error) || info.kind != platform::PathKind::File) {
        AddOperand(path, prefix, std::string());  // a folder, or what AddOperand refuses
        return;
    }
    if (!relative || name.empty()) {
        m_callback.OnMessage(MessageKind::Note,
                             source + ": stored as \"" + PrintableName(LastComponent(source)) +
                                 "\", its own name: the path is absolute or climbs out with \"..\"");
        AddOperand(path, prefix, std::string());
        return;
    }
    if (HoldsBackslash(source, path, "a file or folder name"))
        return;
    AddOperand(path, prefix, name);
}

bool CSourceCollector::Finish()
{
    std::sort(m_files.begin(), m_files.end(),
              [](const SourceFile& a, const SourceFile& b) { return a.name < b.name; });
    for (size_t i = 1; i < m_files.size(); ++i) {
        if (m_files[i].name == m_files[i - 1].name)
            Fail("name \"" + PrintableName(m_files[i].name) + "\" twice: " +
                 m_files[i - 1].path + " and " + m_files[i].path);
    }
    return !m_bFailed && !m_bStopped;
}
