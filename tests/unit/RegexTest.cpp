// grep's matcher: the pattern syntax, the lines found by the lazy DFA (with its substring
// search in front) against the NFA simulation, patterns that make backtracking matchers take
// exponential time or deep recursion, and the substring search on its own.
#include "engine/ByteFinder.h"
#include "engine/LineScanner.h"
#include "engine/RegexNfa.h"
#include "engine/RegexProgram.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

// The engine takes unsigned bytes, so this recasts the string's own buffer without a copy. The
// pointer holds only while the string lives unchanged.
const uint8_t* Bytes(const std::string& text)
{
    return reinterpret_cast<const uint8_t*>(text.data());
}

// The numbers (from 1) of the lines the scanner finds, "1,3".
std::string ScannedLines(const CRegexProgram& program, const std::string& text,
                         size_t cacheBytes = CLineScanner::kDefaultCacheBytes)
{
    // One scanner serves the whole text, so whatever it keeps from one line is in play for the
    // next.
    CLineScanner scanner(program, cacheBytes);
    std::string found;
    size_t begin = 0;
    size_t end = 0;
    // The size test comes first, so a text that ends in '\n' has no further empty line: "^" on
    // "a\n\n" gives 1 and 2, not 3. Stepping to end + 1 passes over the '\n'. When the last line
    // has none, from becomes size + 1 and the loop stops.
    for (size_t from = 0; from < text.size() && scanner.NextMatchingLine(Bytes(text), text.size(), from, begin, end);
         from = end + 1) {
        // One more than the line breaks before begin. In "xabcx\nab\nabc" the last line begins at
        // 9 with two breaks before it, so its number is 3.
        const size_t number = 1 + size_t(std::count(text.begin(), text.begin() + long(begin), '\n'));
        found += (found.empty() ? "" : ",") + std::to_string(number);
        // The scanner must report whole lines. For "ba\r\nab" the end is 3, the '\n', and not the
        // '\r' before it, or the step to end + 1 would land inside the line break.
        EXPECT_TRUE(end == text.size() || text[end] == '\n');
        EXPECT_TRUE(begin == 0 || text[begin - 1] == '\n');
    }
    return found;
}

// The same lines by the NFA simulation, one line at a time.
std::string SimulatedLines(const CRegexProgram& program, const std::string& text)
{
    // The simulation is reused for every line, so a state left over from one line would show up as
    // a wrong number later in the list.
    CNfaSimulation simulation(program);
    std::string found;
    size_t number = 1;
    // The number goes up for each line, matched or not, so no breaks need counting as in
    // ScannedLines.
    for (size_t begin = 0; begin < text.size(); ++number) {
        size_t end = text.find('\n', begin);
        // A last line without '\n' runs to the end of the text. Its begin then becomes size + 1,
        // which ends the loop.
        if (end == std::string::npos)
            end = text.size();
        // A "\r\n" ends a line as a '\n' does.
        const size_t length = end - begin - (end < text.size() && end > begin && text[end - 1] == '\r' ? 1 : 0);
        // The test end > begin in the length above keeps an empty line from looking at the byte
        // before it, which belongs to the previous line or, at begin 0, lies outside the text.
        if (simulation.LineMatches(Bytes(text) + begin, length))
            found += (found.empty() ? "" : ",") + std::to_string(number);
        begin = end + 1;
    }
    return found;
}

// Gives the program back even when compiling failed: gtest's ASSERT macros need a void function,
// so the failure is only recorded here and the caller goes on. Whole words can't be asked for
// through it.
CRegexProgram Compiled(const std::string& pattern, bool fixed = false, bool ignoreCase = false)
{
    CRegexProgram program;
    std::string error;
    PatternSyntax syntax;
    syntax.fixed = fixed;
    syntax.ignoreCase = ignoreCase;
    EXPECT_TRUE(CompileRegex(pattern, syntax, program, error)) << pattern << ": " << error;
    return program;
}

struct LineCase
{
    // A plain C string, so a pattern in these tables can't hold a NUL byte.
    const char* pattern;
    bool fixed;
    bool ignoreCase;
    // A std::string, so a text can hold NUL bytes if its length is given with it.
    std::string text;
    // In the form ScannedLines returns, "1,3", and empty for no match.
    const char* lines;  // the matching lines' numbers
};

// Both matchers are held to a list written by hand, not just to each other, so a mistake they
// share in reading the pattern still fails.
TEST(RegexTest, FindsTheLinesEachPatternMatches)
{
    // Some rows fix a choice of syntax. A brace that starts no count is an ordinary byte ("a{",
    // "a{x}"), and a missing lower bound is 0, so "^a{,1}$" takes the empty line. Counts in a row
    // multiply: "^(a|b){2}{2}$" needs four letters, so "aba" fails. The rows with a NUL give the
    // text's length, 5 and 6, because the literal alone would stop at the NUL.
    const LineCase cases[] = {
        {"abc", false, false, "xabcx\nab\nabc", "1,3"},
        {".", false, false, "\n\na", "3"},
        {"^$", false, false, "a\n\nb\n", "2"},
        {"^", false, false, "a\n\n", "1,2"},
        {"", false, false, "a\nb", "1,2"},
        {"x*", false, false, "\nq\n", "1,2"},
        {"a$", false, false, "ba\nab", "1"},
        // "\r\n" ends a line as "\n" does; a '\r' elsewhere is a byte of the line.
        {"a$", false, false, "ba\r\nab\r\nca\r", "1"},
        {"^$", false, false, "a\r\n\r\nb", "2"},
        {"\\r", false, false, "a\r\nb\rc\nd\r", "2,3"},
        {"x\r", true, false, "x\r\nx\ry", "2"},
        {"^Damage = [0-9]+$", false, false, "Damage = 10\r\nDamage = x\r\n", "1"},
        {"^ab", false, false, "ab\ncab", "1"},
        {"^a|b$", false, false, "ca\nab\nxb", "2,3"},
        {"(^|,)x", false, false, "x\na,x\nax", "1,2"},
        {"x(,|$)", false, false, "x\nx,a\nxa", "1,2"},
        {"cat|dog", false, false, "a cat\nbird\nhotdog", "1,3"},
        {"(ab)+c", false, false, "ababc\nacb\nabc", "1,3"},
        {"a{3}", false, false, "aa\naaa", "2"},
        {"^a{2,3}$", false, false, "a\naa\naaa\naaaa", "2,3"},
        {"^a{2,}$", false, false, "a\naa\naaa\naaaa", "2,3,4"},
        {"^a{,1}$", false, false, "\na\naa", "1,2"},
        {"^(ab){0}c", false, false, "c\nabc", "1"},
        {"^(a|b){2}{2}$", false, false, "abab\naba\nbbbb", "1,3"},
        {"[a-c]x", false, false, "bx\ndx", "1"},
        {"[^a-c]x", false, false, "bx\ndx\nx", "2"},
        {"[]]", false, false, "]\na", "1"},
        {"[^]a]", false, false, "]\na\n]b", "3"},
        {"[a-]", false, false, "-\nb", "1"},
        {"^[[:digit:]]+$", false, false, "123\n12a", "1"},
        {"^[[:alpha:][:space:]]+$", false, false, "ab c\nab1", "1"},
        {"\\d\\d", false, false, "a1b2\na12", "2"},
        {"\\w+\\s\\w", false, false, "ab c\nab  \n_ x", "1,3"},
        {"^\\S+$", false, false, "abc\na c", "1"},
        {"[\\d.]x", false, false, ".x\n5x\nax", "1,2"},
        {"a\\.b", false, false, "a.b\naxb", "1"},
        {"a\\|b", false, false, "a|b\na", "1"},
        {"\\t", false, false, "a\tb\nab", "1"},
        {"a{", false, false, "a{\na", "1"},
        {"a{x}", false, false, "a{x}\nax", "1"},
        {"(a|)b", false, false, "b\nc", "1"},
        {"()x", false, false, "x\ny", "1"},
        {"((((a))))b", false, false, "ab\nb", "1"},
        {"a**", false, false, "b", "1"},
        {"caf\xE9", false, false, "caf\xE9\ncafe", "1"},
        {"b", false, false, std::string("a\0b\nc", 5), "1"},
        {"a.c", false, false, std::string("a\0c\nac", 6), "1"},
        {"HeLLo", false, true, "hello\nHELLO\nhelo", "1,2"},
        {"[^a]", false, true, "A\nb", "2"},
        {"[a-c]+z", false, true, "ABZ\nxz", "1"},
        {"a.b", true, false, "a.b\naxb", "1"},
        {"(x|", true, false, "(x|\nx", "1"},
        {"Ab", true, true, "xaB\nab\nb", "1,2"},
        {"", true, false, "a\n\nb", "1,2,3"},
        {"needle", true, false, "needle\nneedl\n\nxneedlex", "1,4"},
        {"e\\d+$", false, false, "lin9\nfe12\nfe12a", "2"},
    };
    for (const LineCase& c : cases) {
        // Compiled once and given to both matchers, so a difference between them can't come from
        // the compiler.
        const CRegexProgram program = Compiled(c.pattern, c.fixed, c.ignoreCase);
        EXPECT_EQ(ScannedLines(program, c.text), c.lines) << c.pattern;
        EXPECT_EQ(SimulatedLines(program, c.text), c.lines) << c.pattern;
    }
}

// As grep -w: a match bounded by the line's ends or by bytes that are not letters, digits or
// '_'; a fixed pattern's operators stay ordinary bytes.
TEST(RegexTest, WholeWordMatchesNeedAWordsBoundsOnBothSides)
{
    // In "10" each digit touches the other, so "[0-9]" fails there but matches in "1,2", where the
    // comma is a bound. The empty pattern needs a place with no word byte on either side: the
    // empty line has one, and " a" has one at its start, but in "a b" every place touches a
    // letter.
    const LineCase cases[] = {
        {"damage", false, false, "damage\nsdamage\ndamages\n(damage)\ndamage_x\n-damage-", "1,4,6"},
        {"[0-9]", false, false, "10\nx 1\n1,2\na1", "2,3"},
        {"a.b", true, false, "a.b\naxb\nza.b\n a.b!", "1,4"},
        {"(x|", true, false, "(x|\n (x|)\na(x|", "1,2"},
        {"End", false, true, "END\nend\r\nthe end.\nending", "1,2,3"},
        {"r|s", false, false, "r\nrs\nx s", "1,3"},
        {"", false, false, "ab\n\na b\n a", "2,4"},
    };
    for (const LineCase& c : cases) {
        // The syntax is filled in here because Compiled has no parameter for whole words.
        CRegexProgram program;
        std::string error;
        PatternSyntax syntax;
        syntax.fixed = c.fixed;
        syntax.ignoreCase = c.ignoreCase;
        syntax.wholeWords = true;
        ASSERT_TRUE(CompileRegex(c.pattern, syntax, program, error)) << c.pattern << ": " << error;
        EXPECT_EQ(ScannedLines(program, c.text), c.lines) << c.pattern;
        EXPECT_EQ(SimulatedLines(program, c.text), c.lines) << c.pattern;
    }
}

TEST(RegexTest, RefusesBadPatternsSayingWhy)
{
    const struct
    {
        // A std::string because the row for the size limit builds its pattern at run time, one
        // byte over kMaxPatternBytes.
        std::string pattern;
        // Only a part of the message, so the wording around it may change. Byte positions count
        // from 1: the ')' in "ab)" is at byte 3.
        const char* reason;
    } cases[] = {
        {"(ab", "unmatched ("},
        {"ab)", "unmatched ) at byte 3"},
        {"a{2,1}", "n below m"},
        {"a{1001}", "a count above 1000"},
        {"*a", "'*' with nothing to repeat at byte 1"},
        {"a|+", "'+' with nothing to repeat"},
        {"[ab", "unclosed ["},
        {"[z-a]", "range out of order"},
        {"(a)\\1", "back-references are not supported"},
        {"\\bword", "word boundaries are not supported"},
        {"\\q", "unknown escape \\q"},
        {"a\\", "'\\' at the end of the pattern"},
        {"[[:foo:]]", "unknown class [:foo:]"},
        {"(a{1000}){30}", "too large once its counts are expanded"},
        {std::string(kMaxPatternBytes + 1, 'a'), "longer than 8192 bytes"},
        {"a\nb", "line break"},
    };
    // In "(a{1000}){30}" each count is within 1000, but together they ask for 30,000 copies, so
    // the size has to be checked after the counts are multiplied out.
    for (const auto& c : cases) {
        CRegexProgram program;
        // New for each row, so a message left from an earlier pattern can't pass for this one.
        std::string error;
        EXPECT_FALSE(CompileRegex(c.pattern, PatternSyntax(), program, error)) << c.pattern;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.pattern << ": " << error;
    }
}

TEST(RegexTest, PathologicalPatternsOnLongLinesFinish)
{
    // Exponential for a backtracking matcher; one pass here.
    const std::string as(200000, 'a');
    const CRegexProgram nested = Compiled("(a*)*b");
    // There is no 'b', so a backtracking matcher would try every way to share the a's between the
    // two stars before giving up.
    EXPECT_EQ(ScannedLines(nested, as), "");
    // The second line is again all a's, so the long failing scan also has to work after a match.
    EXPECT_EQ(ScannedLines(nested, as + "b\n" + as), "1");
    const CRegexProgram doubled = Compiled("^(x+x+)+y$");
    EXPECT_EQ(ScannedLines(doubled, std::string(100000, 'x')), "");
    EXPECT_EQ(ScannedLines(Compiled("(a|aa)+$"), as), "1");
    // With 30 a's, the 30 required ones take the whole line and each "a?" must match nothing. A
    // matcher that tries "take it" first has up to 2^30 choices to go through.
    EXPECT_EQ(ScannedLines(Compiled("^(a?){30}a{30}$"), std::string(30, 'a')), "1");
}

TEST(RegexTest, TenMegabyteLineNeedsNoDeepStack)
{
    // 10 << 20 is 10,485,760 bytes, so a matcher that recursed once per byte would run out of
    // stack.
    std::string line(10u << 20, 'x');
    line += "needle";
    const std::string text = "first\n" + line + "\nlast";
    // The match is at the far end of the line, so the whole line must be read. The short lines
    // around it show that its bounds are still found.
    EXPECT_EQ(ScannedLines(Compiled("ne+dle$"), text), "2");
    EXPECT_EQ(ScannedLines(Compiled("needle", true), text), "2");
    EXPECT_EQ(ScannedLines(Compiled("(x|y)*n"), text), "2");
    // The simulation alone walks the same line without recursion.
    const CRegexProgram program = Compiled("(x*)*needle$");
    CNfaSimulation simulation(program);
    EXPECT_TRUE(simulation.LineMatches(Bytes(line), line.size()));
}

TEST(RegexTest, NestedGroupsAtTheSizeLimitCompileAndMatch)
{
    // With a limit of 8192 this is 8191 / 2 = 4095 levels, and the pattern is 4095 + 1 + 4095 =
    // 8191 bytes, the longest of this shape that fits.
    const size_t depth = (kMaxPatternBytes - 1) / 2;
    const std::string pattern = std::string(depth, '(') + "a" + std::string(depth, ')');
    ASSERT_LE(pattern.size(), kMaxPatternBytes);
    const CRegexProgram program = Compiled(pattern);
    EXPECT_EQ(ScannedLines(program, "b\nxa"), "2");
    // Half the depth leaves room for "*b". The star goes round all the nested groups 5000 times
    // before the 'b'.
    const std::string starred = std::string(depth / 2, '(') + "a" + std::string(depth / 2, ')') + "*b";
    EXPECT_EQ(ScannedLines(Compiled(starred), std::string(5000, 'a') + "b"), "1");
    // The largest count that fits, and one past it.
    CRegexProgram large;
    std::string error;
    // No count may pass 1000, so the size comes from several groups: 3 * 2 * 1000 = 6000 letters
    // fit, while 2 * 10 * 1000 = 20,000 below do not.
    EXPECT_TRUE(CompileRegex("(ab){1000}(cd){1000}(ef){1000}", PatternSyntax(), large, error)) << error;
    EXPECT_FALSE(CompileRegex("(abcdefghij){1000}(abcdefghij){1000}", PatternSyntax(), large, error));
}

// A pattern whose DFA has 2^13 states, in a cache that holds a few dozen: the cache empties
// over and over, the scanner falls back on the simulation, and the lines stay the same.
TEST(RegexTest, FullCacheFallsBackWithoutChangingTheLines)
{
    // The standard fixes the numbers this generator gives for a seed, and '%' is used instead of a
    // library distribution, whose results may differ between libraries. The text is therefore the
    // same on every platform.
    std::mt19937 random(7);
    std::string text;
    for (int line = 0; line < 200; ++line) {
        // Lengths run from 0 to 399. A match needs at least 14 letters, so some lines can be too
        // short for one.
        const size_t length = random() % 400;
        for (size_t i = 0; i < length; ++i)
            text.push_back("ab"[random() % 2]);
        text.push_back('\n');
    }
    // The line matches when its last letter is 'b' and the letter 13 places before that is 'a'.
    // Reading forward, the DFA can't know where the line ends, so it must remember which of the
    // last 13 letters were 'a'.
    const CRegexProgram program = Compiled("a(a|b){12}b$");
    const std::string expected = SimulatedLines(program, text);
    // Without this, two matchers that found nothing would agree and the test would show nothing.
    EXPECT_FALSE(expected.empty());
    // The loop of ScannedLines is repeated here because the counters are read from the scanner
    // afterwards, and ScannedLines keeps its scanner to itself.
    CLineScanner small(program, 64 * 1024);
    size_t begin = 0;
    size_t end = 0;
    std::string found;
    for (size_t from = 0; from < text.size() && small.NextMatchingLine(Bytes(text), text.size(), from, begin, end);
         from = end + 1)
        found += (found.empty() ? "" : ",") +
                 std::to_string(1 + std::count(text.begin(), text.begin() + long(begin), '\n'));
    EXPECT_EQ(found, expected);
    // Equal lines alone would also come from a cache that was large enough. The counters show that
    // it really was emptied and the simulation really used.
    EXPECT_GT(small.CacheFlushes(), 0u);
    EXPECT_GT(small.Fallbacks(), 0u);
    EXPECT_EQ(ScannedLines(program, text), expected);
}

TEST(RegexTest, ByteFinderFindsTheFirstWholeNeedle)
{
    const struct
    {
        std::string needle;
        std::string text;
        // The text's size stands for "not found": 4 for "abab", 5 for "short". An empty needle is
        // found at 0.
        size_t at;
    } cases[] = {
        {"abc", "xxabcabc", 2},
        {"abc", "ababc", 2},
        {"zq", "zzzq", 2},
        {"q", "aaq", 2},
        {"abc", "abab", 4},
        {"long needle", "short", 5},
        {"", "abc", 0},
        {"end", "the end", 4},
        {std::string("\0x", 2), std::string("a\0\0x", 4), 2},
    };
    // Several rows start with a false hit. In "ababc" the first "ab" is followed by 'a', and in
    // "zzzq" two z's come too early, so the search must resume inside the part it has already
    // compared. The row with a NUL shows that lengths count, not terminators.
    for (const auto& c : cases)
        EXPECT_EQ(CByteFinder(c.needle).Find(Bytes(c.text), c.text.size()), c.at) << c.needle;
}

}  // namespace
