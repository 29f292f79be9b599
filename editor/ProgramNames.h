#pragma once

#include <string>

// The extension that makes the system run a file of this name as a program when it is opened
// (".exe", ".bat", a shortcut, a script), as the name writes it; empty when it is a document.
// Only the last extension counts, so "readme.txt.exe" is a program; letter case does not, nor
// do dots and spaces at the end, which Windows drops from a file's name ("setup.exe." is
// written as setup.exe).
std::string ProgramExtensionOf(const std::string& entryName);
