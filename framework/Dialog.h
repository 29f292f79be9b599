#pragma once

#include "framework/Wnd.h"

#include <vector>

class CDialog;

// One run of a dialog's data exchange: the direction and the dialog.
class CDataExchange {
public:
    CDataExchange(CDialog* dialog, BOOL saveAndValidate)
        : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dialog) {}

    BOOL m_bSaveAndValidate;  // TRUE: controls to members (pull); FALSE: members to controls (push)
    CDialog* m_pDlgWnd;
};

// A modal dialog built from a template in the program's resources.
class CDialog : public CWnd {
public:
    // No parent: the application's main window, when there is one, becomes the owner.
    explicit CDialog(UINT templateId, CWnd* parent = nullptr);
    ~CDialog() override;

    const RoutingTable* GetRoutingTable() const override;

    // Runs the dialog until EndDialog; the owner is disabled meanwhile. A template placed at
    // 0,0 is centred, on the screen when unowned and over the owner otherwise, before it is
    // first shown. Returns the EndDialog result, or -1 when the dialog cannot be created.
    virtual INT_PTR DoModal();
    void EndDialog(int result);

    // Push (FALSE: members to controls) or pull (TRUE: controls to members). The dialog's own
    // control notifications are ignored while it runs. An error raised inside the exchange is
    // reported and gives FALSE.
    BOOL UpdateData(BOOL saveAndValidate = TRUE);

    // Attaches `member` to control `id` unless it is attached already (DDX_Control).
    void AttachControl(CWnd& member, int id);

    static const RoutingTable s_routingTable;

protected:
    virtual void DoDataExchange(CDataExchange* pDX);
    // Runs the first push (which attaches the controls); TRUE lets the dialog manager set
    // the focus to the first tab stop.
    virtual BOOL OnInitDialog();
    // Pulls, and ends the dialog with IDOK only if the pull succeeded.
    virtual void OnOK();
    // Ends the dialog with IDCANCEL.
    virtual void OnCancel();

private:
    static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR HandleInitDialog();
    BOOL RouteCommandOutward(UINT id, UINT code);
    void CentreWindow();
    void Detached();
    static CDialog* FromOpenHandle(HWND window);

    static const RoutingEntry kRoutes[];

    UINT m_nIDTemplate;
    CWnd* m_pParentWnd;
    bool m_bTemplateAtOrigin = false;
    bool m_bExchanging = false;
    std::vector<CWnd*> m_attachedControls;
    CDialog* m_pNextOpen = nullptr;  // chain of dialogs whose windows exist
};

// Attaches `control` to the dialog's control `id` on the first exchange; later ones do nothing.
void DDX_Control(CDataExchange* pDX, int id, CWnd& control);
// Exchanges `value` with the text of control `id`. A push writes the control only when its
// text differs, so an unchanged edit keeps its caret and selection and sends no EN_CHANGE.
void DDX_Text(CDataExchange* pDX, int id, std::string& value);
