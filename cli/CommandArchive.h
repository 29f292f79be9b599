#pragma once

#include "engine/EntrySelection.h"
#include "engine/OpenedArchive.h"

#include <string>

// The ARCHIVE operand of a command: opened, or why not printed ("PATH: REASON"); false then,
// and the command ends with the bad-usage status.
bool OpenArchiveOrReport(const std::string& path, COpenedArchive& archive);

// "PATH: no entry matches "PATTERN"" for each pattern of `selection` that matched nothing;
// true when there was none.
bool ReportUnmatchedPatterns(const std::string& path, const EntrySelection& selection);
