#pragma once

#include <cstdint>

// Decides when a long command's progress is worth showing again: at its first step, then once
// at least the interval has passed since the last step shown. Each showing costs a repaint
// through the window system, which for small files takes longer than writing the file, and
// nobody reads faster than a few texts a second. Times are a millisecond tick that may wrap.
class ProgressPacer {
public:
    static constexpr uint32_t kDefaultIntervalMs = 50;

    explicit ProgressPacer(uint32_t intervalMs = kDefaultIntervalMs) : m_intervalMs(intervalMs) {}

    bool IsDue(uint32_t nowMs)
    {
        if (m_shownOnce && nowMs - m_lastShownMs < m_intervalMs)
            return false;
        m_shownOnce = true;
        m_lastShownMs = nowMs;
        return true;
    }

private:
    uint32_t m_intervalMs;
    uint32_t m_lastShownMs = 0;
    bool m_shownOnce = false;
};
