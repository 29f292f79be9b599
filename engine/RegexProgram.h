#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A pattern of grep compiled into a Thompson NFA: steps that read one byte from a set, split,
// jump, wait for a line's start or end, or match. The syntax is POSIX-ERE-like, over bytes:
//   literals, '.' (any byte but a line break), [abc] [a-z] [^a-z] [[:alpha:]] classes,
//   ^ $ (line start and end), * + ? {m} {m,} {m,n} {,n} (counts up to kMaxRepeatCount), |, (),
//   \d \D \w \W \s \S \t \r \f \v, and '\' before any other punctuation for the byte itself
//   (in brackets too). No back-references, no word boundaries, no lazy repeats.
// A line break can never match: lines are searched one by one.
// Compiling uses no recursion: a pattern of any nesting is parsed with stacks on the heap, and
// its size is bounded (kMaxPatternBytes, kMaxProgramSteps) so that matching stays linear in
// the text with a bounded factor.

constexpr size_t kMaxPatternBytes = 8192;
constexpr int kMaxRepeatCount = 1000;
constexpr size_t kMaxProgramSteps = 20000;

struct PatternSyntax
{
    bool fixed = false;       // the pattern is a string of bytes, no operators
    bool ignoreCase = false;  // ASCII letters match either case
    // A match counts only as a whole word: at the line's start or after a byte that is not a
    // letter, digit or '_', and at its end or before such a byte (as grep -w).
    bool wholeWords = false;
};

enum class RegexOp : uint8_t
{
    Byte,       // reads one byte of set `set`, then `next`
    Split,      // both `next` and `alt`
    Jump,       // `next`
    LineStart,  // `next` only at the start of a line
    LineEnd,    // `next` only at the end of a line
    Match,
};

struct RegexStep
{
    RegexOp op = RegexOp::Jump;
    uint32_t set = 0;
    int32_t next = -1;
    int32_t alt = -1;
};

using ByteSet = std::array<uint64_t, 4>;

inline bool SetHas(const ByteSet& set, uint8_t byte)
{
    return (set[byte >> 6] >> (byte & 63)) & 1u;
}

struct CRegexProgram
{
    std::vector<RegexStep> steps;
    std::vector<ByteSet> sets;
    int32_t start = 0;
    // Bytes that every matching line holds in a row, found with a substring search before the
    // automaton looks at the line; empty when the pattern promises none.
    std::string requiredText;
    // True when a line matches exactly when it holds requiredText (a fixed string).
    bool literalOnly = false;
};

// Compiles `pattern`; false with a one-line reason ("unmatched ( at byte 3") otherwise.
bool CompileRegex(const std::string& pattern, const PatternSyntax& syntax, CRegexProgram& program,
                  std::string& error);
