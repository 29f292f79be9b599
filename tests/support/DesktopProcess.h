// A program started by a test, and blocks of memory inside it for messages whose parameters
// point at memory (list views, the folder browser): the target can only read its own.
#pragma once

#include "DesktopWindows.h"

#include <windows.h>

#include <cstddef>
#include <string>

namespace desktop {

class ScopedHandle {
public:
    ScopedHandle() = default;
    explicit ScopedHandle(HANDLE handle) : m_handle(handle) {}
    ScopedHandle(ScopedHandle&& other) noexcept : m_handle(other.Release()) {}
    ScopedHandle& operator=(ScopedHandle&& other) noexcept;
    ScopedHandle(const ScopedHandle&) = delete;
    ScopedHandle& operator=(const ScopedHandle&) = delete;
    ~ScopedHandle() { Reset(); }

    HANDLE Get() const { return m_handle; }
    bool IsValid() const { return m_handle != nullptr && m_handle != INVALID_HANDLE_VALUE; }
    HANDLE Release();
    void Reset(HANDLE handle = nullptr);

private:
    HANDLE m_handle = nullptr;
};

class DesktopProcess {
public:
    // Starts `exePath` (a Windows path) with `arguments` after its name on the command line, in `workingDir` (empty: ours);
    // throws DesktopDriverError if it cannot be started.
    static DesktopProcess Launch(const std::string& exePath, const std::string& workingDir = "",
                                 const std::string& arguments = "");

    DesktopProcess(DesktopProcess&&) = default;
    DesktopProcess& operator=(DesktopProcess&&) = delete;
    // A process the test left running is ended here, so no window outlives its test.
    ~DesktopProcess();

    DWORD Id() const { return m_processId; }
    HANDLE Handle() const { return m_process.Get(); }
    bool HasEnded() const;
    // Waits for the process to end and returns its exit code.
    DWORD WaitForExit(DWORD timeoutMs = kDefaultTimeoutMs);
    void Terminate();

private:
    DesktopProcess(HANDLE process, DWORD processId) : m_process(process), m_processId(processId) {}

    ScopedHandle m_process;
    DWORD m_processId = 0;
};

class RemoteMemory {
public:
    RemoteMemory(HANDLE process, size_t size);
    RemoteMemory(const RemoteMemory&) = delete;
    RemoteMemory& operator=(const RemoteMemory&) = delete;
    ~RemoteMemory();

    // Address as the target process sees it.
    void* At(size_t offset = 0) const { return static_cast<char*>(m_base) + offset; }
    LPARAM AsParam(size_t offset = 0) const { return reinterpret_cast<LPARAM>(At(offset)); }
    void Write(size_t offset, const void* data, size_t size);
    void Read(size_t offset, void* data, size_t size) const;

private:
    HANDLE m_process;
    void* m_base;
    size_t m_size;
};

}  // namespace desktop
