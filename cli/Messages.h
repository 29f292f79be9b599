#pragma once

#include <cstdint>
#include <string>

// Errors and notes on stderr, each on one line: "tarnquil-cli: ARCHIVE: entry N "NAME": REASON".
namespace cli {

void PrintError(const std::string& text);
void PrintArchiveError(const std::string& archive, const std::string& reason);
void PrintEntryError(const std::string& archive, int64_t index, const std::string& name,
                     const std::string& reason);

// "1 entry", "2 entries": a count and the word that goes with it.
std::string Counted(uint64_t count, const char* one, const char* many);

// A size for people: "512 B", then one decimal in binary units, "1.5 KiB" to "4.0 GiB".
std::string HumanSize(uint64_t bytes);

}  // namespace cli
