#pragma once

#include "engine/OperationCallback.h"

#include <cstdint>

// One stage of an operation as its callback sees it: begun when made, ended when destroyed,
// with the figures done so far kept here so that every report carries whole totals. Asks the
// callback whether to stop and remembers a yes.
class CProgressTracker
{
public:
    CProgressTracker(IOperationCallback& callback, OperationStage stage, uint64_t totalBytes,
                     uint64_t totalEntries);
    CProgressTracker(const CProgressTracker&) = delete;
    CProgressTracker& operator=(const CProgressTracker&) = delete;
    ~CProgressTracker();

    void Advance(uint64_t bytes, uint64_t entries);
    // True once the callback has asked to stop; asked again on each call until then.
    bool StopRequested();

    uint64_t DoneBytes() const { return m_nDoneBytes; }

private:
    IOperationCallback& m_callback;
    OperationStage m_stage;
    uint64_t m_nTotalBytes;
    uint64_t m_nTotalEntries;
    uint64_t m_nDoneBytes = 0;
    uint64_t m_nDoneEntries = 0;
    bool m_bStopped = false;
};
