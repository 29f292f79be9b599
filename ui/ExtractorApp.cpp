#include "ui/ExtractorApp.h"

#include "ui/ExtractorDlg.h"

const RoutingEntry CExtractorApp::kRoutes[] = {
    // message    notification  control   handler
    {WM_COMMAND,  0,            ID_HELP,  &CWinApp::OnHelp},
};
const RoutingTable CExtractorApp::s_routingTable = RoutingRows(&CCmdTarget::s_routingTable, kRoutes);

// The one application object.
CExtractorApp theApp;

CExtractorApp::CExtractorApp() = default;

CExtractorApp::~CExtractorApp() = default;

const RoutingTable* CExtractorApp::GetRoutingTable() const
{
    return &s_routingTable;
}

// Runs the main window and returns FALSE, so the framework ends the program without
// entering its message loop.
BOOL CExtractorApp::InitInstance()
{
    Enable3dControlsStatic();

    CExtractorDlg dialog;
    m_pMainWnd = &dialog;
    dialog.DoModal();
    // Normally cleared when the window was destroyed; not when it could not be created.
    if (m_pMainWnd == &dialog)
        m_pMainWnd = nullptr;
    return FALSE;
}
