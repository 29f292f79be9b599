#include "operations/OutputPath.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

// Lead bytes of Shift-JIS (code page 932), where many trail bytes are 0x5C, the backslash.
bool IsShiftJisLeadByte(unsigned char c)
{
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

bool NoLeadBytes(unsigned char)
{
    return false;
}

TEST(TrimTrailingBackslashes, RemovesTheWholeTrailingRunOnly)
{
    const struct
    {
        const char* folder;
        const char* trimmed;
    } cases[] = {
        {"", ""},
        {"\\", ""},
        {"\\\\\\", ""},
        {"C:\\", "C:"},
        {"C:\\out", "C:\\out"},
        {"C:\\out\\", "C:\\out"},
        {"C:\\out\\\\\\", "C:\\out"},
        {"C:\\a\\b\\", "C:\\a\\b"},
        {"\\\\server\\share\\", "\\\\server\\share"},
        {"C:/out/", "C:/out/"},  // only backslashes are trimmed
        {"C:\\out\\ ", "C:\\out\\ "},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.folder);
        EXPECT_EQ(TrimTrailingBackslashes(test.folder, IsShiftJisLeadByte), test.trimmed);
        EXPECT_EQ(TrimTrailingBackslashes(test.folder, NoLeadBytes), test.trimmed);
    }
}

// "\x95\x5C" is one Shift-JIS character whose second byte is 0x5C: cutting that byte would
// change the folder's name, and a byte-wise trim does exactly that.
TEST(TrimTrailingBackslashes, NeverSplitsADoubleByteCharacter)
{
    const struct
    {
        std::string folder;
        std::string trimmed;
    } cases[] = {
        {"C:\\\x95\x5C", "C:\\\x95\x5C"},
        {"C:\\\x95\x5C\\", "C:\\\x95\x5C"},
        {"C:\\\x95\x5C\\\\\\", "C:\\\x95\x5C"},
        {"\x95\x5C", "\x95\x5C"},
        {"\x95\x5C\x95\x5C", "\x95\x5C\x95\x5C"},
        {"C:\\\x83\x5C\x83\x5C\\", "C:\\\x83\x5C\x83\x5C"},
        {"C:\\ab\x81", "C:\\ab\x81"},              // a lead byte with no trail byte after it
        {"C:\\ab\\\x81", "C:\\ab\\\x81"},
        {"C:\\\xB1\\", "C:\\\xB1"},                // half-width katakana: a single byte
        {"C:\\\x88\xA2\x5C", "C:\\\x88\xA2"},      // a real backslash after a whole character
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.folder);
        EXPECT_EQ(TrimTrailingBackslashes(test.folder, IsShiftJisLeadByte), test.trimmed);
    }
    // In a single-byte code page the same bytes are two characters, and the 0x5C goes.
    EXPECT_EQ(TrimTrailingBackslashes("C:\\\x95\x5C", NoLeadBytes), "C:\\\x95");
}

struct NameCase
{
    const char* name;
    bool unsafe;
};

void ExpectNames(const NameCase* begin, const NameCase* end)
{
    for (const NameCase* test = begin; test != end; ++test) {
        SCOPED_TRACE(std::string("name \"") + test->name + "\"");
        EXPECT_EQ(IsUnsafeEntryName(test->name), test->unsafe);
    }
}

TEST(IsUnsafeEntryName, TwoDotComponentsInEitherSlashStyle)
{
    const NameCase cases[] = {
        {"..", true},
        {"..\\a.txt", true},
        {"../a.txt", true},
        {"sub\\..\\..\\a.txt", true},
        {"sub/../../a.txt", true},
        {"sub/..\\a.txt", true},
        {"sub\\..", true},
        {"sub/..", true},
        {"..\\", true},
        // Win32 drops trailing dots and spaces from a name, which leaves "..".
        {"...", true},
        {".. ", true},
        {"sub\\.. \\a.txt", true},
        {"a.txt", false},
        {"sub\\a.txt", false},
        {"sub/a.txt", false},
        {".", false},
        {".\\a.txt", false},
        {".hidden", false},
        {"..a", false},
        {"a..", false},
        {"a..b\\c", false},
        {"sub\\...a", false},
        {"", false},
    };
    ExpectNames(std::begin(cases), std::end(cases));
}

TEST(IsUnsafeEntryName, DeviceNamesAsWin32ResolvesThem)
{
    const NameCase cases[] = {
        {"CON", true}, {"PRN", true}, {"AUX", true}, {"NUL", true},
        {"con", true}, {"Nul", true}, {"aUx", true},
        {"COM1", true}, {"com9", true}, {"LPT1", true}, {"lpt9", true}, {"Com5", true},
        {"COM\xB9", true}, {"COM\xB2", true}, {"com\xB3", true},  // superscripts of cp1252
        {"LPT\xB9", true}, {"LPT\xB2", true}, {"lpt\xB3.txt", true},
        {"CONIN$", true}, {"conout$", true}, {"CONOUT$.log", true},
        // Everything from the first '.' is ignored, then trailing spaces.
        {"nul.txt", true}, {"NUL.tar.gz", true}, {"con.", true}, {"NUL ", true},
        {"NUL  .txt", true}, {"com1 .dat", true}, {"PRN...", true},
        // A ':' ends the name; Wine also takes the part after one.
        {"NUL:", true}, {"COM1:", true}, {"COM1:.txt", true}, {"AUX :x", true}, {"x:nul", true},
        // In any component, in either slash style.
        {"sub\\NUL", true}, {"sub/con.txt", true}, {"NUL\\a.txt", true}, {"a/LPT1/b", true},
        // Not devices.
        {"COM0", false}, {"LPT0", false}, {"COM10", false}, {"LPT10", false},
        {"COM", false}, {"LPT", false}, {"COMA", false}, {"COM\xB4", false}, {"COM\xB9" "0", false},
        {"CONSOLE", false}, {"NULL.txt", false}, {"AUXX", false}, {"xNUL", false},
        {" NUL", false}, {"CON_1", false}, {"prn-log.txt", false}, {"CLOCK$", false},
        {"CONIN", false}, {"CONOUT", false}, {"sub\\nul-device\\a", false},
        {"\xCE\xD5L", false},
    };
    ExpectNames(std::begin(cases), std::end(cases));
}

// With an empty output folder the path would be "\" + name: "\\server\share\x" or "\\?\C:\x"
// leave the current drive. Below a folder the doubled separator folds away and stays inside.
TEST(IsUnsafeOutputName, NameStartingWithASeparator)
{
    struct Case {
        const char* folder;
        const char* name;
        bool unsafe;
    };
    const Case cases[] = {
        {"", "\\a.txt", true},
        {"", "/a.txt", true},
        {"", "\\server\\share\\a.txt", true},
        {"", "\\?\\C:\\a.txt", true},
        {"", "a.txt", false},
        {"", "a\\\\b", false},
        {"C:\\out", "\\a.txt", false},
        {"C:\\out", "/a.txt", false},
        {"C:\\out", "\\..\\a.txt", true},
        {"C:\\out", "/.\\COM1", true},
        {"C:", "\\server\\share\\a.txt", false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(std::string("folder \"") + test.folder + "\" name \"" + test.name + "\"");
        EXPECT_EQ(IsUnsafeOutputName(test.folder, test.name), test.unsafe);
    }
}

// Split byte by byte, a Shift-JIS name whose trail byte is 0x5C gains a split point; the
// rule must still accept ordinary names and still find a device after such a character.
TEST(IsUnsafeEntryName, DoubleByteNames)
{
    const NameCase cases[] = {
        {"\x95\x5C.txt", false},
        {"\x83\x5C\x83\x74\x83\x67.dat", false},
        {"\x95\x5C\\NUL", true},
        {"\x95\x5C\\..\\a", true},
    };
    ExpectNames(std::begin(cases), std::end(cases));
}

TEST(EntryDataFits, InsideTheFileWithoutWrapping)
{
    const struct
    {
        uint32_t offset;
        uint32_t size;
        uint64_t fileLength;
        bool fits;
    } cases[] = {
        {30, 3, 33, true},
        {30, 4, 33, false},
        {33, 0, 33, true},  // empty entry at the end of the file
        {34, 0, 33, false},
        {0, 0, 0, true},
        {0, 1, 0, false},
        {0, 33, 33, true},
        // offset + size wraps to a small number in 32 bits.
        {0xFFFFFFFFu, 1, 33, false},
        {0xFFFFFFF0u, 0x20, 33, false},
        {2, 0xFFFFFFFFu, 0xFFFFFFFFu, false},
        {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, false},
        // Sums of 4 GiB and more, against lengths that can hold them.
        {1, 0xFFFFFFFFu, 0x100000000ull, true},
        {2, 0xFFFFFFFFu, 0x100000000ull, false},
        {0xFFFFFFFFu, 0xFFFFFFFFu, 0x1FFFFFFFEull, true},
        {0xFFFFFFFFu, 0, 0xFFFFFFFFu, true},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(std::to_string(test.offset) + " + " + std::to_string(test.size) + " in " +
                     std::to_string(test.fileLength));
        EXPECT_EQ(EntryDataFits(test.offset, test.size, test.fileLength), test.fits);
    }
}

}  // namespace
