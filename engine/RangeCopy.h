#pragma once

#include "platform/OutputFile.h"
#include "platform/ReadOnlyFileMapping.h"

#include <cstdint>
#include <string>

class CProgressTracker;

enum class CopyResult { Copied, Failed, Stopped };

// Appends the `size` bytes at `offset` of the mapped archive to `out` in parts, moving
// `progress` on after each and asking it before each whether to stop. Failed with the reason
// in `error` when a write fails.
CopyResult CopyArchiveRange(platform::COutputFile& out, const CReadOnlyFileMapping& archive,
                            uint64_t offset, uint64_t size, CProgressTracker& progress,
                            std::string& error);
