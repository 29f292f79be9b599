// The list limit: the least a program must do to show an archive's entries in a report list
// under this platform. Opens and maps the archive, walks its index, and fills a visible
// two-column list with one insertion and one text per row while redrawing is suspended.
// Prints one JSON line: rows, milliseconds, private bytes before and after.
#include "BareArchiveView.h"

#include <commctrl.h>

#include <cstdio>

namespace {

HWND CreateListWindow()
{
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_LISTVIEW_CLASSES};
    InitCommonControlsEx(&controls);
    WNDCLASSA frameClass{};
    frameClass.lpfnWndProc = DefWindowProcA;
    frameClass.hInstance = GetModuleHandleA(nullptr);
    frameClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    frameClass.lpszClassName = "ListFillLimit";
    RegisterClassA(&frameClass);
    HWND frame = CreateWindowExA(0, "ListFillLimit", "List fill limit", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                 0, 0, 400, 300, nullptr, nullptr, frameClass.hInstance, nullptr);
    HWND list = CreateWindowExA(WS_EX_CLIENTEDGE, WC_LISTVIEWA, "",
                                WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SHOWSELALWAYS, 10, 10, 370,
                                240, frame, nullptr, frameClass.hInstance, nullptr);
    LVCOLUMNA column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
    column.fmt = LVCFMT_LEFT;
    column.cx = 250;
    column.pszText = const_cast<char*>("Name");
    SendMessageA(list, LVM_INSERTCOLUMNA, 0, reinterpret_cast<LPARAM>(&column));
    column.fmt = LVCFMT_RIGHT;
    column.cx = 100;
    column.pszText = const_cast<char*>("Size");
    SendMessageA(list, LVM_INSERTCOLUMNA, 1, reinterpret_cast<LPARAM>(&column));
    UpdateWindow(frame);
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&message);
    return list;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: ListFillLimit ARCHIVE\n");
        return 2;
    }
    HWND list = CreateListWindow();
    const unsigned long long privateBefore = limits::PrivateBytes();

    limits::Stopwatch clock;
    limits::BareArchiveView archive(argv[1]);
    if (!archive.IsValid()) {
        std::fprintf(stderr, "cannot map %s\n", argv[1]);
        return 1;
    }
    SendMessageA(list, WM_SETREDRAW, FALSE, 0);
    int row = 0;
    archive.ForEachEntry([&](uint32_t, uint32_t size, const char* name) {
        LVITEMA item{};
        item.mask = LVIF_TEXT;
        item.iItem = row;
        item.pszText = const_cast<char*>(name);
        SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
        char text[16];
        std::snprintf(text, sizeof text, "%d", static_cast<int>(size));
        item.iSubItem = 1;
        item.pszText = text;
        SendMessageA(list, LVM_SETITEMTEXTA, row, reinterpret_cast<LPARAM>(&item));
        ++row;
    });
    SendMessageA(list, WM_SETREDRAW, TRUE, 0);
    const double ms = clock.Milliseconds();

    const unsigned long long privateAfter = limits::PrivateBytes();
    const LRESULT rows = SendMessageA(list, LVM_GETITEMCOUNT, 0, 0);
    std::printf("{\"rows\": %ld, \"ms\": %.3f, \"private_before\": %llu, \"private_after\": %llu}\n",
                static_cast<long>(rows), ms, privateBefore, privateAfter);
    return rows == row ? 0 : 1;
}
