#pragma once

#include <string>
#include <string_view>
#include <vector>

// Why an entry name may not be written below an output folder, or empty when it may. The
// same rule decides what extract skips, what create refuses to store and what verify calls
// unsafe, on every platform: an empty name, a name that starts with '\' or '/' (absolute),
// a drive letter ("C:..."), any other ':' (a stream or drive on Windows), a two-dot component
// or a form Win32 trims to one ("...", ".. "), a Win32 device name in any component (CON, NUL,
// COM1, "nul.txt", ...), or a name that ends in a separator or "." (it names a folder).
std::string EntryNameRefusal(const char* name);

// The folders and the file name that an accepted entry name makes below the output folder:
// split at '\' and '/', with empty and "." components dropped ("a\\.\b" is a\b).
std::vector<std::string> EntryNameComponents(const char* name);
// The same as views into `name`.
std::vector<std::string_view> EntryNameComponentViews(const char* name);
