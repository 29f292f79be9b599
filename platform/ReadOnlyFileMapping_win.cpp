#include "platform/ReadOnlyFileMapping.h"

#include "platform/SystemErrorText.h"

#include <windows.h>

#include <cstdio>
#include <limits>

namespace {

bool IsValidHandle(void* handle)
{
    return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

}  // namespace

bool CReadOnlyFileMapping::Open(const std::string& path, std::string& error)
{
    Close();
    // Write sharing, so an edit in place (which takes the archive's lock first, and has it
    // mapped itself while it writes) can open it; programs that deny writing still keep edits
    // out while they hold the archive.
    HANDLE file = ::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (!IsValidHandle(file)) {
        error = SystemErrorText(::GetLastError());
        return false;
    }
    m_hFile = file;

    BY_HANDLE_FILE_INFORMATION info;
    if (!::GetFileInformationByHandle(file, &info)) {
        error = SystemErrorText(::GetLastError());
        Close();
        return false;
    }
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        error = "is a folder";
        Close();
        return false;
    }
    const uint64_t length = (static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    if (length > std::numeric_limits<SIZE_T>::max()) {
        error = "too large to map";
        Close();
        return false;
    }
    if (length > 0) {
        HANDLE mapping = ::CreateFileMappingA(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
        if (!IsValidHandle(mapping)) {
            error = SystemErrorText(::GetLastError());
            Close();
            return false;
        }
        m_hMapping = mapping;
        void* view = ::MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
        if (!view) {
            error = SystemErrorText(::GetLastError());
            Close();
            return false;
        }
        m_pView = static_cast<const unsigned char*>(view);
    }
    m_nLength = length;
    m_bOpen = true;
    return true;
}

// The Windows programs read their indexes through the view as it is.
void CReadOnlyFileMapping::CopyHead(uint64_t)
{
}

void CReadOnlyFileMapping::Close()
{
    if (m_pView)
        ::UnmapViewOfFile(m_pView);
    if (IsValidHandle(m_hMapping))
        ::CloseHandle(m_hMapping);
    if (IsValidHandle(m_hFile))
        ::CloseHandle(m_hFile);
    m_pView = nullptr;
    m_hMapping = nullptr;
    m_hFile = nullptr;
    m_nLength = 0;
    m_bOpen = false;
}
