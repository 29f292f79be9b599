#pragma once

#include "engine/SearchEntries.h"

#include <string>
#include <vector>

// The entries of another list whose names match any of some shell-style patterns, compared as
// the game compares names (GameName.h): grep's --include. The list it filters must outlive it.
class CFilteredSearchList : public ISearchList
{
public:
    CFilteredSearchList(const ISearchList& all, const std::vector<std::string>& patterns);

    // Where its entry `i` is in the list it filters.
    size_t Underlying(size_t i) const { return m_kept[i]; }

    size_t Count() const override { return m_kept.size(); }
    const char* Name(size_t i) const override { return m_all.Name(m_kept[i]); }
    int32_t Index(size_t i) const override { return m_all.Index(m_kept[i]); }
    const char* Source(size_t i) const override { return m_all.Source(m_kept[i]); }
    uint64_t StoredSize(size_t i) const override { return m_all.StoredSize(m_kept[i]); }
    bool Read(size_t i, std::vector<uint8_t>& scratch, const uint8_t*& data, size_t& size,
              std::string& error) const override
    {
        return m_all.Read(m_kept[i], scratch, data, size, error);
    }

private:
    const ISearchList& m_all;
    std::vector<size_t> m_kept;
};
