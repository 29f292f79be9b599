#pragma once

#include "engine/OperationCallback.h"

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

// Posted to the window when a report of the work has changed (at most every 50 ms).
constexpr UINT WM_WORK_PROGRESS = WM_APP + 1;

// The engine's reports of work that runs off the window's thread, kept for the window: the
// stage and its figures, the messages, the entries skipped or failed. The window reads them
// when WM_WORK_PROGRESS arrives; its Cancel is heard at the engine's next ShouldStop.
class CWindowCallback : public IOperationCallback
{
public:
    explicit CWindowCallback(HWND window) : m_hWnd(window) {}

    void OnStageBegin(OperationStage stage, uint64_t totalBytes, uint64_t totalEntries) override;
    void OnStageEnd(OperationStage stage) override;
    void OnProgress(uint64_t doneBytes, uint64_t doneEntries) override;
    void OnEntry(const EntryOutcome& outcome) override;
    void OnMessage(MessageKind kind, const std::string& text) override;
    bool ShouldStop() override { return m_bCancel.load(); }

    void Cancel() { m_bCancel = true; }
    bool Cancelled() const { return m_bCancel.load(); }

    struct Progress
    {
        OperationStage stage = OperationStage::Writing;
        uint64_t doneBytes = 0, totalBytes = 0;
        bool started = false;  // a stage is under way
    };
    // Read when WM_WORK_PROGRESS arrives; the next report may post again.
    Progress Figures() const;
    // Errors and notes, then one line for each entry that was skipped or failed.
    std::vector<std::string> Reports() const;
    size_t Problems() const;

private:
    void Notify();

    HWND m_hWnd;
    std::atomic<bool> m_bCancel{false};
    mutable std::atomic<bool> m_bPosted{false};
    DWORD m_dwLastPost = 0;
    mutable std::mutex m_mutex;
    Progress m_progress;
    std::vector<std::string> m_reports;
    size_t m_nProblems = 0;
};
