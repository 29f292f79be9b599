/*
 * Shows the About box and its credits. OnInitDialog sets the text and pushes it through
 * DoDataExchange.
 */
#include "ui/AboutDlg.h"

#include "ui/Resource.h"

// No rows of its own: OK and Cancel are the base dialog's.
const RoutingTable CAboutDlg::s_routingTable = {&CDialog::s_routingTable, nullptr, 0};

namespace {
constexpr char kCredits[] =
    "Lists and extracts the files stored in Drovmere HOG (BIGF) archives.\r\n"
    "Written by the Tarnquil project.";
}

CAboutDlg::CAboutDlg() : CDialog(IDD_ABOUTBOX)
{
}

CAboutDlg::~CAboutDlg() = default;

const RoutingTable* CAboutDlg::GetRoutingTable() const
{
    return &s_routingTable;
}

void CAboutDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_CREDITS, m_strCredits);
}

BOOL CAboutDlg::OnInitDialog()
{
    // The exchange made in here runs while m_strCredits is still empty, so the text needs the
    // second push below.
    CDialog::OnInitDialog();
    m_strCredits = kCredits;
    UpdateData(FALSE);
    return TRUE;
}
