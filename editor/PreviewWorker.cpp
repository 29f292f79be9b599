/*
 * Reads and decodes previews on one background thread, always for the newest request. Request
 * stores what is wanted and raises a ticket; Run copies both under m_mutex, calls Make without the
 * lock, and publishes the content only if the ticket is still current, posting a message that
 * leads to TakeResult. Make reads the file in pieces and asks Abandoned between them whether to go
 * on. A save first calls HoldArchiveReads, then WaitForArchiveReads, and finally
 * ReleaseArchiveReads, which lets a waiting archive request start. The state shared between
 * threads is guarded by m_mutex, and m_changed signals its changes.
 */
#include "editor/PreviewWorker.h"

#include "archive/RefPackFormat.h"
#include "engine/EntryText.h"
#include "engine/PackedEntry.h"
#include "preview/HexView.h"

#include <algorithm>
#include <new>

namespace {

constexpr size_t kReadPiece = 1u << 20;  // how much is read between two looks for a newer request
constexpr size_t kKeptBufferBytes = 16u << 20;  // the most a buffer kept for the next preview holds

std::string WindowsErrorText(DWORD code)
{
    char* text = nullptr;
    const DWORD length = ::FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                              FORMAT_MESSAGE_IGNORE_INSERTS,
                                          nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    // If the system has no text for the code, the number is given instead.
    std::string result = length > 0 && text != nullptr ? std::string(text, length) : "error " + std::to_string(code);
    if (text != nullptr)
        ::LocalFree(text);
    // System messages end in a full stop and a line break. Both go, because the text is placed
    // inside sentences that add their own stop.
    while (!result.empty() && (result.back() == '\n' || result.back() == '\r' || result.back() == '.'))
        result.pop_back();
    return result;
}

// The file the preview reads, open only while it reads: others may read, write, rename and
// delete it meanwhile, as they could if the preview were not there.
class CPreviewFile
{
public:
    CPreviewFile() = default;
    CPreviewFile(const CPreviewFile&) = delete;
    CPreviewFile& operator=(const CPreviewFile&) = delete;
    ~CPreviewFile() { Close(); }

    bool Open(const std::string& path, std::string& error)
    {
        m_hFile = ::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (m_hFile == INVALID_HANDLE_VALUE || m_hFile == nullptr) {
            // Keeps one value for "not open", the only one Close tests.
            m_hFile = INVALID_HANDLE_VALUE;
            error = "cannot read " + path + ": " + WindowsErrorText(::GetLastError());
            return false;
        }
        LARGE_INTEGER length{};
        FILETIME written{};
        // Size and time come from the open handle, so they describe the very file that is read
        // even if its path is renamed or replaced meanwhile.
        if (!::GetFileSizeEx(m_hFile, &length) || !::GetFileTime(m_hFile, nullptr, nullptr, &written)) {
            error = "cannot read " + path + ": " + WindowsErrorText(::GetLastError());
            // The handle is still open on this path; the destructor closes it.
            return false;
        }
        m_nLength = static_cast<uint64_t>(length.QuadPart);
        m_written = written;
        return true;
    }
    void Close()
    {
        if (m_hFile != INVALID_HANDLE_VALUE)
            ::CloseHandle(m_hFile);
        m_hFile = INVALID_HANDLE_VALUE;
    }
    uint64_t Length() const { return m_nLength; }
    const FILETIME& Written() const { return m_written; }

    // Appends the `size` bytes at `offset` to `out`, a piece at a time; false with the reason,
    // or with `abandoned` set when `abandon` says so between two pieces.
    template <class Abandon>
    bool ReadAppending(uint64_t offset, uint64_t size, std::vector<uint8_t>& out, Abandon abandon,
                       bool& abandoned, std::string& error)
    {
        const size_t start = out.size();
        // The room is made at once and filled piece by piece. After a failure `out` keeps the full
        // size with its unread tail zeroed, so it must not be used then. A size of 0 succeeds
        // without reading.
        out.resize(start + static_cast<size_t>(size));
        for (uint64_t done = 0; done < size;) {
            if (abandon()) {
                abandoned = true;
                return false;
            }
            const DWORD piece = static_cast<DWORD>(std::min<uint64_t>(size - done, kReadPiece));
            // Gives each read its own position in place of the file pointer. The 64-bit offset is
            // split in two halves: 0x100000005 becomes Offset 5 and OffsetHigh 1.
            OVERLAPPED at{};
            at.Offset = static_cast<DWORD>((offset + done) & 0xFFFFFFFFu);
            at.OffsetHigh = static_cast<DWORD>((offset + done) >> 32);
            DWORD read = 0;
            if (!::ReadFile(m_hFile, out.data() + start + done, piece, &read, &at)) {
                error = "cannot read it: " + WindowsErrorText(::GetLastError());
                return false;
            }
            // Without this stop a read of no bytes would leave `done` where it is and the loop
            // would never end.
            if (read == 0) {
                error = "the file ends before the entry's bytes do";
                return false;
            }
            // A read may return less than was asked; the next one continues from there.
            done += read;
        }
        return true;
    }

private:
    HANDLE m_hFile = INVALID_HANDLE_VALUE;
    uint64_t m_nLength = 0;
    FILETIME m_written{};
};

}  // namespace

// The name counts too, since it helps to choose how the same bytes are shown. The disk size and
// time tell apart two states of one archive with the same range.
bool PreviewRequest::SameBytes(const PreviewRequest& other) const
{
    return name == other.name && path == other.path && fromArchive == other.fromArchive &&
           offset == other.offset && size == other.size && diskSize == other.diskSize &&
           ::CompareFileTime(&diskTime, &other.diskTime) == 0;
}

CPreviewWorker::CPreviewWorker(HWND notify) : m_hNotify(notify)
{
    // Started in the body, when all members are initialised, because Run uses them at once.
    m_thread = std::thread([this] { Run(); });
}

CPreviewWorker::~CPreviewWorker()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Wakes Run if it waits and makes Abandoned true if it reads. Decoding is not interrupted,
        // so the join may last until it ends.
        m_bStop = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void CPreviewWorker::Request(const PreviewRequest& request)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_pending = request;
        m_bPending = true;
        // The new ticket makes any running job stale: its next check abandons it, or Run drops its
        // content.
        ++m_nTicket;
        m_result.reset();
    }
    m_changed.notify_all();
}

void CPreviewWorker::Abandon()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bPending = false;
    // Raising the ticket also discards a job already running. Nobody needs waking, because no wait
    // ends on there being less to do.
    ++m_nTicket;
    m_result.reset();
}

std::unique_ptr<PreviewContent> CPreviewWorker::TakeResult()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_nResultTicket != m_nTicket)
        m_result.reset();
    // Moving the pointer out leaves null behind, so a second call returns nothing until another
    // result is made.
    return std::move(m_result);
}

void CPreviewWorker::HoldArchiveReads()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Only keeps new reads from beginning and asks a running one to stop; its handle may still be
    // open until WaitForArchiveReads returns.
    m_bHeld = true;
}

void CPreviewWorker::ReleaseArchiveReads()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bHeld = false;
    }
    m_changed.notify_all();
}

bool CPreviewWorker::ArchiveReadsHeld() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bHeld;
}

void CPreviewWorker::WaitForArchiveReads()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // Relies on the hold already being set, else another read could begin as soon as this returns.
    // ReadEnds in Make clears the flag and signals.
    m_changed.wait(lock, [this] { return !m_bReadingArchive; });
}

bool CPreviewWorker::Abandoned(uint64_t ticket, bool fromArchive) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // A hold stops only reads of the archive; whole files outside it go on being previewed during
    // a save.
    return m_bStop || ticket != m_nTicket || (fromArchive && m_bHeld);
}

void CPreviewWorker::Run()
{
    for (;;) {
        std::unique_lock<std::mutex> lock(m_mutex);
        // A held archive request stays pending without ending the wait, while a stop ends it in
        // every case.
        m_changed.wait(lock, [this] { return m_bStop || (m_bPending && !(m_pending.fromArchive && m_bHeld)); });
        if (m_bStop)
            return;
        // Copied while locked, because Request may overwrite m_pending while the job runs without
        // the lock.
        const PreviewRequest request = m_pending;
        const uint64_t ticket = m_nTicket;
        lock.unlock();

        bool abandoned = false;
        std::unique_ptr<PreviewContent> content;
        // An exception leaving a thread's function would end the program, so a failure becomes a
        // note shown in place of the preview.
        try {
            content = std::make_unique<PreviewContent>(Make(request, ticket, abandoned));
        } catch (const std::bad_alloc&) {
            content = std::make_unique<PreviewContent>(MakePreviewNote("Not enough memory to preview this entry."));
        } catch (const std::exception& error) {
            content = std::make_unique<PreviewContent>(MakePreviewNote(std::string("Cannot preview this entry: ") + error.what()));
        }

        lock.lock();
        // m_bPending is left as it is: still true for a newer request or one stopped by a hold,
        // which then runs again, and false after Abandon.
        if (abandoned || ticket != m_nTicket)
            continue;  // a newer request waits, or this one does until a save has ended
        m_bPending = false;
        m_result = std::move(content);
        m_nResultTicket = ticket;
        // The message is posted, not sent: sending would wait for the window's thread, which would
        // never answer while it is joining this one.
        lock.unlock();
        ::PostMessageA(m_hNotify, WM_PREVIEW_READY, 0, 0);
    }
}

// A canvas no content holds any more (the pane has let go of what it showed), or a new one.
std::shared_ptr<DecodedImage> CPreviewWorker::FreeCanvas()
{
    for (std::shared_ptr<DecodedImage>& canvas : m_canvases) {
        // A count of 1 means that only this array holds the canvas. It cannot rise behind this
        // check, since only the worker thread hands canvases out from the array.
        if (canvas && canvas.use_count() == 1 && canvas->bgra.capacity() <= kKeptBufferBytes)
            return canvas;
        // Fills an empty slot, or replaces a free canvas that has grown past the limit, which
        // releases its memory.
        if (!canvas || canvas.use_count() == 1) {
            canvas = std::make_shared<DecodedImage>();
            return canvas;
        }
    }
    return std::make_shared<DecodedImage>();  // both on show: this one is not kept
}

PreviewContent CPreviewWorker::Make(const PreviewRequest& request, uint64_t ticket, bool& abandoned)
{
    // While the archive is open here a save may not replace it, and once a save holds reads
    // back none begins: the look and the mark are one step.
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_bStop || ticket != m_nTicket || (request.fromArchive && m_bHeld)) {
            abandoned = true;
            return {};
        }
        // Stays false for a whole file, so a save does not wait for such a read.
        m_bReadingArchive = request.fromArchive;
    }
    struct ReadEnds
    {
        CPreviewWorker& worker;
        ~ReadEnds()
        {
            {
                std::lock_guard<std::mutex> lock(worker.m_mutex);
                worker.m_bReadingArchive = false;
            }
            worker.m_changed.notify_all();
        }
    };
    // Takes over the memory of the last preview; clearing keeps its capacity but none of its
    // bytes.
    std::vector<uint8_t> bytes = std::move(m_readBuffer);
    bytes.clear();
    // Hands the buffer back however Make ends, by return or exception, unless it has grown past 16
    // MiB. After the swap below it is the unpacked buffer that is kept.
    struct KeepBuffer
    {
        std::vector<uint8_t>& bytes;
        std::vector<uint8_t>& kept;
        ~KeepBuffer()
        {
            if (bytes.capacity() <= kKeptBufferBytes)
                kept = std::move(bytes);
        }
    } keep{bytes, m_readBuffer};
    uint64_t wholeSize = 0;
    PreviewKind kind = PreviewKind::Hex;
    bool packed = false;
    std::string error;
    {
        // Must be declared before `file`: destruction runs in reverse, so the handle is closed
        // before the flag tells a save that it may go on.
        ReadEnds ends{*this};
        const auto abandon = [&] { return Abandoned(ticket, request.fromArchive); };
        CPreviewFile file;
        if (!file.Open(request.path, error))
            return MakePreviewNote("Cannot preview this entry: " + error + ".");
        uint64_t base = 0;
        wholeSize = file.Length();
        if (request.fromArchive) {
            // The offset and size come from the archive as the window read it; in a changed file
            // they could point at other data.
            if (file.Length() != request.diskSize || ::CompareFileTime(&file.Written(), &request.diskTime) != 0)
                return MakePreviewNote("The archive was changed by another program after it was read here: "
                                       "reload it (F5) to preview its entries.");
            // Written without offset + size, which could wrap. With 100 bytes in the file, offset
            // 90 and size 20 are refused because 20 > 100 - 90.
            if (request.offset > file.Length() || request.size > file.Length() - request.offset)
                return MakePreviewNote("Cannot preview this entry: its " +
                                       DataOutsideFileText(request.offset, request.size, file.Length()) + ".");
            base = request.offset;
            wholeSize = request.size;
        }
        // The first read takes at most what a hex view shows. That serves to recognise the format
        // before deciding whether more is worth reading.
        const uint64_t head = std::min<uint64_t>(wholeSize, kMaxHexViewBytes);
        if (!file.ReadAppending(base, head, bytes, abandon, abandoned, error))
            return abandoned ? PreviewContent{} : MakePreviewNote("Cannot preview this entry: " + error + ".");

        RefPackHeader header;
        if (request.fromArchive && ReadRefPackHeader(bytes.data(), bytes.size(), header)) {
            // Both sizes are checked before the rest is read or anything is unpacked, so a header
            // announcing a huge size costs only the bytes already here.
            if (wholeSize > kMaxPreviewReadBytes || header.unpackedSize > kMaxPreviewReadBytes)
                return MakeHexContent("This compressed entry is too large to preview (it unpacks to " +
                                          PreviewNumber(header.unpackedSize) + " bytes); its stored bytes in hex",
                                      bytes.data(), bytes.size());
            if (!file.ReadAppending(base + head, wholeSize - head, bytes, abandon, abandoned, error))
                return abandoned ? PreviewContent{} : MakePreviewNote("Cannot preview this entry: " + error + ".");
            packed = true;
        } else {
            kind = ChoosePreviewKind(request.name, bytes.data(), bytes.size());
            uint64_t needed = PreviewBytesNeeded(kind, wholeSize);
            if (needed > kMaxPreviewReadBytes)
                needed = head;  // shown in hex, with why
            // The comparison also protects the unsigned subtraction, which would wrap if fewer
            // bytes were needed than are already read.
            if (needed > head &&
                !file.ReadAppending(base + head, needed - head, bytes, abandon, abandoned, error))
                return abandoned ? PreviewContent{} : MakePreviewNote("Cannot preview this entry: " + error + ".");
        }
    }
    // Unpacking and decoding happen after the block above has closed the file, so a save need not
    // wait for them.
    if (packed) {
        std::vector<uint8_t> unpacked;
        if (!UnpackEntryBytes(bytes.data(), bytes.size(), unpacked, error))
            return MakeHexContent("Cannot unpack this entry: " + error, bytes.data(), bytes.size());
        bytes.swap(unpacked);
        wholeSize = bytes.size();
        // The kind can only be chosen now, as the stored bytes were compressed. Text and hex are
        // then cut to what they show; other kinds keep all their bytes.
        kind = ChoosePreviewKind(request.name, bytes.data(), bytes.size());
        if (kind == PreviewKind::Text || kind == PreviewKind::Hex)
            bytes.resize(static_cast<size_t>(PreviewBytesNeeded(kind, wholeSize)));
    }
    const bool picture = kind == PreviewKind::Tga || kind == PreviewKind::Dds || kind == PreviewKind::Bmp;
    return MakePreviewContent(request.name, kind, bytes, wholeSize, packed, picture ? FreeCanvas() : nullptr);
}
