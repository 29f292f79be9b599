/*
 * Formats what the commands tell people: errors on stderr, counts with their noun, and readable
 * sizes. The archive and entry forms add their context and pass through PrintError.
 */
#include "cli/Messages.h"

#include "engine/EntryText.h"

#include <cstdio>
#include <string>

namespace cli {

void PrintError(const std::string& text)
{
    // Without this flush, buffered output could appear after an error that came later.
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

std::string HumanSize(uint64_t bytes)
{
    if (bytes < 1024)
        return std::to_string(bytes) + " B";
    static const char* const kUnits[] = {"KiB", "MiB", "GiB", "TiB"};
    // Tenths of the unit, rounded to the nearest, carried into the next unit at 1024.0.
    size_t unit = 0;
    uint64_t scale = 1024;
    // For 1048575 bytes the KiB figure rounds to 10240 tenths, so the loop moves on and the result
    // is "1.0 MiB", not "1024.0 KiB".
    while (unit + 1 < sizeof kUnits / sizeof kUnits[0] && (bytes * 10 + scale / 2) / scale >= 10240) {
        ++unit;
        scale *= 1024;
    }
    const uint64_t tenths = (bytes * 10 + scale / 2) / scale;
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " " + kUnits[unit];
}

}  // namespace cli
