#include "engine/FilteredSearchList.h"

#include "engine/NamePatterns.h"

CFilteredSearchList::CFilteredSearchList(const ISearchList& all, const std::vector<std::string>& patterns)
    : m_all(all)
{
    CNamePatterns included(patterns, NameMatching::Game);
    for (size_t i = 0; i < all.Count(); ++i)
        if (included.MatchesAny(all.Name(i)))
            m_kept.push_back(i);
}
