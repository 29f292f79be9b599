#include "engine/NameSeparator.h"

#include <cstring>

char SeparatorOfArchive(const ArchiveIndex& index)
{
    int64_t slashes = 0, backslashes = 0;
    for (int32_t i = 0; i < index.count; ++i) {
        const char* name = index.entries[i].name;
        slashes += std::strchr(name, '/') != nullptr ? 1 : 0;
        backslashes += std::strchr(name, '\\') != nullptr ? 1 : 0;
    }
    return slashes > backslashes ? '/' : '\\';
}

std::string WithSeparator(std::string name, char separator)
{
    for (char& c : name)
        if (c == '\\' || c == '/')
            c = separator;
    return name;
}
