#pragma once

#include <chrono>
#include <cstdint>

// A one-line progress bar on stderr, drawn only when stderr is a terminal and the work has
// already taken a while (so short runs and scripts see nothing), redrawn at most ten times a
// second.
class CProgressBar
{
public:
    CProgressBar(uint64_t totalBytes, uint64_t totalItems, bool enabled);
    CProgressBar(const CProgressBar&) = delete;
    CProgressBar& operator=(const CProgressBar&) = delete;
    ~CProgressBar() { Clear(); }

    // The figures done so far; never more than the totals.
    void Update(uint64_t doneBytes, uint64_t doneItems);
    // Removes the bar from the line, before a message is printed or at the end.
    void Clear();

private:
    void Draw();

    uint64_t m_nTotalBytes;
    uint64_t m_nTotalItems;
    uint64_t m_nDoneBytes = 0;
    uint64_t m_nDoneItems = 0;
    bool m_bEnabled;
    bool m_bShown = false;
    std::chrono::steady_clock::time_point m_start;
    std::chrono::steady_clock::time_point m_lastDraw;
};
