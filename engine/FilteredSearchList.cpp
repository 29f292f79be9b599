#include "engine/FilteredSearchList.h"

#include "engine/GameName.h"

CFilteredSearchList::CFilteredSearchList(const ISearchList& all, const std::vector<std::string>& patterns)
    : m_all(all)
{
    std::vector<std::string> folded;
    for (const std::string& pattern : patterns)
        folded.push_back(FoldedGameName(pattern));
    std::string scratch;
    for (size_t i = 0; i < all.Count(); ++i) {
        for (const std::string& pattern : folded) {
            if (MatchesGamePattern(pattern, all.Name(i), scratch)) {
                m_kept.push_back(i);
                break;
            }
        }
    }
}
