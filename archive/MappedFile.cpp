#include "archive/MappedFile.h"

#include "framework/MessageBox.h"

CMappedFile::CMappedFile() : CMemFile(1024)
{
}

CMappedFile::~CMappedFile()
{
    if (HoldsMapping())
        CMappedFile::Close();
}

bool CMappedFile::HoldsMapping() const
{
    return m_hFile != nullptr && m_hFile != INVALID_HANDLE_VALUE;
}

void CMappedFile::SetLength(ULONGLONG)
{
}

void CMappedFile::Close()
{
    if (!HoldsMapping())
        return;
    UnmapView();  // a failure has shown its own message
    CloseHandle(m_hFile);
    m_hFile = INVALID_HANDLE_VALUE;
}

void CMappedFile::Abort()
{
    Close();
}

void CMappedFile::Write(const void*, UINT)
{
    ThrowError(CFileException::accessDenied, ERROR_ACCESS_DENIED);
}

UINT CMappedFile::GetBufferPtr(UINT, UINT, void**, void**)
{
    return 0;
}

BOOL CMappedFile::OpenMapping(const char* name, HANDLE file, DWORD protect, DWORD maxSizeHigh,
                              DWORD maxSizeLow, DWORD access, DWORD offsetHigh, DWORD offsetLow)
{
    // Nothing may be held when a mapping is opened; release rather than leak.
    Close();

    // The view's length is the low half of the size, so a mapping of 4 GiB or more would
    // present a view shorter than the file: refuse it as a mapping that cannot be opened.
    HANDLE mapping = nullptr;
    if (maxSizeHigh == 0)
        mapping = CreateFileMappingA(file, nullptr, protect, maxSizeHigh, maxSizeLow, name);
    if (mapping == nullptr) {
        AfxMessageBox("Unable to open shared file\n", MB_OK);
        return FALSE;
    }
    m_hFile = mapping;
    return MapView(access, offsetHigh, offsetLow, maxSizeLow);
}

BOOL CMappedFile::MapView(DWORD access, DWORD offsetHigh, DWORD offsetLow, SIZE_T length)
{
    if (!UnmapView())
        return FALSE;

    void* view = nullptr;
    if (HoldsMapping())
        view = MapViewOfFile(m_hFile, access, offsetHigh, offsetLow, length);
    if (view == nullptr) {
        AfxMessageBox("Unable to map view of a file", MB_OK);
        return FALSE;
    }
    Attach(static_cast<BYTE*>(view), length, 0);
    return TRUE;
}

BOOL CMappedFile::UnmapView()
{
    BYTE* view = Detach();
    if (view == nullptr)
        return TRUE;
    if (!UnmapViewOfFile(view)) {
        AfxMessageBox("Unable to Unmap View", MB_OK);
        return FALSE;
    }
    return TRUE;
}

BOOL CMappedFile::FlushRange(DWORD offset, DWORD count)
{
    if (m_lpBuffer == nullptr || offset >= m_nFileSize)
        return FALSE;
    // Never name bytes beyond the view; 0 already means "to the end".
    const SIZE_T rest = m_nFileSize - offset;
    const SIZE_T flushed = (count == 0 || count > rest) ? rest : count;
    return FlushViewOfFile(m_lpBuffer + offset, flushed);
}

const unsigned char* CMappedFile::GetViewBase() const
{
    return m_lpBuffer;
}

BYTE* CMappedFile::Alloc(SIZE_T)
{
    return nullptr;
}

BYTE* CMappedFile::Realloc(BYTE*, SIZE_T)
{
    return nullptr;
}

void CMappedFile::Free(BYTE*)
{
}

void CMappedFile::GrowFile(SIZE_T)
{
}
