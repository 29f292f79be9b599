#pragma once

#include "framework/MemFile.h"

#include <windows.h>

// A whole file made available as bytes in memory: one file-mapping object and one view of
// it, presented as the buffer of a memory file. The mapping handle lives in m_hFile; the view
// is the memory file's fixed buffer (grow step 0), so length, seeking and reading work on the
// view's bytes while the memory-file machinery never allocates, grows, frees or writes it.
// Failures show their own message box and return FALSE.
//
//   state          mapping handle   view
//   Closed         none             none
//   Mapping only   held             none
//   Mapped         held             attached
class CMappedFile : public CMemFile {
public:
    CMappedFile();
    ~CMappedFile() override;

    // Setting the length does nothing: the view's size is the mapping's.
    void SetLength(ULONGLONG newLength) override;
    // Releases the view and the mapping handle; safe in every state.
    void Close() override;
    void Abort() override;
    // The view is read-only: every write fails with CFileException(accessDenied).
    void Write(const void* buffer, UINT count) override;
    // No direct buffer access: answers 0 for every request.
    UINT GetBufferPtr(UINT command, UINT count = 0, void** bufferStart = nullptr,
                      void** bufferMax = nullptr) override;

    // Creates the mapping of `file` (which stays the caller's) and maps a view of
    // `maxSizeLow` bytes from the offset. Files of 4 GiB or more are refused.
    virtual BOOL OpenMapping(const char* name, HANDLE file, DWORD protect, DWORD maxSizeHigh,
                             DWORD maxSizeLow, DWORD access, DWORD offsetHigh, DWORD offsetLow);
    // Writes [offset, offset + count) of the view back to the file (count 0: to the view's
    // end). FALSE without a view or when the offset is at or beyond the view's end.
    virtual BOOL FlushRange(DWORD offset, DWORD count);

    BOOL MapView(DWORD access, DWORD offsetHigh, DWORD offsetLow, SIZE_T length);
    BOOL UnmapView();

    // The view's first byte; null when no view is attached.
    const unsigned char* GetViewBase() const;

protected:
    BYTE* Alloc(SIZE_T bytes) override;
    BYTE* Realloc(BYTE* block, SIZE_T bytes) override;
    void Free(BYTE* block) override;
    void GrowFile(SIZE_T newLength) override;

private:
    bool HoldsMapping() const;
};
