/*
 * Checks the status messages character by character, both the fixed ones and those built from a
 * count or a name. The built ones must hold the name exactly as given, whatever its length or
 * bytes.
 */
#include "operations/StatusText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(StatusText, FixedTexts)
{
    EXPECT_STREQ(kCantOpenFile, "Can't open file.");
    EXPECT_STREQ(kBadFormat, "Bad Format");
    EXPECT_STREQ(kNoItemsSelected, "No items were selected!");
    EXPECT_STREQ(kExtractionDone, "Extraction Done!");
}

TEST(StatusText, FormattedTexts)
{
    EXPECT_EQ(FilesStatus(0), "Files: 0");
    EXPECT_EQ(FilesStatus(2), "Files: 2");
    // The largest 32-bit int, the longest number a count of that type can add.
    EXPECT_EQ(FilesStatus(2147483647), "Files: 2147483647");
    EXPECT_EQ(ExtractingStatus("a.txt"), "Extracting a.txt");
    EXPECT_EQ(ExtractingStatus(""), "Extracting ");
    // The byte 0x5C is a backslash in ASCII but can be the second half of a character in
    // double-byte code pages, so it must pass through unchanged.
    EXPECT_EQ(ExtractingStatus("sub\\\x95\x5C.txt"), "Extracting sub\\\x95\x5C.txt");
    EXPECT_EQ(CantWriteStatus("C:\\out\\a.txt"), "Can't write C:\\out\\a.txt");
    EXPECT_EQ(CantWriteStatus("\\a.txt"), "Can't write \\a.txt");
    EXPECT_EQ(ErrorsSuffix(1), "\n1 Errors");  // no singular form
    EXPECT_EQ(ErrorsSuffix(12), "\n12 Errors");
    EXPECT_EQ(CantWriteStatus("C:\\missing\\a.txt") + ErrorsSuffix(3),
              "Can't write C:\\missing\\a.txt\n3 Errors");
}

// Texts that a fixed-size format buffer would cut: names and paths have no length limit.
TEST(StatusText, LongNamesAreNeverCut)
{
    const std::string longName(5000, 'x');
    EXPECT_EQ(ExtractingStatus(longName.c_str()), "Extracting " + longName);
    EXPECT_EQ(CantWriteStatus("C:\\" + longName), "Can't write C:\\" + longName);
}

// A '%' in a name is text, not a format directive.
TEST(StatusText, PercentInANameIsKept)
{
    // If the name were itself used as a format, "%s" would read an argument that was not passed.
    EXPECT_EQ(ExtractingStatus("100%s.txt"), "Extracting 100%s.txt");
    EXPECT_EQ(CantWriteStatus("C:\\%i%n"), "Can't write C:\\%i%n");
}

}  // namespace
