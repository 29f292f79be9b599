#pragma once

#include "archive/IndexReader.h"

#include <windows.h>

#include <string>
#include <vector>

// The system's file dialogs as the editor asks them.

// An archive to open; false when cancelled.
bool ChooseArchiveToOpen(HWND owner, std::string& path);
// Files to add or to replace an entry with (one when `several` is false); false when cancelled.
bool ChooseFiles(HWND owner, const char* title, bool several, std::vector<std::string>& paths);
// A program to open `file` with; false when cancelled.
bool ChooseProgram(HWND owner, const std::string& file, std::string& program);
// Where to save and in which signature (the filter chosen); false when cancelled.
bool ChooseSaveTarget(HWND owner, std::string& path, ArchiveFormat& format);
