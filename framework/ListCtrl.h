#pragma once

#include "framework/Wnd.h"

#include <commctrl.h>

// A list view ("SysListView32"), through its A messages.
class CListCtrl : public CWnd {
public:
    // A column with format, width and heading; no sub-item number.
    int InsertColumn(int column, const char* heading, int format, int width);
    // A row with text only (LVIF_TEXT, sub-item 0); returns the list's index for it.
    int InsertItem(int item, const char* text);
    BOOL SetItemText(int item, int subItem, const char* text);
    BOOL SetItemState(int item, UINT state, UINT stateMask);
    int GetNextItem(int start, UINT flags) const;
    BOOL DeleteAllItems();
    // Suspends (FALSE) or resumes (TRUE) repainting; resuming repaints the whole list.
    void SetRedraw(BOOL redraw);
};
