#include "engine/EntryNameRules.h"

#include "operations/OutputPath.h"

#include <cstring>

namespace {

bool IsSeparator(char c)
{
    return c == '\\' || c == '/';
}

bool IsAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// "..", and the names Win32 trims to it ("...", ".. ").
bool IsParentComponent(const std::string& component)
{
    if (component.size() < 2 || component[0] != '.' || component[1] != '.')
        return false;
    for (size_t i = 2; i < component.size(); ++i)
        if (component[i] != '.' && component[i] != ' ')
            return false;
    return true;
}

std::vector<std::string> SplitAtSeparators(const char* name)
{
    std::vector<std::string> parts;
    std::string current;
    for (const char* p = name; *p; ++p) {
        if (IsSeparator(*p)) {
            parts.push_back(current);
            current.clear();
        } else {
            current += *p;
        }
    }
    parts.push_back(current);
    return parts;
}

}  // namespace

std::string EntryNameRefusal(const char* name)
{
    if (name[0] == 0)
        return "empty name";
    if (IsSeparator(name[0]))
        return "absolute name";
    if (IsAsciiLetter(name[0]) && name[1] == ':')
        return "drive-letter name";
    if (std::strchr(name, ':'))
        return "':' in name (a drive or a stream on Windows)";

    const std::vector<std::string> parts = SplitAtSeparators(name);
    for (const std::string& part : parts)
        if (IsParentComponent(part))
            return "two-dot component would leave the output folder";
    // The window program's rule, which also knows every form of a device name.
    if (IsUnsafeEntryName(name))
        return "device name";
    const std::string& last = parts.back();
    if (last.empty() || last == ".")
        return "names a folder, not a file";
    return std::string();
}

std::vector<std::string> EntryNameComponents(const char* name)
{
    const std::vector<std::string_view> views = EntryNameComponentViews(name);
    return std::vector<std::string>(views.begin(), views.end());
}

std::vector<std::string_view> EntryNameComponentViews(const char* name)
{
    std::vector<std::string_view> components;
    const char* start = name;
    for (const char* p = name;; ++p) {
        if (*p == 0 || IsSeparator(*p)) {
            const std::string_view part(start, static_cast<size_t>(p - start));
            if (!part.empty() && part != ".")
                components.push_back(part);
            if (*p == 0)
                break;
            start = p + 1;
        }
    }
    return components;
}
