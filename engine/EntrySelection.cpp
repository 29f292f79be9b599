#include "engine/EntrySelection.h"

EntrySelection SelectEntries(const ArchiveIndex& index, const std::vector<std::string>& patterns,
                             NameMatching matching)
{
    CNamePatterns prepared(patterns, matching);
    EntrySelection selection;
    std::vector<bool> used(patterns.size(), false);
    for (int32_t i = 0; i < index.count; ++i) {
        bool wanted = patterns.empty();
        for (size_t p = 0; p < patterns.size(); ++p) {
            if (prepared.Matches(p, index.entries[i].name)) {
                wanted = true;
                used[p] = true;
            }
        }
        if (wanted)
            selection.entries.push_back(i);
    }
    for (size_t p = 0; p < patterns.size(); ++p)
        if (!used[p])
            selection.unmatched.push_back(patterns[p]);
    return selection;
}
