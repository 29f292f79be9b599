#pragma once

#include "editor/WindowCallback.h"

#include <windows.h>

#include <functional>
#include <memory>
#include <thread>

// Posted to the window when the work has returned; the window then calls Finish().
constexpr UINT WM_WORK_DONE = WM_APP + 2;

// One piece of long work (open, save, extract) on a thread of its own, reporting through a
// CWindowCallback, so the window keeps painting and answering. The window starts at most one
// at a time and joins it when WM_WORK_DONE arrives.
class CBackgroundWork
{
public:
    using Job = std::function<OperationStatus(CWindowCallback&)>;

    CBackgroundWork(HWND window, Job job);
    ~CBackgroundWork();  // joins the thread
    CBackgroundWork(const CBackgroundWork&) = delete;
    CBackgroundWork& operator=(const CBackgroundWork&) = delete;

    CWindowCallback& Callback() { return m_callback; }
    // Joins the thread and gives the job's result.
    OperationStatus Finish();

private:
    CWindowCallback m_callback;
    OperationStatus m_status = OperationStatus::Failed;
    std::thread m_thread;
};
