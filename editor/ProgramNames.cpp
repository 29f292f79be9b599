/*
 * Returns the extension of an entry name, in its own spelling, if it is one that Windows runs when
 * opened, else an empty string.
 */
#include "editor/ProgramNames.h"

#include <cctype>

namespace {

// Opened from Explorer, each of these runs: programs, installers, scripts the shell hands to
// their hosts, shortcuts to any of them.
const char* const kProgramExtensions[] = {".exe", ".bat", ".cmd", ".com", ".scr", ".pif", ".lnk",
                                          ".js",  ".vbs", ".ps1", ".hta", ".msi", ".cpl"};

bool SameLetters(const std::string& text, const char* lower)
{
    size_t i = 0;
    // The cast matters because tolower is undefined for negative char values.
    for (; i < text.size() && lower[i] != '\0'; ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != lower[i])
            return false;
    return i == text.size() && lower[i] == '\0';
}

}  // namespace

std::string ProgramExtensionOf(const std::string& entryName)
{
    // Windows drops trailing dots and spaces from file names, so "setup.exe. " still counts as
    // ".exe".
    size_t end = entryName.size();
    while (end > 0 && (entryName[end - 1] == '.' || entryName[end - 1] == ' '))
        --end;
    const size_t leaf = entryName.find_last_of("\\/", end == 0 ? 0 : end - 1);
    const size_t dot = entryName.rfind('.', end == 0 ? 0 : end - 1);
    // A dot before the last separator belongs to a folder: "a.exe\readme" has its dot at 1 and the
    // separator at 5, so it has no extension.
    if (end == 0 || dot == std::string::npos || (leaf != std::string::npos && dot < leaf))
        return std::string();
    const std::string extension = entryName.substr(dot, end - dot);
    for (const char* program : kProgramExtensions)
        if (SameLetters(extension, program))
            return extension;
    return std::string();
}
