#include "engine/NamePatterns.h"

#include "engine/GameName.h"
#include "engine/PatternMatch.h"

CNamePatterns::CNamePatterns(const std::vector<std::string>& patterns, NameMatching matching)
    : m_matching(matching)
{
    for (const std::string& pattern : patterns)
        m_patterns.push_back(matching == NameMatching::Game ? FoldedGameName(pattern) : pattern);
}

bool CNamePatterns::Matches(size_t i, const char* name)
{
    if (m_matching == NameMatching::Game)
        return MatchesGamePattern(m_patterns[i], name, m_scratch);
    return MatchesPattern(m_patterns[i].c_str(), name);
}

bool CNamePatterns::MatchesAny(const char* name)
{
    for (size_t i = 0; i < m_patterns.size(); ++i)
        if (Matches(i, name))
            return true;
    return false;
}
