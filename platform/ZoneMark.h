#pragma once

#include <string>

// The mark Windows gives a file that came from another computer (a browser's download): the
// bytes of its Zone.Identifier stream, which Explorer, SmartScreen and Office read to warn
// before the file is opened. A file taken out of a marked archive gets the archive's mark, so
// those warnings still apply to it. One implementation per platform (ZoneMark_win.cpp,
// ZoneMark_posix.cpp: no such marks there).
namespace platform {

// The mark of the file at `path`; false when it has none, or its file system holds no
// streams.
bool ReadZoneMark(const std::string& path, std::string& mark);

// Gives the file at `path` the mark `mark`; false when it cannot be written (a file system
// without streams, such as FAT).
bool WriteZoneMark(const std::string& path, const std::string& mark);

}  // namespace platform
