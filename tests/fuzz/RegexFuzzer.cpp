// grep's matcher on any pattern and text: compiling never fails other than by saying why, and
// the lines the lazy DFA finds (through its substring search, its cache emptied often in a
// small cache, its fallback) are exactly the lines the NFA simulation matches one by one.
//   byte 0: bit 0 -F, bit 1 -i, bit 2 a cache of a few states, bit 3 -w
//   then the pattern up to the first '\n', then the text.
#include "engine/LineScanner.h"
#include "engine/RegexNfa.h"
#include "engine/RegexProgram.h"

#include <cstdlib>
#include <cstring>
#include <string>

// A line's length without the '\r' of a "\r\n" that ends it: no part of the line.
static size_t WithoutCarriageReturn(const uint8_t* text, size_t begin, size_t end, size_t size)
{
    return end - begin - (end < size && end > begin && text[end - 1] == '\r' ? 1 : 0);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t flags = data[0];
    const uint8_t* rest = data + 1;
    const size_t restSize = size - 1;
    const void* newline = std::memchr(rest, '\n', restSize);
    const size_t patternSize = newline ? size_t(static_cast<const uint8_t*>(newline) - rest) : restSize;
    const std::string pattern(reinterpret_cast<const char*>(rest), patternSize);
    const uint8_t* text = rest + patternSize + (newline ? 1 : 0);
    const size_t textSize = restSize - patternSize - (newline ? 1 : 0);

    PatternSyntax syntax;
    syntax.fixed = (flags & 1) != 0;
    syntax.ignoreCase = (flags & 2) != 0;
    syntax.wholeWords = (flags & 8) != 0;
    CRegexProgram program;
    std::string error;
    if (!CompileRegex(pattern, syntax, program, error)) {
        if (error.empty())
            std::abort();
        return 0;
    }
    CLineScanner scanner(program, (flags & 4) ? 8 * 1024 : CLineScanner::kDefaultCacheBytes);
    CNfaSimulation simulation(program);
    size_t from = 0;
    while (from < textSize) {
        size_t begin = 0;
        size_t end = 0;
        const bool found = scanner.NextMatchingLine(text, textSize, from, begin, end);
        const size_t stop = found ? begin : textSize;
        // Every line skipped does not match; the one found does, and holds the required text.
        for (size_t line = from; line < stop;) {
            const void* brk = std::memchr(text + line, '\n', textSize - line);
            const size_t lineEnd = brk ? size_t(static_cast<const uint8_t*>(brk) - text) : textSize;
            if (simulation.LineMatches(text + line, WithoutCarriageReturn(text, line, lineEnd, textSize)))
                std::abort();
            line = lineEnd + 1;
        }
        if (!found)
            break;
        if (begin < from || end < begin || end > textSize || (end < textSize && text[end] != '\n') ||
            (begin > 0 && text[begin - 1] != '\n'))
            std::abort();
        if (!simulation.LineMatches(text + begin, WithoutCarriageReturn(text, begin, end, textSize)))
            std::abort();
        const std::string line(reinterpret_cast<const char*>(text) + begin, end - begin);
        if (line.find(program.requiredText) == std::string::npos)
            std::abort();
        from = end + 1;
    }
    return 0;
}
