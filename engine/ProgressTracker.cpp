#include "engine/ProgressTracker.h"

#include "platform/DeferredStop.h"

#include <algorithm>

CProgressTracker::CProgressTracker(IOperationCallback& callback, OperationStage stage,
                                   uint64_t totalBytes, uint64_t totalEntries)
    : m_callback(callback), m_stage(stage), m_nTotalBytes(totalBytes), m_nTotalEntries(totalEntries)
{
    m_callback.OnStageBegin(stage, totalBytes, totalEntries);
}

CProgressTracker::~CProgressTracker()
{
    m_callback.OnStageEnd(m_stage);
}

// Capped at the totals: a file that grew since it was counted must not show more than all.
void CProgressTracker::Advance(uint64_t bytes, uint64_t entries)
{
    if (bytes == 0 && entries == 0)
        return;
    m_nDoneBytes = std::min(m_nTotalBytes, m_nDoneBytes + bytes);
    m_nDoneEntries = std::min(m_nTotalEntries, m_nDoneEntries + entries);
    m_callback.OnProgress(m_nDoneBytes, m_nDoneEntries);
}

bool CProgressTracker::StopRequested()
{
    // A stop held back from outside (an edit in place under way) counts as one asked for.
    if (!m_bStopped)
        m_bStopped = m_callback.ShouldStop() || platform::CDeferredStop::Requested();
    return m_bStopped;
}
