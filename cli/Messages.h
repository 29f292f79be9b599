#pragma once

#include <cstdint>
#include <string>

class CProgressBar;

// Errors and notes on stderr, each on one line: "tarnquil-cli: ARCHIVE: entry N "NAME": REASON".
namespace cli {

// Name bytes as they may go to a terminal: control bytes and '"' escaped as \xNN, the rest
// (bytes of 128 and above included) unchanged.
std::string PrintableName(const std::string& name);

// "data at offset O of size S lies outside the file (L bytes)": why an entry has no bytes to show.
std::string DataOutsideFileText(uint64_t offset, uint64_t size, uint64_t fileLength);

// The bar, if any, is cleared before each message so the two never share a line.
void SetProgressBarForMessages(CProgressBar* bar);

void PrintError(const std::string& text);
void PrintArchiveError(const std::string& archive, const std::string& reason);
void PrintEntryError(const std::string& archive, int64_t index, const std::string& name,
                     const std::string& reason);
// The text PrintEntryError prints after "tarnquil-cli: ".
std::string EntryErrorText(const std::string& archive, int64_t index, const std::string& name,
                           const std::string& reason);

}  // namespace cli
