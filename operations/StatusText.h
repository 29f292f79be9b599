#pragma once

#include <cstdint>
#include <string>

// The status texts of the archive commands. Built by concatenation, so a long name or path
// is never cut.

inline constexpr char kCantOpenFile[] = "Can't open file.";
inline constexpr char kBadFormat[] = "Bad Format";
inline constexpr char kNoItemsSelected[] = "No items were selected!";
inline constexpr char kExtractionDone[] = "Extraction Done!";

std::string FilesStatus(int32_t count);                // "Files: %i"
std::string ExtractingStatus(const char* name);        // "Extracting %s"
std::string CantWriteStatus(const std::string& path);  // "Can't write %s"
std::string ErrorsSuffix(int errors);                  // "\n%i Errors"
