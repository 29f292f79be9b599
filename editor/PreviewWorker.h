#pragma once

#include "editor/PreviewContent.h"

#include <windows.h>

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

// Posted to the pane when a preview is ready; the pane then calls TakeResult().
constexpr UINT WM_PREVIEW_READY = WM_APP + 20;

// Where the bytes of the entry to preview are.
struct PreviewRequest
{
    std::string name;        // the entry's name, for the kind its extension gives
    std::string path;        // the file that holds them
    bool fromArchive = false;  // a range of the archive (which may be a RefPack stream), else a whole file
    uint64_t offset = 0;     // the range, for the archive
    uint64_t size = 0;
    FILETIME diskTime{};     // the archive as the window read it: a preview of another is refused
    uint64_t diskSize = 0;

    bool SameBytes(const PreviewRequest& other) const;
};

// The pane's work off the window's thread: one thread for the pane's lifetime that reads and
// decodes the newest request only. A newer request abandons an older one at its next read of
// 1 MiB, and the older one's result is never shown. A save holds reads of the archive back
// (HoldArchiveReads) for as long as it runs, so no handle of the preview is open on the file
// when the save replaces it; a request of the archive's bytes then waits for the release.
// The preview touches no other work of the window, nor does that work touch it.
class CPreviewWorker
{
public:
    explicit CPreviewWorker(HWND notify);
    ~CPreviewWorker();  // abandons what runs, joins the thread
    CPreviewWorker(const CPreviewWorker&) = delete;
    CPreviewWorker& operator=(const CPreviewWorker&) = delete;

    // Replaces whatever was asked before; the result comes with WM_PREVIEW_READY.
    void Request(const PreviewRequest& request);
    // Nothing to show any more: what runs is abandoned.
    void Abandon();
    // The newest request's content once it is made, or null (an older result, or none yet).
    std::unique_ptr<PreviewContent> TakeResult();

    // Called on the window's thread before a save starts, and after it has ended.
    void HoldArchiveReads();
    void ReleaseArchiveReads();
    bool ArchiveReadsHeld() const;
    // Returns once no read of the archive is under way (called by the save, off the window's
    // thread, after HoldArchiveReads): at most one read of 1 MiB.
    void WaitForArchiveReads();

private:
    void Run();
    bool Abandoned(uint64_t ticket, bool fromArchive) const;
    PreviewContent Make(const PreviewRequest& request, uint64_t ticket, bool& abandoned);
    std::shared_ptr<DecodedImage> FreeCanvas();

    HWND m_hNotify;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_bStop = false;
    bool m_bHeld = false;
    bool m_bReadingArchive = false;
    bool m_bPending = false;
    PreviewRequest m_pending;
    uint64_t m_nTicket = 0;        // of the newest request
    std::unique_ptr<PreviewContent> m_result;
    uint64_t m_nResultTicket = 0;
    // The worker thread's own: buffers that serve again, since first touching fresh memory
    // costs more than the decoding itself (about 50 ms for 16 MiB under Wine here).
    std::vector<uint8_t> m_readBuffer;
    std::shared_ptr<DecodedImage> m_canvases[2];
    std::thread m_thread;
};
