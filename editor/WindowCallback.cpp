#include "editor/WindowCallback.h"

void CWindowCallback::OnStageBegin(OperationStage stage, uint64_t totalBytes, uint64_t)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_progress.stage = stage;
        m_progress.totalBytes = totalBytes;
        m_progress.doneBytes = 0;
        m_progress.started = true;
    }
    Notify();
}

// Between two stages no stage's name is true: the window says what the work as a whole is.
void CWindowCallback::OnStageEnd(OperationStage)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_progress.started = false;
    }
    Notify();
}

void CWindowCallback::OnProgress(uint64_t doneBytes, uint64_t)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_progress.doneBytes = doneBytes;
    }
    Notify();
}

void CWindowCallback::OnEntry(const EntryOutcome& outcome)
{
    if (outcome.result == EntryResult::Done)
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_nProblems;
    m_reports.push_back(std::string(outcome.name ? outcome.name : "") + ": " + outcome.reason);
}

void CWindowCallback::OnMessage(MessageKind kind, const std::string& text)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (kind == MessageKind::Error)
        ++m_nProblems;
    m_reports.push_back(text);
}

CWindowCallback::Progress CWindowCallback::Figures() const
{
    m_bPosted = false;
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_progress;
}

std::vector<std::string> CWindowCallback::Reports() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_reports;
}

size_t CWindowCallback::Problems() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_nProblems;
}

// One message in flight at a time, and not more often than every 50 ms: a fast stage must
// not flood the window's queue.
void CWindowCallback::Notify()
{
    const DWORD now = ::GetTickCount();
    if (now - m_dwLastPost < 50 || m_bPosted.exchange(true))
        return;
    m_dwLastPost = now;
    ::PostMessageA(m_hWnd, WM_WORK_PROGRESS, 0, 0);
}
