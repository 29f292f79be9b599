#pragma once

#include "archive/IndexReader.h"
#include "engine/NamePatterns.h"

#include <cstdint>
#include <string>
#include <vector>

// The entries whose names match any of the patterns (shell-style, PatternMatch.h), in index
// order; every entry when there are no patterns. `unmatched` lists the patterns that matched nothing, in
// the order given.
struct EntrySelection
{
    std::vector<int32_t> entries;
    std::vector<std::string> unmatched;
};

EntrySelection SelectEntries(const ArchiveIndex& index, const std::vector<std::string>& patterns,
                             NameMatching matching);
