#pragma once

#include <cstddef>
#include <string>
#include <vector>

// How a shell-style pattern (PatternMatch.h) meets a name: as the game compares names
// (GameName.h: letter case left out), or byte for byte.
enum class NameMatching
{
    Game,
    Exact,
};

// Patterns made ready once for one way of matching, then held against many names.
class CNamePatterns
{
public:
    CNamePatterns(const std::vector<std::string>& patterns, NameMatching matching);

    size_t Count() const { return m_patterns.size(); }
    // True when the NUL-terminated `name` matches pattern `i`.
    bool Matches(size_t i, const char* name);
    // True when it matches any of them.
    bool MatchesAny(const char* name);

private:
    std::vector<std::string> m_patterns;
    NameMatching m_matching;
    std::string m_scratch;
};
