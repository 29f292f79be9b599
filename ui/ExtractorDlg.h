#pragma once

#include "archive/ArchiveEntry.h"
#include "archive/MappedFile.h"
#include "framework/Button.h"
#include "framework/Dialog.h"
#include "framework/File.h"
#include "framework/ListCtrl.h"

#include <cstdint>
#include <memory>
#include <string>

// The main window (dialog 102). It owns all run-time state: the form fields, the list, the
// command buttons that follow the archive-open flag, the archive file, its mapped view and
// the entry table. The archive commands live in operations/.
class CExtractorDlg : public CDialog {
public:
    explicit CExtractorDlg(CWnd* parent = nullptr);
    ~CExtractorDlg() override;

    const RoutingTable* GetRoutingTable() const override;

    static const RoutingTable s_routingTable;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

    void OnSysCommand(UINT id, LPARAM lParam);
    void OnPaint();
    HCURSOR OnQueryDragIcon();
    void OnClose();
    void OnSelectNone();
    void OnSelectAll();
    void OnBrowseArchive();
    void OnBrowseOutputDir();
    void OnChangeField();
    void OnAbout();

    // The archive commands (operations/OpenArchive.cpp, CloseArchive.cpp, Extract.cpp).
    void OnOpenArchive();
    void OnCloseArchive();
    void OnExtract();

private:
    static const RoutingEntry kRoutes[];

    void SetSelectedOfAllRows(UINT state);
    // The push, and after it an immediate repaint of the status, so a long run shows where it is.
    void PushFieldsAndShowStatus();

    CButton m_btnCloseArchive;
    CButton m_btnExtract;
    CButton m_btnSelectNone;
    CButton m_btnSelectAll;
    CListCtrl m_listEntries;
    std::string m_strArchivePath;
    std::string m_strStatus;
    std::string m_strOutputDir;
    const unsigned char* m_pArchiveBase;
    CMappedFile m_mappedFile;
    CFile m_archiveFile;
    BOOL m_bArchiveOpen;
    char m_signature[4];
    int32_t m_nEntryCount;
    HICON m_hIcon;
    std::unique_ptr<ArchiveEntry[]> m_pEntries;
};
