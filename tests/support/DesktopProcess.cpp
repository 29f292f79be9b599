/*
 * Starts a program, tracks it through its process handle, and reads and writes blocks allocated in
 * another process's memory. Launch hands the new process handle to a ScopedHandle, which the
 * waiting and ending calls use and which closes it last. RemoteMemory only borrows its handle, so
 * that must stay open until the block is freed.
 */
#include "DesktopProcess.h"

#include "StartProcess.h"
#include "WaitScale.h"

#include <utility>

namespace desktop {

// Release empties the source before Reset closes the handle held here, so a handle never has two
// owners.
ScopedHandle& ScopedHandle::operator=(ScopedHandle&& other) noexcept
{
    if (this != &other)
        Reset(other.Release());
    return *this;
}

HANDLE ScopedHandle::Release()
{
    return std::exchange(m_handle, nullptr);
}

void ScopedHandle::Reset(HANDLE handle)
{
    // Null and INVALID_HANDLE_VALUE are not closed. Passing the handle already held would close it
    // and keep it.
    if (IsValid())
        CloseHandle(m_handle);
    m_handle = handle;
}

DesktopProcess DesktopProcess::Launch(const std::string& exePath, const std::string& workingDir,
                                      const std::string& arguments)
{
    // The quotes keep a path with spaces as one argument; `arguments` goes in as written, so the
    // caller quotes its parts.
    std::string commandLine = "\"" + exePath + "\"";
    if (!arguments.empty())
        commandLine += " " + arguments;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!StartProcessPatiently(exePath.c_str(), &commandLine[0], FALSE, 0,
                               workingDir.empty() ? nullptr : workingDir.c_str(), &startup, &info))
        throw DesktopDriverError("cannot start " + exePath + " (error " +
                                 std::to_string(GetLastError()) + ")");
    CloseHandle(info.hThread);
    return DesktopProcess(info.hProcess, info.dwProcessId);
}

DesktopProcess::~DesktopProcess()
{
    // A moved-from object holds a null handle and ends nothing.
    if (m_process.IsValid() && !HasEnded())
        Terminate();
}

bool DesktopProcess::HasEnded() const
{
    return WaitForSingleObject(m_process.Get(), 0) == WAIT_OBJECT_0;
}

DWORD DesktopProcess::WaitForExit(DWORD timeoutMs)
{
    timeoutMs = test_waits::Scaled(timeoutMs);
    // On a timeout the process keeps running until Terminate or the destructor ends it.
    if (WaitForSingleObject(m_process.Get(), timeoutMs) != WAIT_OBJECT_0)
        throw DesktopDriverError("process " + std::to_string(m_processId) +
                                 " did not end within " + std::to_string(timeoutMs) + " ms");
    DWORD exitCode = 0;
    GetExitCodeProcess(m_process.Get(), &exitCode);
    return exitCode;
}

void DesktopProcess::Terminate()
{
    TerminateProcess(m_process.Get(), 0xDEAD);
    // TerminateProcess only starts the ending, so wait until the process is really gone.
    WaitForSingleObject(m_process.Get(), test_waits::Scaled(kDefaultTimeoutMs));
}

RemoteMemory::RemoteMemory(HANDLE process, size_t size)
    : m_process(process),
      m_base(VirtualAllocEx(process, nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE)),
      m_size(size)
{
    if (!m_base)
        throw DesktopDriverError("cannot allocate " + std::to_string(size) +
                                 " bytes in the target process (error " +
                                 std::to_string(GetLastError()) + ")");
}

RemoteMemory::~RemoteMemory()
{
    // MEM_RELEASE requires size 0 and frees the whole block.
    VirtualFreeEx(m_process, m_base, 0, MEM_RELEASE);
}

void RemoteMemory::Write(size_t offset, const void* data, size_t size)
{
    SIZE_T written = 0;
    // A partial copy counts as a failure too.
    if (offset + size > m_size ||
        !WriteProcessMemory(m_process, At(offset), data, size, &written) || written != size)
        throw DesktopDriverError("cannot write " + std::to_string(size) +
                                 " bytes into the target process");
}

void RemoteMemory::Read(size_t offset, void* data, size_t size) const
{
    SIZE_T read = 0;
    if (offset + size > m_size ||
        !ReadProcessMemory(m_process, At(offset), data, size, &read) || read != size)
        throw DesktopDriverError("cannot read " + std::to_string(size) +
                                 " bytes from the target process");
}

}  // namespace desktop
