#include "operations/OutputPath.h"

#include <cstddef>
#include <cstring>

// Walks the folder one character at a time: a lead byte and its trail byte are stepped over
// together, so a trail byte of 0x5C (for example the second byte of a Shift-JIS character)
// stays. A lead byte as the very last byte has no trail and counts as a character of its own.
std::string TrimTrailingBackslashes(const std::string& folder, LeadBytePredicate isLeadByte)
{
    const size_t length = folder.size();
    size_t keep = 0;  // end of the last character that is not a backslash
    size_t i = 0;
    while (i < length) {
        const unsigned char c = static_cast<unsigned char>(folder[i]);
        if (isLeadByte && isLeadByte(c) && i + 1 < length) {
            i += 2;
            keep = i;
        } else {
            ++i;
            if (c != '\\')
                keep = i;
        }
    }
    return folder.substr(0, keep);
}

namespace {

bool IsSeparator(char c)
{
    return c == '\\' || c == '/';
}

char ToUpperAscii(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool EqualsAsciiNoCase(const char* text, size_t length, const char* upper)
{
    if (std::strlen(upper) != length)
        return false;
    for (size_t i = 0; i < length; ++i) {
        if (ToUpperAscii(text[i]) != upper[i])
            return false;
    }
    return true;
}

// COM and LPT take the digits 1 to 9, and the superscripts 1, 2 and 3 of code page 1252
// (0xB9, 0xB2, 0xB3), which Win32 classifies as digits too. COM0 and LPT0 are not devices.
bool IsPortDigit(unsigned char c)
{
    return (c >= '1' && c <= '9') || c == 0xB9 || c == 0xB2 || c == 0xB3;
}

// The part of a name that Win32 compares with the device names: everything before the first
// '.', with trailing spaces dropped ("nul.txt", "NUL ", "Nul  .dat" are all NUL).
bool IsDeviceBaseName(const char* begin, const char* end)
{
    const char* stop = static_cast<const char*>(std::memchr(begin, '.', end - begin));
    if (stop)
        end = stop;
    while (end > begin && end[-1] == ' ')
        --end;
    const size_t length = static_cast<size_t>(end - begin);

    static const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
    for (const char* device : kDevices) {
        if (EqualsAsciiNoCase(begin, length, device))
            return true;
    }
    return length == 4 &&
           (EqualsAsciiNoCase(begin, 3, "COM") || EqualsAsciiNoCase(begin, 3, "LPT")) &&
           IsPortDigit(static_cast<unsigned char>(begin[3]));
}

// Windows up to 10 cuts the name at its first ':' ("NUL:", "COM1:.txt" are devices), and Wine
// takes the part after a ':' as the name ("x:nul"); checking every ':'-separated part covers
// both readings.
bool IsDeviceComponent(const char* begin, const char* end)
{
    for (;;) {
        const char* colon = static_cast<const char*>(std::memchr(begin, ':', end - begin));
        if (IsDeviceBaseName(begin, colon ? colon : end))
            return true;
        if (!colon)
            return false;
        begin = colon + 1;
    }
}

// "..", and the forms that Win32 trims to it: trailing dots and spaces are dropped from a
// name ("...", ".. ", ".. .").
bool IsParentComponent(const char* begin, const char* end)
{
    if (end - begin < 2 || begin[0] != '.' || begin[1] != '.')
        return false;
    for (const char* p = begin + 2; p < end; ++p) {
        if (*p != '.' && *p != ' ')
            return false;
    }
    return true;
}

}  // namespace

// A name is unsafe when a component (split at '\' and '/') names the parent folder or a
// device.
//
// Win32 resolves a device name only in the last component, and Windows 11 only without an
// extension; refusing it in every component and with any extension costs nothing and holds
// for every version. The bytes are split without regard to the code page: in the double-byte
// code pages no trail byte is '.', ':', ' ' or '/', and a trail byte of 0x5C only adds split
// points, which can make the rule refuse more but never less.
bool IsUnsafeEntryName(const char* name)
{
    if (!name)
        return true;

    const char* begin = name;
    for (;;) {
        const char* end = begin;
        while (*end && !IsSeparator(*end))
            ++end;
        if (IsParentComponent(begin, end) || IsDeviceComponent(begin, end))
            return true;
        if (!*end)
            return false;
        begin = end + 1;
    }
}

// Below a folder a leading separator only doubles the one the join adds, which Win32 folds
// away; below an empty folder it makes the path start with two, a network share or the
// device namespace ("\\?\C:\x").
bool IsUnsafeOutputName(const std::string& folder, const char* name)
{
    if (IsUnsafeEntryName(name))
        return true;
    return folder.empty() && IsSeparator(name[0]);
}

bool EntryDataFits(uint32_t offset, uint32_t size, uint64_t fileLength)
{
    return static_cast<uint64_t>(offset) + size <= fileLength;
}
