#include "cli/ProgressBar.h"

#include <cstdio>
#include <string>

namespace {

constexpr auto kDelayBeforeShowing = std::chrono::milliseconds(700);
constexpr auto kRedrawInterval = std::chrono::milliseconds(100);
constexpr int kBarWidth = 30;
constexpr int kLineWidth = 78;

}  // namespace

CProgressBar::CProgressBar(uint64_t totalBytes, uint64_t totalItems, bool enabled)
    : m_nTotalBytes(totalBytes), m_nTotalItems(totalItems), m_bEnabled(enabled),
      m_start(std::chrono::steady_clock::now()), m_lastDraw(m_start)
{
}

void CProgressBar::Update(uint64_t doneBytes, uint64_t doneItems)
{
    m_nDoneBytes = doneBytes;
    m_nDoneItems = doneItems;
    if (!m_bEnabled)
        return;
    const auto now = std::chrono::steady_clock::now();
    if (now - m_start < kDelayBeforeShowing || now - m_lastDraw < kRedrawInterval)
        return;
    m_lastDraw = now;
    Draw();
}

void CProgressBar::Draw()
{
    // Bytes decide the fraction when there are any, else the items.
    const double fraction =
        m_nTotalBytes > 0   ? static_cast<double>(m_nDoneBytes) / static_cast<double>(m_nTotalBytes)
        : m_nTotalItems > 0 ? static_cast<double>(m_nDoneItems) / static_cast<double>(m_nTotalItems)
                            : 1.0;
    const int filled = static_cast<int>(fraction * kBarWidth + 0.5);
    std::string bar(static_cast<size_t>(kBarWidth), ' ');
    for (int i = 0; i < filled && i < kBarWidth; ++i)
        bar[static_cast<size_t>(i)] = '#';
    std::fprintf(stderr, "\r[%s] %3d%%  %llu/%llu entries  %.1f/%.1f MiB", bar.c_str(),
                 static_cast<int>(fraction * 100.0 + 0.5),
                 static_cast<unsigned long long>(m_nDoneItems),
                 static_cast<unsigned long long>(m_nTotalItems),
                 static_cast<double>(m_nDoneBytes) / (1024.0 * 1024.0),
                 static_cast<double>(m_nTotalBytes) / (1024.0 * 1024.0));
    std::fflush(stderr);
    m_bShown = true;
}

void CProgressBar::Clear()
{
    if (!m_bShown)
        return;
    std::fprintf(stderr, "\r%*s\r", kLineWidth, "");
    std::fflush(stderr);
    m_bShown = false;
}
