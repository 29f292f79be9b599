#include "editor/BackgroundWork.h"

#include <new>

CBackgroundWork::CBackgroundWork(HWND window, Job job) : m_callback(window)
{
    m_thread = std::thread([this, window, job = std::move(job)]() {
        try {
            m_status = job(m_callback);
        } catch (const std::bad_alloc&) {
            m_callback.OnMessage(MessageKind::Error, "not enough memory");
            m_status = OperationStatus::Failed;
        } catch (const std::exception& error) {
            m_callback.OnMessage(MessageKind::Error, error.what());
            m_status = OperationStatus::Failed;
        }
        ::PostMessageA(window, WM_WORK_DONE, 0, 0);
    });
}

CBackgroundWork::~CBackgroundWork()
{
    if (m_thread.joinable())
        m_thread.join();
}

OperationStatus CBackgroundWork::Finish()
{
    if (m_thread.joinable())
        m_thread.join();
    return m_status;
}
