#pragma once

#include <windows.h>

namespace platform {

// Owners of the kernel handles that the file services open for the length of one call.

inline bool IsValid(HANDLE handle)
{
    return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

// Owns one handle from CreateFileA or FindFirstFileA's kind.
class CScopedFileHandle
{
public:
    explicit CScopedFileHandle(HANDLE handle) : m_handle(handle) {}
    CScopedFileHandle(const CScopedFileHandle&) = delete;
    CScopedFileHandle& operator=(const CScopedFileHandle&) = delete;
    ~CScopedFileHandle()
    {
        if (IsValid(m_handle))
            ::CloseHandle(m_handle);
    }
    HANDLE Get() const { return m_handle; }

private:
    HANDLE m_handle;
};

class CScopedFind
{
public:
    explicit CScopedFind(HANDLE handle) : m_handle(handle) {}
    CScopedFind(const CScopedFind&) = delete;
    CScopedFind& operator=(const CScopedFind&) = delete;
    ~CScopedFind()
    {
        if (IsValid(m_handle))
            ::FindClose(m_handle);
    }

private:
    HANDLE m_handle;
};

}  // namespace platform
