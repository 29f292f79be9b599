/*
 * Runs the main window around the archive commands: message routing, field exchange, set-up, icon
 * painting, browsing and list selection. Handlers change the string members and a push shows them
 * on the form, while typing comes back through OnChangeField, so members and controls stay in
 * step. OnCloseArchive is the common reset, called at start-up, after a new archive is picked and
 * before the window closes. The selection handlers depend on m_nEntryCount matching the rows in
 * the list.
 */
#include "ui/ExtractorDlg.h"

#include "framework/FileDialog.h"
#include "framework/FolderBrowser.h"
#include "framework/PaintDC.h"
#include "ui/AboutDlg.h"
#include "ui/Resource.h"

const RoutingEntry CExtractorDlg::kRoutes[] = {
    // message           notification  control              handler
    {WM_SYSCOMMAND,      0,            0,                   &CExtractorDlg::OnSysCommand},
    {WM_PAINT,           0,            0,                   &CExtractorDlg::OnPaint},
    {WM_QUERYDRAGICON,   0,            0,                   &CExtractorDlg::OnQueryDragIcon},
    {WM_COMMAND,         BN_CLICKED,   IDC_SELECT_NONE,     &CExtractorDlg::OnSelectNone},
    {WM_COMMAND,         BN_CLICKED,   IDC_BROWSE_ARCHIVE,  &CExtractorDlg::OnBrowseArchive},
    {WM_COMMAND,         BN_CLICKED,   IDC_SELECT_ALL,      &CExtractorDlg::OnSelectAll},
    {WM_COMMAND,         BN_CLICKED,   IDC_OPEN_ARCHIVE,    &CExtractorDlg::OnOpenArchive},
    {WM_COMMAND,         BN_CLICKED,   IDC_CLOSE_ARCHIVE,   &CExtractorDlg::OnCloseArchive},
    {WM_CLOSE,           0,            0,                   &CExtractorDlg::OnClose},
    {WM_COMMAND,         EN_CHANGE,    IDC_ARCHIVE_PATH,    &CExtractorDlg::OnChangeField},
    {WM_COMMAND,         BN_CLICKED,   IDC_EXTRACT,         &CExtractorDlg::OnExtract},
    {WM_COMMAND,         BN_CLICKED,   IDC_BROWSE_OUTPUT,   &CExtractorDlg::OnBrowseOutputDir},
    {WM_COMMAND,         EN_CHANGE,    IDC_OUTPUT_DIR,      &CExtractorDlg::OnChangeField},
    {WM_COMMAND,         BN_CLICKED,   IDC_ABOUT,           &CExtractorDlg::OnAbout},
};
// Messages without a row above go on to CDialog's table.
const RoutingTable CExtractorDlg::s_routingTable = RoutingRows(&CDialog::s_routingTable, kRoutes);

// Members 9, 13, 14 and 16 are written by Open Archive before anything reads them, and the
// flag by the initialisation; they still start from defined values here.
CExtractorDlg::CExtractorDlg(CWnd* parent)
    : CDialog(IDD_TARNQUIL_DIALOG, parent),
      m_pArchiveBase(nullptr),
      m_bArchiveOpen(FALSE),
      m_signature(),
      m_nEntryCount(0),
      m_hIcon(::LoadIconA(::GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDR_MAINFRAME)))
{
}

// Members go in reverse order: the entry table, then the archive file, then the mapped view
// and its mapping, then the fields and the control wrappers.
CExtractorDlg::~CExtractorDlg() = default;

const RoutingTable* CExtractorDlg::GetRoutingTable() const
{
    return &s_routingTable;
}

void CExtractorDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_CLOSE_ARCHIVE, m_btnCloseArchive);
    DDX_Control(pDX, IDC_EXTRACT, m_btnExtract);
    DDX_Control(pDX, IDC_SELECT_NONE, m_btnSelectNone);
    DDX_Control(pDX, IDC_SELECT_ALL, m_btnSelectAll);
    DDX_Control(pDX, IDC_ENTRY_LIST, m_listEntries);
    DDX_Text(pDX, IDC_ARCHIVE_PATH, m_strArchivePath);
    DDX_Text(pDX, IDC_STATUS, m_strStatus);
    DDX_Text(pDX, IDC_OUTPUT_DIR, m_strOutputDir);
}

BOOL CExtractorDlg::OnInitDialog()
{
    // Must come first: its exchange attaches the list and button members, and InsertColumn below
    // needs an attached list.
    CDialog::OnInitDialog();

    // With FALSE, GetSystemMenu returns this window's own copy of the menu, so the added entry
    // does not show up in other windows. It is added only if its text could be loaded.
    if (HMENU systemMenu = ::GetSystemMenu(m_hWnd, FALSE)) {
        char about[256];
        if (::LoadStringA(::GetModuleHandleA(nullptr), IDS_ABOUTBOX, about, sizeof(about)) > 0) {
            ::AppendMenuA(systemMenu, MF_SEPARATOR, 0, nullptr);
            ::AppendMenuA(systemMenu, MF_STRING, IDM_ABOUTBOX, about);
        }
    }

    Send(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
    Send(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hIcon));

    m_listEntries.InsertColumn(0, "Name", LVCFMT_LEFT, 200);
    m_listEntries.InsertColumn(1, "Size", LVCFMT_RIGHT, 70);

    // Cleared before the call, so that OnCloseArchive starts from a window with no archive open.
    m_bArchiveOpen = FALSE;
    OnCloseArchive();
    return TRUE;
}

void CExtractorDlg::OnSysCommand(UINT id, LPARAM)
{
    // The system uses the low four bits of the id, so they are masked off: 0x0012 becomes 0x0010
    // and matches, while SC_CLOSE (0xF060) goes to Default.
    if ((id & 0xFFF0) == IDM_ABOUTBOX) {
        CAboutDlg about;
        about.DoModal();
    } else {
        // Moving, sizing and closing from the system menu depend on this call.
        Default();
    }
}

// The window has no minimize box, but can still be minimized (for example from the
// taskbar): then it draws its icon centred in the client area.
void CExtractorDlg::OnPaint()
{
    if (!::IsIconic(m_hWnd)) {
        // No CPaintDC may be created on this path, since it would validate the update region
        // before the default painting used it.
        Default();
        return;
    }
    CPaintDC dc(this);
    Send(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.m_hDC), 0);
    int iconWidth = ::GetSystemMetrics(SM_CXICON);
    int iconHeight = ::GetSystemMetrics(SM_CYICON);
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    // The added 1 rounds an odd remainder up: a 37-pixel client and a 32-pixel icon give (37 - 32
    // + 1) / 2 = 3.
    int x = (client.right - client.left - iconWidth + 1) / 2;
    int y = (client.bottom - client.top - iconHeight + 1) / 2;
    ::DrawIcon(dc.m_hDC, x, y, m_hIcon);
}

HCURSOR CExtractorDlg::OnQueryDragIcon()
{
    return static_cast<HCURSOR>(m_hIcon);
}

void CExtractorDlg::OnClose()
{
    // Done before Default, which goes on to end the dialog, so the controls still exist during the
    // reset.
    OnCloseArchive();
    Default();
}

void CExtractorDlg::SetSelectedOfAllRows(UINT state)
{
    // A list view may hide or grey its selection while it lacks the focus, and the button just
    // clicked has it.
    m_listEntries.SetFocus();
    // One repaint for the whole list instead of one per row changed.
    m_listEntries.SetRedraw(FALSE);
    // The mask limits the change to the selected bit: state 0 clears it and LVIS_SELECTED sets it.
    // A count of 0 changes nothing.
    for (int32_t i = 0; i < m_nEntryCount; ++i)
        m_listEntries.SetItemState(i, state, LVIS_SELECTED);
    m_listEntries.SetRedraw(TRUE);
}

void CExtractorDlg::OnSelectNone()
{
    SetSelectedOfAllRows(0);
}

void CExtractorDlg::OnSelectAll()
{
    SetSelectedOfAllRows(LVIS_SELECTED);
}

void CExtractorDlg::OnBrowseArchive()
{
    CFileDialog dialog(TRUE, "hog", nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST,
                       "Drovmere HOG Files (*.hog)|*.hog|All Files (*.*)|*.*||");
    if (dialog.DoModal() != IDOK)
        return;
    // The member holds the new path before the reset runs. Cancelling the file dialog leaves both
    // the path and the open archive alone.
    m_strArchivePath = dialog.GetPathName();
    OnCloseArchive();
}

void CExtractorDlg::OnBrowseOutputDir()
{
    CFolderBrowser browser;
    if (browser.Browse("Browsing", BIF_RETURNONLYFSDIRS | BIF_DONTGOBELOWDOMAIN)) {
        m_strOutputDir = browser.GetPath();
        // Pushes every field, not just this one. Notifications raised during the exchange are
        // ignored, so OnChangeField does not run in the middle of it.
        UpdateData(FALSE);
    }
}

void CExtractorDlg::OnChangeField()
{
    // Pulls all the fields whichever edit changed, so one handler serves both rows.
    UpdateData(TRUE);
}

void CExtractorDlg::OnAbout()
{
    CAboutDlg about;
    about.DoModal();
}

void CExtractorDlg::PushFieldsAndShowStatus()
{
    // UpdateWindow paints at once without going through the message queue, so the text appears
    // even if the calling handler has not returned.
    UpdateData(FALSE);
    ::UpdateWindow(GetDlgItem(IDC_STATUS));
}
