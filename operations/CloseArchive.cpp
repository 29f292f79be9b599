// Close Archive: releases the view and its mapping, the archive file and the entry table,
// empties the list and the status, and disables the four archive buttons. It is also the
// main window's reset (initialisation, a newly chosen file, the close box, Open Archive).
#include "ui/ExtractorDlg.h"

void CExtractorDlg::OnCloseArchive()
{
    if (m_bArchiveOpen) {
        m_mappedFile.Close();
        m_archiveFile.Close();
        m_pEntries.reset();
        m_bArchiveOpen = FALSE;
        m_listEntries.DeleteAllItems();
        m_strStatus.clear();
    }

    m_btnSelectAll.EnableWindow(m_bArchiveOpen);
    m_btnSelectNone.EnableWindow(m_bArchiveOpen);
    m_btnExtract.EnableWindow(m_bArchiveOpen);
    m_btnCloseArchive.EnableWindow(m_bArchiveOpen);

    UpdateData(FALSE);
}
