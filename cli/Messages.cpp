#include "cli/Messages.h"

#include "engine/EntryText.h"

#include <cstdio>
#include <string>

namespace cli {

void PrintError(const std::string& text)
{
    std::fflush(stdout);
    std::fprintf(stderr, "tarnquil-cli: %s\n", text.c_str());
}

void PrintArchiveError(const std::string& archive, const std::string& reason)
{
    PrintError(archive + ": " + reason);
}

void PrintEntryError(const std::string& archive, int64_t index, const std::string& name,
                     const std::string& reason)
{
    PrintError(EntryMessage(archive, index, name, reason));
}

std::string Counted(uint64_t count, const char* one, const char* many)
{
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace cli
