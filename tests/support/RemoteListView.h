// A report-style list view of another process, read and selected through list-view and header
// messages whose structures live in memory allocated inside that process.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

namespace desktop {

struct ListColumn {
    std::string text;
    int format;  // HDF_LEFT, HDF_RIGHT or HDF_CENTER
    int width;
};

struct ListRow {
    std::string name;  // column 0
    std::string size;  // column 1
    bool operator==(const ListRow& other) const
    {
        return name == other.name && size == other.size;
    }
};

class RemoteListView {
public:
    RemoteListView(HANDLE process, HWND list) : m_process(process), m_list(list) {}

    HWND Window() const { return m_list; }
    int Count() const;
    std::string Text(int row, int column) const;
    std::vector<ListRow> Rows() const;
    UINT State(int row, UINT mask) const;
    bool IsSelected(int row) const { return State(row, LVIS_SELECTED) != 0; }
    std::vector<int> SelectedRows() const;
    int FocusedRow() const;
    int NextItem(int start, UINT flags) const;
    // LVM_SETITEMSTATE; row -1 changes every row.
    void SetState(int row, UINT state, UINT mask) const;
    void Select(int row, bool selected = true) const;
    std::vector<ListColumn> Columns() const;
    // LVM_GETSTRINGWIDTH: how wide `text` is in the list's font.
    int StringWidth(const std::string& text) const;

private:
    HANDLE m_process;
    HWND m_list;
};

}  // namespace desktop
