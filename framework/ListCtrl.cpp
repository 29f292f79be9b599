/*
 * Wraps a list view's messages as typed calls: arguments travel in an LVCOLUMNA or LVITEMA on the
 * stack or straight in the message, and the control's answer is returned.
 */
#include "framework/ListCtrl.h"

int CListCtrl::InsertColumn(int column, const char* heading, int format, int width)
{
    LVCOLUMNA lvc = {};
    lvc.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT;
    lvc.fmt = format;
    lvc.cx = width;
    lvc.pszText = const_cast<char*>(heading);
    return static_cast<int>(Send(LVM_INSERTCOLUMNA, static_cast<WPARAM>(column),
                                 reinterpret_cast<LPARAM>(&lvc)));
}

int CListCtrl::InsertItem(int item, const char* text)
{
    LVITEMA lvi = {};
    lvi.mask = LVIF_TEXT;
    lvi.iItem = item;
    lvi.iSubItem = 0;
    lvi.pszText = const_cast<char*>(text);
    return static_cast<int>(Send(LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&lvi)));
}

BOOL CListCtrl::SetItemText(int item, int subItem, const char* text)
{
    // The row goes in wParam, so iItem stays 0; sub-item 0 is the row's own label.
    LVITEMA lvi = {};
    lvi.iSubItem = subItem;
    lvi.pszText = const_cast<char*>(text);
    return static_cast<BOOL>(Send(LVM_SETITEMTEXTA, static_cast<WPARAM>(item),
                                  reinterpret_cast<LPARAM>(&lvi)));
}

BOOL CListCtrl::SetItemState(int item, UINT state, UINT stateMask)
{
    // Only the bits set in stateMask change; item -1 applies the change to every row.
    LVITEMA lvi = {};
    lvi.state = state;
    lvi.stateMask = stateMask;
    return static_cast<BOOL>(Send(LVM_SETITEMSTATE, static_cast<WPARAM>(item),
                                  reinterpret_cast<LPARAM>(&lvi)));
}

// A start of -1 searches from the first row; a result of -1 means no match.
int CListCtrl::GetNextItem(int start, UINT flags) const
{
    return static_cast<int>(Send(LVM_GETNEXTITEM, static_cast<WPARAM>(start), MAKELPARAM(flags, 0)));
}

BOOL CListCtrl::DeleteAllItems()
{
    return static_cast<BOOL>(Send(LVM_DELETEALLITEMS));
}

void CListCtrl::SetRedraw(BOOL redraw)
{
    Send(WM_SETREDRAW, static_cast<WPARAM>(redraw));
    // The control drew nothing while redraw was off, so its whole client area is marked for
    // painting.
    if (redraw)
        ::InvalidateRect(m_hWnd, nullptr, TRUE);
}
