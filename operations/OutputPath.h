#pragma once

#include <cstdint>
#include <string>

// Lead-byte test of the active multibyte code page (IsDBCSLeadByte on Windows).
using LeadBytePredicate = bool (*)(unsigned char);

// Removes the whole trailing run of backslashes, walking character by character so the
// trail byte of a double-byte character is never taken for one.
std::string TrimTrailingBackslashes(const std::string& folder, LeadBytePredicate isLeadByte);

// True when writing `name` below a folder could leave it or reach a device instead of a file:
// the name starts with '\' or '/', or a component (split at '\' and '/') is ".." (also with
// trailing dots or spaces, "..." or ".. "), or a Win32 device name: CON, PRN, AUX, NUL,
// COM1-9, LPT1-9, COM and LPT with the code page 1252 superscripts 0xB9 0xB2 0xB3, CONIN$,
// CONOUT$, in any letter case, with or without an extension, trailing spaces and anything
// from a ':' ignored. COM0 and LPT0 are not devices.
bool IsUnsafeEntryName(const char* name);

// True when the output path `folder` + "\" + `name` could leave `folder` (already trimmed of
// its trailing backslashes) or reach a device: an unsafe entry name, or, with an empty folder,
// a name that starts with a separator, since "\" + "\server\share\x" is a network path.
bool IsUnsafeOutputName(const std::string& folder, const char* name);

// True when [offset, offset+size) lies inside a file of `fileLength` bytes.
bool EntryDataFits(uint32_t offset, uint32_t size, uint64_t fileLength);
