// Extract: writes every selected entry, in row order, as one file named after the entry
// into the output folder, straight from the mapped view.
#include "ui/ExtractorDlg.h"

#include "framework/StdioFile.h"
#include "framework/WaitCursor.h"
#include "operations/OutputPath.h"
#include "operations/ProgressPacer.h"
#include "operations/StatusText.h"

namespace {

constexpr UINT kCreateOutputFile =
    CFile::modeCreate | CFile::modeWrite | CFile::shareDenyWrite | CFile::typeBinary;  // 0x9021

bool IsAnsiLeadByte(unsigned char c)
{
    return ::IsDBCSLeadByte(c) != FALSE;
}

}  // namespace

void CExtractorDlg::OnExtract()
{
    int row = m_listEntries.GetNextItem(-1, LVNI_SELECTED);
    if (row == -1) {
        m_strStatus = kNoItemsSelected;
        PushFieldsAndShowStatus();
        return;
    }

    int errors = 0;
    // Every entry sets the status; the window shows it when the pacer says so, on the way out
    // of a failed write, and at the end.
    ProgressPacer pacer;
    const std::string folder = TrimTrailingBackslashes(m_strOutputDir, IsAnsiLeadByte);
    const uint64_t archiveLength = m_mappedFile.GetLength();

    // Rows are entry indexes (the list is filled in entry order and never sorted).
    while (row >= 0 && row < m_nEntryCount) {
        const int next = m_listEntries.GetNextItem(row, LVNI_SELECTED);
        const ArchiveEntry& entry = m_pEntries[row];
        const std::string path = folder + "\\" + entry.name;

        // A name that leaves the folder or names a device, and data that does not lie inside
        // the archive, are handled like a file that cannot be created: no file is made.
        CStdioFile output;
        const bool refused = IsUnsafeOutputName(folder, entry.name) ||
                             !EntryDataFits(entry.offset, entry.size, archiveLength);
        if (refused || !output.Open(path.c_str(), kCreateOutputFile)) {
            m_strStatus = CantWriteStatus(path);
            if (pacer.IsDue(::GetTickCount()))
                PushFieldsAndShowStatus();
            ++errors;
        } else {
            m_strStatus = ExtractingStatus(entry.name);
            if (pacer.IsDue(::GetTickCount()))
                PushFieldsAndShowStatus();
            try {
                {
                    CWaitCursor busy;
                    output.Write(m_pArchiveBase + entry.offset, entry.size);
                }
                // Closed here so that a failing flush raises the file error; if the write has
                // already raised, the destructor closes quietly instead.
                output.Close();
            } catch (...) {
                // The error report names this file: the status under it names its entry.
                PushFieldsAndShowStatus();
                throw;
            }
        }
        row = next;
    }

    if (errors == 0)
        m_strStatus = kExtractionDone;
    else
        m_strStatus += ErrorsSuffix(errors);
    PushFieldsAndShowStatus();
}
