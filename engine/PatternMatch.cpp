#include "engine/PatternMatch.h"

namespace {

unsigned char Fold(unsigned char c)
{
    return c == '\\' ? '/' : c;
}

// Tries the set that starts at pattern[0] == '['. Returns the byte after the set's ']' and
// whether `c` is in it; null when the set is unclosed.
const char* MatchSet(const char* pattern, unsigned char c, bool& matched)
{
    const char* p = pattern + 1;
    bool negate = false;
    if (*p == '!' || *p == '^') {
        negate = true;
        ++p;
    }
    bool in = false;
    bool first = true;
    for (;;) {
        if (*p == 0)
            return nullptr;
        if (*p == ']' && !first)
            break;
        first = false;
        const unsigned char low = Fold(static_cast<unsigned char>(*p));
        if (p[1] == '-' && p[2] != 0 && p[2] != ']') {
            const unsigned char high = Fold(static_cast<unsigned char>(p[2]));
            if (low <= c && c <= high)
                in = true;
            p += 3;
        } else {
            if (low == c)
                in = true;
            ++p;
        }
    }
    matched = in != negate;
    return p + 1;
}

}  // namespace

// Greedy with one backtrack point: the last '*' seen and the name position it has covered up
// to. Linear in practice, never exponential, since a later '*' replaces the earlier point.
bool MatchesPattern(const char* pattern, const char* name)
{
    const char* p = pattern;
    const char* n = name;
    const char* starPattern = nullptr;
    const char* starName = nullptr;

    while (*n) {
        const unsigned char c = Fold(static_cast<unsigned char>(*n));
        if (*p == '*') {
            while (*p == '*')
                ++p;
            starPattern = p;
            starName = n;
            continue;
        }
        bool advanced = false;
        if (*p == '?') {
            ++p;
            advanced = true;
        } else if (*p == '[') {
            bool matched = false;
            const char* after = MatchSet(p, c, matched);
            if (!after) {
                if (c == '[') {
                    ++p;
                    advanced = true;
                }
            } else if (matched) {
                p = after;
                advanced = true;
            }
        } else if (*p != 0 && Fold(static_cast<unsigned char>(*p)) == c) {
            ++p;
            advanced = true;
        }

        if (advanced) {
            ++n;
        } else if (starPattern) {
            p = starPattern;
            n = ++starName;
        } else {
            return false;
        }
    }
    while (*p == '*')
        ++p;
    return *p == 0;
}
