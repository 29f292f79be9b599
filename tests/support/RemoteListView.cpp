/*
 * Reads and changes a list view in another process by sending it list-view and header messages. A
 * message that carries a structure or string needs an address valid in the list's process, so
 * those methods fill a local copy, write it into a RemoteMemory block and pass that block's
 * address. Results come back as the message's return value or are read out of the block. Count,
 * State and NextItem need no block, and Rows, SelectedRows, FocusedRow and Select are built on the
 * other methods.
 */
#include "RemoteListView.h"

#include "DesktopProcess.h"

#include <commctrl.h>

namespace desktop {

namespace {

// Names in an archive have no length limit; this covers every name a test writes.
constexpr size_t kTextCapacity = 32768;

}  // namespace

int RemoteListView::Count() const
{
    return static_cast<int>(Send(m_list, LVM_GETITEMCOUNT, 0, 0));
}

std::string RemoteListView::Text(int row, int column) const
{
    // One block holds both parts: the LVITEMA at offset 0 and the text buffer right behind it, at
    // offset sizeof item.
    RemoteMemory memory(m_process, sizeof(LVITEMA) + kTextCapacity);
    LVITEMA item{};
    item.iSubItem = column;
    item.pszText = static_cast<char*>(memory.At(sizeof item));
    item.cchTextMax = static_cast<int>(kTextCapacity);
    memory.Write(0, &item, sizeof item);
    // The list returns the number of characters it copied, without the terminator, so an empty
    // cell gives 0 and nothing is read back.
    const LRESULT length = Send(m_list, LVM_GETITEMTEXTA, static_cast<WPARAM>(row), memory.AsParam());
    std::string text(static_cast<size_t>(length), '\0');
    if (length > 0)
        memory.Read(sizeof item, &text[0], text.size());
    return text;
}

std::vector<ListRow> RemoteListView::Rows() const
{
    std::vector<ListRow> rows;
    const int count = Count();
    for (int row = 0; row < count; ++row)
        rows.push_back(ListRow{Text(row, 0), Text(row, 1)});
    return rows;
}

UINT RemoteListView::State(int row, UINT mask) const
{
    return static_cast<UINT>(Send(m_list, LVM_GETITEMSTATE, static_cast<WPARAM>(row), mask));
}

std::vector<int> RemoteListView::SelectedRows() const
{
    std::vector<int> rows;
    // The search starts after the given row, so -1 includes row 0. With rows 1 and 3 selected it
    // goes -1, 1, 3, -1 and yields {1, 3}.
    for (int row = NextItem(-1, LVNI_SELECTED); row >= 0; row = NextItem(row, LVNI_SELECTED))
        rows.push_back(row);
    return rows;
}

int RemoteListView::FocusedRow() const
{
    return NextItem(-1, LVNI_FOCUSED);
}

int RemoteListView::NextItem(int start, UINT flags) const
{
    return static_cast<int>(Send(m_list, LVM_GETNEXTITEM, static_cast<WPARAM>(start), MAKELPARAM(flags, 0)));
}

void RemoteListView::SetState(int row, UINT state, UINT mask) const
{
    RemoteMemory memory(m_process, sizeof(LVITEMA));
    LVITEMA item{};
    item.stateMask = mask;
    item.state = state;
    memory.Write(0, &item, sizeof item);
    if (!Send(m_list, LVM_SETITEMSTATE, static_cast<WPARAM>(row), memory.AsParam()))
        throw DesktopDriverError("the list refused to change the state of row " + std::to_string(row));
}

void RemoteListView::Select(int row, bool selected) const
{
    // The mask limits the change to the selected bit, so the row's focus stays as it was.
    SetState(row, selected ? LVIS_SELECTED : 0, LVIS_SELECTED);
}

std::vector<ListColumn> RemoteListView::Columns() const
{
    HWND header = reinterpret_cast<HWND>(Send(m_list, LVM_GETHEADER, 0, 0));
    if (!header)
        throw DesktopDriverError("the list has no header control");
    std::vector<ListColumn> columns;
    const int count = static_cast<int>(Send(header, HDM_GETITEMCOUNT, 0, 0));
    // The block is allocated once and refilled for every column.
    RemoteMemory memory(m_process, sizeof(HDITEMA) + kTextCapacity);
    for (int i = 0; i < count; ++i) {
        HDITEMA item{};
        item.mask = HDI_TEXT | HDI_FORMAT | HDI_WIDTH;
        item.pszText = static_cast<char*>(memory.At(sizeof item));
        item.cchTextMax = static_cast<int>(kTextCapacity);
        memory.Write(0, &item, sizeof item);
        // Empties the buffer, so that the previous column's title cannot be read again if the
        // header writes no text.
        const char nothing = '\0';
        memory.Write(sizeof item, &nothing, 1);
        if (!Send(header, HDM_GETITEMA, static_cast<WPARAM>(i), memory.AsParam()))
            throw DesktopDriverError("the header refused to describe column " + std::to_string(i));
        memory.Read(0, &item, sizeof item);
        std::string text(256, '\0');
        memory.Read(sizeof item, &text[0], text.size());
        // The title ends at its terminator, which has to lie within the 256 bytes read.
        text.resize(text.find('\0'));
        // The mask drops format flags such as HDF_STRING and leaves the alignment.
        columns.push_back(ListColumn{text, item.fmt & HDF_JUSTIFYMASK, item.cxy});
    }
    return columns;
}

int RemoteListView::StringWidth(const std::string& text) const
{
    RemoteMemory memory(m_process, text.size() + 1);
    memory.Write(0, text.c_str(), text.size() + 1);
    return static_cast<int>(Send(m_list, LVM_GETSTRINGWIDTHA, 0, memory.AsParam()));
}

}  // namespace desktop
