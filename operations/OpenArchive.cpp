// Open Archive: opens the file named in the archive path field for reading with deny-write
// sharing, maps it whole, checks "BIGF" and walks the index into the entry table while
// adding one list row per entry.
#include "ui/ExtractorDlg.h"

#include "archive/IndexReader.h"
#include "framework/FileSize.h"
#include "operations/StatusText.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Adds row i for entry i as the reader hands it over: the name as the row's text, the size
// ("%d") in column 1. Redrawing is suspended meanwhile: a visible list that repaints on
// every insertion takes seconds per thousand rows.
class ListFiller final : public IIndexSink {
public:
    explicit ListFiller(CListCtrl& list) : m_list(list) { m_list.SetRedraw(FALSE); }
    ~ListFiller() { m_list.SetRedraw(TRUE); }
    ListFiller(const ListFiller&) = delete;
    ListFiller& operator=(const ListFiller&) = delete;

    void OnEntry(int32_t index, const ArchiveEntry& entry) override
    {
        m_list.InsertItem(index, entry.name);
        char size[16];
        std::snprintf(size, sizeof(size), "%d", static_cast<int>(entry.size));
        m_list.SetItemText(index, 1, size);
    }

private:
    CListCtrl& m_list;
};

}  // namespace

void CExtractorDlg::OnOpenArchive()
{
    OnCloseArchive();

    if (!m_archiveFile.Open(m_strArchivePath.c_str(), CFile::modeRead | CFile::shareDenyWrite)) {
        m_strStatus = kCantOpenFile;
        UpdateData(FALSE);
        return;
    }

    // The mapping is made only with a size the lookup delivered, and the format addresses
    // less than 4 GiB: a failed lookup or a larger file cannot be opened.
    DWORD sizeHigh = 0;
    DWORD sizeLow = 0;
    if (!AfxGetFileSize(m_strArchivePath.c_str(), &sizeHigh, &sizeLow) || sizeHigh != 0) {
        m_archiveFile.Close();
        m_strStatus = kCantOpenFile;
        UpdateData(FALSE);
        return;
    }

    if (!m_mappedFile.OpenMapping(nullptr, m_archiveFile.GetHandle(), PAGE_READONLY, sizeHigh,
                                  sizeLow, FILE_MAP_READ, 0, 0)) {
        m_mappedFile.Close();
        m_archiveFile.Close();
        m_strStatus = kCantOpenFile;
        UpdateData(FALSE);
        return;
    }
    m_pArchiveBase = m_mappedFile.GetViewBase();

    // The signature is copied only from bytes the view has; a shorter file never matches.
    const uint64_t length = sizeLow;
    std::memset(m_signature, 0, sizeof(m_signature));
    std::memcpy(m_signature, m_pArchiveBase, static_cast<size_t>(std::min<uint64_t>(length, 4)));

    IndexOutcome outcome = IndexOutcome::WrongSignature;
    ArchiveIndex index;
    if (std::memcmp(m_signature, "BIGF", sizeof(m_signature)) == 0) {
        try {
            ListFiller filler(m_listEntries);
            outcome = ReadArchiveIndex(m_pArchiveBase, length, index, &filler);
        } catch (...) {
            // The table could not be allocated: nothing of the archive may stay held.
            m_listEntries.DeleteAllItems();
            m_mappedFile.Close();
            m_archiveFile.Close();
            throw;
        }
    }

    // A wrong signature and an index that does not fit in the file both read "Bad Format";
    // rows already added for a malformed index are taken away again.
    if (outcome != IndexOutcome::Read) {
        m_listEntries.DeleteAllItems();
        m_mappedFile.Close();
        m_archiveFile.Close();
        m_strStatus = kBadFormat;
        UpdateData(FALSE);
        return;
    }
    m_nEntryCount = index.count;
    m_pEntries = index.entries.ReleaseHeapBlock();

    m_strStatus = FilesStatus(m_nEntryCount);

    m_btnExtract.EnableWindow(TRUE);
    m_btnSelectAll.EnableWindow(TRUE);
    m_btnSelectNone.EnableWindow(TRUE);
    m_btnCloseArchive.EnableWindow(TRUE);

    UpdateData(FALSE);
    m_bArchiveOpen = TRUE;
}
