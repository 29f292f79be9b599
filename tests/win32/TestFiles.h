#pragma once

// Plain Win32 file helpers for the tests, independent of the classes under test.

#include <windows.h>

#include <string>

// A fresh folder under the temporary folder, removed with everything in it at the end.
class TestFolder {
public:
    TestFolder();
    ~TestFolder();
    TestFolder(const TestFolder&) = delete;
    TestFolder& operator=(const TestFolder&) = delete;

    const std::string& Path() const { return m_path; }
    std::string File(const std::string& name) const { return m_path + "\\" + name; }

private:
    std::string m_path;
};

void WriteBytes(const std::string& path, const std::string& bytes);
std::string ReadBytes(const std::string& path);
// A sparse file of the given size (nothing written but its end).
void MakeSparseFile(const std::string& path, ULONGLONG size);
// The error of a CreateFileA with these arguments (the handle is closed at once); 0 if it opened.
DWORD OpenError(const std::string& path, DWORD access, DWORD share, DWORD disposition);

// A 64 KiB tmpfs mounted for the test's lifetime (root under Wine only: the mount runs as a
// Unix program through Wine). Usable() is false, with Reason() saying why, where that is not
// possible.
class SmallVolume {
public:
    SmallVolume();
    ~SmallVolume();
    SmallVolume(const SmallVolume&) = delete;
    SmallVolume& operator=(const SmallVolume&) = delete;

    bool Usable() const { return m_mounted; }
    const std::string& Reason() const { return m_reason; }
    // Windows path of the mounted folder.
    const std::string& Path() const { return m_windowsMount; }
    std::string File(const std::string& name) const { return m_windowsMount + "\\" + name; }
    // Fills the volume to the last byte with a file of its own.
    void Fill() const;

private:
    std::string m_unixRoot, m_windowsRoot, m_windowsMount, m_reason;
    bool m_mounted = false;
};
