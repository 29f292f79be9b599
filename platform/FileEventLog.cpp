#include "platform/FileEventLog.h"

namespace platform {

namespace {

thread_local CFileEventLog* t_active = nullptr;

}  // namespace

CFileEventLog::CFileEventLog() : m_previous(t_active)
{
    t_active = this;
}

CFileEventLog::~CFileEventLog()
{
    t_active = m_previous;
}

CFileEventLog* ActiveFileEventLog()
{
    return t_active;
}

void RecordFileEvent(FileEventKind kind, const std::string& path, uint64_t offset,
                     const std::string& target)
{
    if (!t_active)
        return;
    FileEvent event;
    event.kind = kind;
    event.path = path;
    event.offset = offset;
    event.target = target;
    t_active->Add(std::move(event));
}

}  // namespace platform
