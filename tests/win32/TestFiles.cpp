/*
 * Creates, fills, reads and removes the real files and folders the tests work on, through direct
 * Win32 calls. Temporary folders get names unique to the process and are cleared both before use
 * and at the end. The small volume is mounted by a Unix shell started through Wine; since no exit
 * status comes back, its constructor and destructor poll for files that appear or vanish. Failures
 * are recorded as test failures, except that a volume that cannot be mounted only stores a reason,
 * which lets its user skip.
 */
#include "TestFiles.h"

#include "WaitScale.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

// Tells apart several folders of one process; the process id in the name tells apart processes
// running at the same time.
std::atomic<int> folderCounter{0};

// Empties a folder depth first, because RemoveDirectoryA takes only empty folders. Errors are
// ignored, so a path that does not exist is simply left alone.
void RemoveTree(const std::string& path)
{
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((path + "\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::string name = found.cFileName;
            // Following ".." would climb into the parent folder and delete its content. The
            // continue still goes through FindNextFileA in the loop condition, so the search moves
            // on.
            if (name == "." || name == "..")
                continue;
            const std::string child = path + "\\" + name;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                RemoveTree(child);
            } else {
                // DeleteFileA refuses read-only files, so the attribute is cleared first.
                SetFileAttributesA(child.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileA(child.c_str());
            }
        } while (FindNextFileA(search, &found));
        // The search holds the folder open, so it must end before the folder is removed.
        FindClose(search);
    }
    RemoveDirectoryA(path.c_str());
}

// Starts a Unix shell command through Wine (which runs non-PE programs as Unix processes).
// Its exit status does not come back, so callers watch for its effects.
bool StartUnixShell(const std::string& script)
{
    // The script is wrapped in double quotes, so it must not contain any itself.
    std::string command = "/bin/sh -c \"" + script + "\"";
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process))
        return false;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}

// Polls every 20 ms and tests the condition before the deadline, so a condition that already holds
// succeeds even with no time left. The limit is stretched by test_waits::Scaled.
template <typename Done>
bool WaitUntil(Done done, int milliseconds)
{
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::milliseconds(test_waits::Scaled(milliseconds));
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

bool Exists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace

TestFolder::TestFolder()
{
    char temp[MAX_PATH + 1] = {};
    GetTempPathA(sizeof(temp), temp);
    std::string base = temp;
    if (!base.empty() && base.back() == '\\')
        base.pop_back();
    m_path = base + "\\tarnquil-" + std::to_string(GetCurrentProcessId()) + "-" +
             std::to_string(folderCounter++);
    // A run that ended early may have left a folder under the same process id, and
    // CreateDirectoryA would fail on it.
    RemoveTree(m_path);
    if (!CreateDirectoryA(m_path.c_str(), nullptr))
        ADD_FAILURE() << "cannot create " << m_path << ": error " << GetLastError();
}

TestFolder::~TestFolder()
{
    RemoveTree(m_path);
}

void WriteBytes(const std::string& path, const std::string& bytes)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    // A failed assertion leaves only this function; the calling test runs on with the failure
    // recorded.
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << path << ": error " << GetLastError();
    DWORD done = 0;
    EXPECT_TRUE(WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr));
    EXPECT_EQ(done, bytes.size());
    CloseHandle(file);
}

std::string ReadBytes(const std::string& path)
{
    // Sharing for writing lets the tests read a file that the class under test still has open.
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        ADD_FAILURE() << "cannot read " << path << ": error " << GetLastError();
        return std::string();
    }
    std::string bytes;
    char chunk[65536];
    DWORD done = 0;
    // A successful read of zero bytes marks the end of the file.
    while (ReadFile(file, chunk, sizeof(chunk), &done, nullptr) && done > 0)
        bytes.append(chunk, done);
    CloseHandle(file);
    return bytes;
}

void MakeSparseFile(const std::string& path, ULONGLONG size)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << path << ": error " << GetLastError();
    // The size is passed in two halves: 5 GiB is 0x140000000, giving high 1 and low 0x40000000.
    LONG high = static_cast<LONG>(size >> 32);
    SetFilePointer(file, static_cast<LONG>(size & 0xFFFFFFFF), &high, FILE_BEGIN);
    EXPECT_TRUE(SetEndOfFile(file)) << "error " << GetLastError();
    CloseHandle(file);
}

DWORD OpenError(const std::string& path, DWORD access, DWORD share, DWORD disposition)
{
    HANDLE file = CreateFileA(path.c_str(), access, share, nullptr, disposition,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return GetLastError();
    CloseHandle(file);
    return 0;
}

SmallVolume::SmallVolume()
{
    // Wine's drive Z: shows the Unix root, so both spellings name the same folder: one for the
    // shell, one for Win32 calls.
    const std::string name = "tarnquil-small-volume-" + std::to_string(GetCurrentProcessId());
    m_unixRoot = "/tmp/" + name;
    m_windowsRoot = "Z:\\tmp\\" + name;
    m_windowsMount = m_windowsRoot + "\\mnt";
    const std::string status = m_windowsRoot + "\\status";

    if (!Exists("Z:\\bin\\sh")) {
        m_reason = "no Unix shell on drive Z: (not running under Wine)";
        return;
    }
    const std::string root = m_unixRoot;
    // The answer is written to status.new and then renamed, so once "status" exists its content is
    // complete. Both outcomes write an answer, so a refused mount is noticed without waiting for
    // the timeout.
    const bool started = StartUnixShell(
        "rm -rf " + root + " && mkdir -p " + root + "/mnt && "
        "if mount -t tmpfs -o size=64k tarnquil-small " + root + "/mnt 2>/dev/null; "
        "then echo mounted > " + root + "/status.new; "
        "else echo refused > " + root + "/status.new; fi; mv " + root + "/status.new " + root + "/status");
    if (!started || !WaitUntil([&] { return Exists(status); }, 15000)) {
        m_reason = "cannot run a Unix shell through Wine to mount a tmpfs";
        return;
    }
    const std::string answer = ReadBytes(status);
    // Only the start is compared, because echo adds a line end.
    m_mounted = answer.rfind("mounted", 0) == 0;
    if (!m_mounted)
        m_reason = "mounting a 64 KiB tmpfs is not allowed here (needs root or CAP_SYS_ADMIN)";
}

SmallVolume::~SmallVolume()
{
    // The names are set even when the constructor gave up early, so the folder's existence decides
    // whether there is anything to undo.
    if (m_unixRoot.empty() || !Exists(m_windowsRoot))
        return;
    const std::string root = m_unixRoot;
    // The semicolons let the later steps run even if nothing was mounted. A busy volume is
    // detached lazily by "umount -l".
    if (StartUnixShell("umount " + root + "/mnt 2>/dev/null || umount -l " + root +
                       "/mnt 2>/dev/null; rmdir " + root + "/mnt; rm -f " + root + "/status; rmdir " +
                       root))
        WaitUntil([&] { return !Exists(m_windowsRoot); }, 15000);
}

void SmallVolume::Fill() const
{
    HANDLE file = CreateFileA(File("filler").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << "error " << GetLastError();
    std::vector<char> block(4096, 'f');
    // Sixteen blocks of 4096 bytes make 64 KiB, so the limit of 1000 only stops the loop on a
    // volume that is much larger than expected.
    for (int i = 0; i < 1000; ++i) {
        DWORD done = 0;
        if (!WriteFile(file, block.data(), static_cast<DWORD>(block.size()), &done, nullptr) ||
            done < block.size())
            break;
    }
    // Smaller pieces take whatever room the last block left.
    for (int i = 0; i < 4096; ++i) {
        DWORD done = 0;
        if (!WriteFile(file, block.data(), 1, &done, nullptr) || done == 0)
            break;
    }
    CloseHandle(file);
}
