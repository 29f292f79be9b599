#pragma once

#include "archive/ReadOnlyFileMapping.h"
#include "cli/FileSystem.h"

#include <cstdint>
#include <string>

class CProgressBar;

// Appends the `size` bytes at `offset` of the mapped archive to `out`, moving `bar` on as it
// goes. False with the reason in `error` when a write fails.
bool CopyArchiveRange(cli::COutputFile& out, const CReadOnlyFileMapping& archive, uint64_t offset,
                      uint64_t size, CProgressBar& bar, std::string& error);
