// Text as the preview pane shows it: line ends made CR LF, NULs made spaces, the cut at the
// limit; the highlighting of a small INI of the games' kind; lines found by offset and back.

#include "preview/TextPreview.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Copies the text into a vector of exactly its size. A std::string has a NUL after its last byte,
// which would hide a read one past the end; here a memory checker can see it. For an empty text
// the pointer may be null, with size 0.
PreviewText Make(const std::string& stored)
{
    const std::vector<uint8_t> exact(stored.begin(), stored.end());
    return MakePreviewText(exact.data(), exact.size());
}

TEST(TextPreview, EveryLineEndBecomesCrLfAndTheRestStaysAsStored)
{
    struct Case
    {
        const char* name;
        std::string stored;
        std::string shown;
        size_t lines;
    };
    // A line end closes a line and opens none, so "a\nb\n" has 2 lines and the empty text 0. CR LF
    // must be taken as a pair before a lone CR: "\n\r\n\rx" reads as LF, CR LF, CR and then "x",
    // which makes 4 lines.
    const Case cases[] = {
        {"empty", "", "", 0},
        {"no line end", "a", "a", 1},
        {"LF", "a\nb\n", "a\r\nb\r\n", 2},
        {"CR", "a\rb", "a\r\nb", 2},
        {"CR LF kept", "a\r\nb\r\n", "a\r\nb\r\n", 2},
        {"LF CR is two line ends", "a\n\rb", "a\r\n\r\nb", 3},
        {"mixed, with empty lines", "\n\r\n\rx", "\r\n\r\n\r\nx", 4},
        {"NUL becomes a space", std::string("a\0b", 3), "a b", 1},
        {"8-bit letters and tabs unchanged", "\xE9t\xE9\t\xFF\x1A", "\xE9t\xE9\t\xFF\x1A", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PreviewText preview = Make(c.stored);
        EXPECT_EQ(preview.text, c.shown);
        EXPECT_EQ(preview.lines, c.lines);
        EXPECT_FALSE(preview.cut);
    }
}

TEST(TextPreview, TakesAtMostTheLimitAndSaysSo)
{
    // Places the CR on the last byte within the limit. The limit counts stored bytes, so the shown
    // text may be longer: kMaxPreviewTextBytes - 1 letters and a full CR LF make one more than the
    // limit.
    std::string stored(kMaxPreviewTextBytes - 1, 'x');
    stored += "\r\nafter the limit";
    const PreviewText preview = Make(stored);
    EXPECT_TRUE(preview.cut);
    // The CR at the limit ends the last line; its LF is past the limit.
    EXPECT_EQ(preview.text.size(), kMaxPreviewTextBytes + 1);
    EXPECT_EQ(preview.text.substr(preview.text.size() - 3), "x\r\n");
    EXPECT_EQ(preview.lines, 1u);

    // A text of exactly the limit loses nothing, so it must not be reported as cut.
    EXPECT_FALSE(Make(std::string(kMaxPreviewTextBytes, 'x')).cut);
}

const char* RoleName(TextRole role)
{
    // There is no default case, so a compiler can warn when a new role is missing here. The return
    // after the switch serves values outside the list.
    switch (role) {
    case TextRole::Plain: return "plain";
    case TextRole::Section: return "section";
    case TextRole::Key: return "key";
    case TextRole::Value: return "value";
    case TextRole::Comment: return "comment";
    }
    return "?";
}

// Each span as "role:text", to compare with the expected list.
std::vector<std::string> Spans(const std::string& text)
{
    std::vector<std::string> described;
    size_t previousEnd = 0;
    for (const TextSpan& span : HighlightIni(text.data(), text.size())) {
        // A span may start right where the last one ended, as ";cost" does after "900", so
        // equality is allowed. Text between spans is simply not listed.
        EXPECT_GE(span.start, previousEnd) << "spans in order, not overlapping";
        EXPECT_LE(span.start + span.length, text.size());
        previousEnd = span.start + span.length;
        described.push_back(std::string(RoleName(span.role)) + ":" +
                            text.substr(span.start, span.length));
    }
    return described;
}

TEST(TextPreview, HighlightsTheBlocksKeysValuesAndCommentsOfAnIni)
{
    // Covers the cases that are easy to confuse. ';' and "//" start a comment except inside
    // quotes, as in the Url line. A line without '=' is a section, unless it is quoted, which
    // makes it a value. "Empty =" gives a key and no value, the blank line gives nothing, and the
    // last "//" ends the text with no line end after it.
    const std::string ini =
        "; Generals-style object\r\n"
        "Object AmericaTankCrusader\r\n"
        "  DisplayName      = OBJECT:Crusader   // shown in the bar\r\n"
        "\tBuildCost = 900;cost\r\n"
        "  Draw = W3DTankDraw ModuleTag_01\r\n"
        "    DefaultConditionState\r\n"
        "      Model = AVCrusader\r\n"
        "    End\r\n"
        "  End\r\n"
        "End\r\n"
        "\r\n"
        "[Section Name] ; trailing\r\n"
        "Url = \"http://example.org;x\" // real comment\r\n"
        "\"A string of a STR file\"\r\n"
        "Empty =\r\n"
        "   \r\n"
        "//";
    const std::vector<std::string> expected = {
        "comment:; Generals-style object",
        "section:Object AmericaTankCrusader",
        "key:DisplayName",
        "value:OBJECT:Crusader",
        "comment:// shown in the bar",
        "key:BuildCost",
        "value:900",
        "comment:;cost",
        "key:Draw",
        "value:W3DTankDraw ModuleTag_01",
        "section:DefaultConditionState",
        "key:Model",
        "value:AVCrusader",
        "section:End",
        "section:End",
        "section:End",
        "section:[Section Name]",
        "comment:; trailing",
        "key:Url",
        "value:\"http://example.org;x\"",
        "comment:// real comment",
        "value:\"A string of a STR file\"",
        "key:Empty",
        "comment://",
    };
    EXPECT_EQ(Spans(ini), expected);
}

TEST(TextPreview, LinesAndOffsetsFindEachOther)
{
    // Mixes all three line ends. The lines start at 0, 5, 9 and 15, and the size is 19.
    const std::string text = "one\r\ntwo\nthree\rfour";
    struct Case
    {
        size_t offset;
        size_t line;
    };
    const Case byOffset[] = {{0, 1}, {3, 1}, {4, 1}, {5, 2}, {8, 2}, {9, 3},
                             {14, 3}, {15, 4}, {18, 4}, {19, 4}, {1000, 4}};
    for (const Case& c : byOffset)
        EXPECT_EQ(LineAtOffset(text.data(), text.size(), c.offset), c.line) << c.offset;
    // Indexed by line number. Lines count from 1, but 0 is accepted and gives the start, and lines
    // past the fourth give the end of the text.
    const size_t starts[] = {0, 0, 5, 9, 15, text.size(), text.size()};
    for (size_t line = 0; line < 7; ++line)
        EXPECT_EQ(OffsetOfLine(text.data(), text.size(), line), starts[line]) << line;

    // After a last line end, the end is the start of an empty last line.
    const std::string ended = "a\r\n";
    // This can be one more than the line count in PreviewText, which doesn't count the empty line
    // after a final line end.
    EXPECT_EQ(LineAtOffset(ended.data(), ended.size(), 3), 2u);
    EXPECT_EQ(OffsetOfLine(ended.data(), ended.size(), 2), 3u);
}

}  // namespace
