#pragma once

#include <cstdint>
#include <string>

// Lead-byte test of the active multibyte code page (IsDBCSLeadByte on Windows).
using LeadBytePredicate = bool (*)(unsigned char);

// Removes the whole trailing run of backslashes, walking character by character so the
// trail byte of a double-byte character is never taken for one.
std::string TrimTrailingBackslashes(const std::string& folder, LeadBytePredicate isLeadByte);

// True when writing `name` below a folder could leave it or reach a device instead of a file.
bool IsUnsafeEntryName(const char* name);

// True when [offset, offset+size) lies inside a file of `fileLength` bytes.
bool EntryDataFits(uint32_t offset, uint32_t size, uint64_t fileLength);
