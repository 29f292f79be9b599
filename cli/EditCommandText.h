#pragma once

#include "cli/ExitStatus.h"
#include "engine/EditArchive.h"

#include <string>

// Which exit statuses the help of an edit command lists.
enum class EditStatusText { Edit, Delete };

// The whole --help of an edit command: its own `usage` part, then the name rules and what
// every edit keeps, then its exit statuses.
std::string EditCommandHelp(const char* usage, EditStatusText status = EditStatusText::Edit);

// "ARCHIVE: 2 added, 1 replaced, N entries" (or "unchanged") on stdout.
void PrintEditSummary(const std::string& path, const EditResult& result);

// The exit status of an edit that ran: 0 done; 2 failed or stopped (the archive unchanged).
int EditExitStatus(const EditResult& result);
