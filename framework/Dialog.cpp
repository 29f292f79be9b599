#include "framework/Dialog.h"

#include "framework/AppContext.h"
#include "framework/CaughtError.h"
#include "framework/HelpKey.h"
#include "framework/WinApp.h"

#include <commctrl.h>

#include <algorithm>
#include <cstring>

const RoutingEntry CDialog::kRoutes[] = {
    // message     notification  control    handler
    {WM_COMMAND,   BN_CLICKED,   IDOK,      &CDialog::OnOK},
    {WM_COMMAND,   BN_CLICKED,   IDCANCEL,  &CDialog::OnCancel},
};
const RoutingTable CDialog::s_routingTable = RoutingRows(&CCmdTarget::s_routingTable, kRoutes);

namespace {

CDialog* g_openDialogs = nullptr;

// True when the dialog template `id` places the dialog at 0,0. Both the classic
// DLGTEMPLATE and the extended DLGTEMPLATEEX (version 1, signature 0xFFFF) are read.
bool TemplateAtOrigin(HINSTANCE instance, UINT id)
{
    HRSRC resource = ::FindResourceA(instance, MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(5));
    if (resource == nullptr)
        return false;
    HGLOBAL loaded = ::LoadResource(instance, resource);
    const unsigned char* bytes = static_cast<const unsigned char*>(::LockResource(loaded));
    DWORD size = ::SizeofResource(instance, resource);
    if (bytes == nullptr)
        return false;
    auto word = [bytes](size_t at) { return static_cast<unsigned>(bytes[at] | (bytes[at + 1] << 8)); };
    // Extended: version, signature, help id, extended style, style, item count, x, y.
    // Classic: style, extended style, item count, x, y.
    bool extended = size >= 4 && word(0) == 1 && word(2) == 0xFFFF;
    size_t at = extended ? 18 : 10;
    if (size < at + 4)
        return false;
    return word(at) == 0 && word(at + 2) == 0;
}

void RegisterListViewClass()
{
    INITCOMMONCONTROLSEX controls = {sizeof(controls), ICC_LISTVIEW_CLASSES};
    ::InitCommonControlsEx(&controls);
}

}  // namespace

CDialog::CDialog(UINT templateId, CWnd* parent) : m_nIDTemplate(templateId), m_pParentWnd(parent)
{
}

CDialog::~CDialog() = default;

const RoutingTable* CDialog::GetRoutingTable() const
{
    return &s_routingTable;
}

INT_PTR CDialog::DoModal()
{
    HINSTANCE instance = ::GetModuleHandleA(nullptr);
    HWND owner = m_pParentWnd != nullptr ? m_pParentWnd->m_hWnd : AfxGetMainWindowHandle();
    RegisterListViewClass();
    m_bTemplateAtOrigin = TemplateAtOrigin(instance, m_nIDTemplate);
    CHelpKeyFilter helpKey;
    return ::DialogBoxParamA(instance, MAKEINTRESOURCEA(m_nIDTemplate), owner, DialogProc,
                             reinterpret_cast<LPARAM>(this));
}

void CDialog::EndDialog(int result)
{
    ::EndDialog(m_hWnd, result);
}

BOOL CDialog::UpdateData(BOOL saveAndValidate)
{
    CDataExchange exchange(this, saveAndValidate);
    bool wasExchanging = m_bExchanging;
    m_bExchanging = true;
    try {
        DoDataExchange(&exchange);
    } catch (...) {
        m_bExchanging = wasExchanging;
        AfxReportCaughtError();
        return FALSE;
    }
    m_bExchanging = wasExchanging;
    return TRUE;
}

void CDialog::AttachControl(CWnd& member, int id)
{
    if (member.m_hWnd != nullptr)
        return;
    m_attachedControls.push_back(&member);
    member.Attach(GetDlgItem(id));
}

void CDialog::DoDataExchange(CDataExchange*)
{
}

BOOL CDialog::OnInitDialog()
{
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    EndDialog(IDOK);
}

void CDialog::OnCancel()
{
    EndDialog(IDCANCEL);
}

// No C++ exception may leave into the dialog manager: an error raised by a handler is
// reported here, the message counts as handled, and the dialog goes on.
INT_PTR CALLBACK CDialog::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    CDialog* dialog;
    if (message == WM_INITDIALOG) {
        dialog = reinterpret_cast<CDialog*>(lParam);
        ::SetWindowLongPtrA(window, DWLP_USER, lParam);
        dialog->m_hWnd = window;
    } else {
        dialog = reinterpret_cast<CDialog*>(::GetWindowLongPtrA(window, DWLP_USER));
    }
    if (dialog == nullptr)
        return FALSE;

    INT_PTR result;
    try {
        result = dialog->HandleMessage(message, wParam, lParam);
    } catch (...) {
        AfxReportCaughtError();
        result = TRUE;
    }
    if (message == WM_NCDESTROY)
        dialog->Detached();
    return result;
}

INT_PTR CDialog::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG)
        return HandleInitDialog();

    // The dialog's own control notifications during a push or pull (EN_CHANGE caused by
    // the push itself) must not start handlers in the middle of the exchange.
    if (m_bExchanging && ((message == WM_COMMAND && lParam != 0) || message == WM_NOTIFY))
        return TRUE;

    const RoutingEntry* row = FindRoute(GetRoutingTable(), message, wParam);
    if (row == nullptr) {
        if (message == WM_COMMAND && lParam == 0)
            return RouteCommandOutward(LOWORD(wParam), HIWORD(wParam));
        return FALSE;
    }

    HandledMessage handled = {message, false};
    HandledMessage* outer = m_pHandledMessage;
    m_pHandledMessage = &handled;
    LRESULT result;
    try {
        result = Invoke(*row, wParam, lParam);
    } catch (...) {
        m_pHandledMessage = outer;
        throw;
    }
    m_pHandledMessage = outer;

    if (handled.wantsDefault)
        return FALSE;  // the dialog manager's default processing
    if (message == WM_QUERYDRAGICON)
        return static_cast<INT_PTR>(result);  // answered directly, not through DWLP_MSGRESULT
    ::SetWindowLongPtrA(m_hWnd, DWLP_MSGRESULT, result);
    return TRUE;
}

INT_PTR CDialog::HandleInitDialog()
{
    m_pNextOpen = g_openDialogs;
    g_openDialogs = this;
    if (CWinApp* app = AfxGetApp())
        app->WindowCreated(this);
    BOOL focusDefault = OnInitDialog();
    if (m_bTemplateAtOrigin)
        CentreWindow();
    return focusDefault;
}

// A command that this dialog's tables do not take goes to its owner's, then to the
// application's.
BOOL CDialog::RouteCommandOutward(UINT id, UINT code)
{
    if (CDialog* owner = FromOpenHandle(::GetWindow(m_hWnd, GW_OWNER))) {
        if (owner->OnCmdMsg(id, code))
            return TRUE;
    }
    if (CWinApp* app = AfxGetApp())
        return app->OnCmdMsg(id, code);
    return FALSE;
}

CDialog* CDialog::FromOpenHandle(HWND window)
{
    if (window == nullptr)
        return nullptr;
    for (CDialog* dialog = g_openDialogs; dialog != nullptr; dialog = dialog->m_pNextOpen) {
        if (dialog->m_hWnd == window)
            return dialog;
    }
    return nullptr;
}

// Centres over the owner, or on the screen's work area when there is no visible owner, and
// keeps the window inside the work area.
void CDialog::CentreWindow()
{
    RECT window;
    ::GetWindowRect(m_hWnd, &window);
    HWND owner = ::GetWindow(m_hWnd, GW_OWNER);
    MONITORINFO monitor = {};
    monitor.cbSize = sizeof(monitor);
    ::GetMonitorInfoA(::MonitorFromWindow(owner != nullptr ? owner : m_hWnd, MONITOR_DEFAULTTOPRIMARY),
                      &monitor);
    RECT area = monitor.rcWork;
    if (owner != nullptr && ::IsWindowVisible(owner) && !::IsIconic(owner))
        ::GetWindowRect(owner, &area);

    LONG width = window.right - window.left;
    LONG height = window.bottom - window.top;
    LONG x = area.left + (area.right - area.left - width) / 2;
    LONG y = area.top + (area.bottom - area.top - height) / 2;
    const RECT& work = monitor.rcWork;
    x = std::max(work.left, std::min(x, work.right - width));
    y = std::max(work.top, std::min(y, work.bottom - height));
    ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CDialog::Detached()
{
    for (CDialog** link = &g_openDialogs; *link != nullptr; link = &(*link)->m_pNextOpen) {
        if (*link == this) {
            *link = m_pNextOpen;
            break;
        }
    }
    m_pNextOpen = nullptr;
    for (CWnd* control : m_attachedControls)
        control->Detach();
    m_attachedControls.clear();
    m_hWnd = nullptr;
    if (CWinApp* app = AfxGetApp())
        app->WindowDestroyed(this);
}

void DDX_Control(CDataExchange* pDX, int id, CWnd& control)
{
    pDX->m_pDlgWnd->AttachControl(control, id);
}

void DDX_Text(CDataExchange* pDX, int id, std::string& value)
{
    HWND control = pDX->m_pDlgWnd->GetDlgItem(id);
    if (pDX->m_bSaveAndValidate) {
        value = GetWindowTextString(control);
    } else if (GetWindowTextString(control) != value) {
        ::SetWindowTextA(control, value.c_str());
    }
}
