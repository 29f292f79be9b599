#pragma once

#include "archive/IndexReader.h"

#include <string>

// The character between folder names that an archive's names use. Readers take '\' and '/'
// alike, but list, sorting and the editor's tree compare bytes: an entry stored with the other
// separator sorts apart from its folder.

// '/' when more of the archive's names hold a '/' than a '\', else '\' (the game's own, and
// what create writes; also for an archive with no folders).
char SeparatorOfArchive(const ArchiveIndex& index);

// `name` with every '\' and '/' in it made `separator`.
std::string WithSeparator(std::string name, char separator);
