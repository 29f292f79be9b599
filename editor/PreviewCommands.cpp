// The editor's preview pane: it follows the list's selection, shows and hides, and keeps its
// width.

#include "editor/MainWindow.h"

#include "editor/Resource.h"

#include <algorithm>

void CMainWindow::CreatePreviewPane()
{
    m_preview.Create(m_hWnd, IDC_PREVIEW, m_font, m_dpi, [this](int width) {
        // PreviewWidth reads a stored width of 0 or less as "none chosen" and falls back to
        // Scale(340). The floor of 1 keeps a drag past the pane's right edge as a choice, which
        // then shows as the narrowest pane instead of jumping to the default.
        m_settings.previewWidth = std::max(width, 1);
        Layout();
    });
    ::ShowWindow(m_preview.Handle(), m_settings.previewShown ? SW_SHOWNA : SW_HIDE);
}

// The pane's width in a window whose list and pane share `available` pixels: the user's, kept
// between a narrow pane and one that leaves the list room.
int CMainWindow::PreviewWidth(int available) const
{
    if (!m_settings.previewShown || m_preview.Handle() == nullptr)
        return 0;
    const int wanted = m_settings.previewWidth > 0 ? m_settings.previewWidth : Scale(340);
    // The list's room wins over the pane's minimum, because that limit is applied last. Where
    // Scale changes nothing, a wanted width of 340 in 400 pixels becomes min(340, 240) = 240; in
    // 250 pixels it becomes 90, under the minimum of 120; below 160 pixels the pane gets 0.
    return std::max(0, std::min(std::max(wanted, Scale(120)), available - Scale(160)));
}

void CMainWindow::OnTogglePreview()
{
    // The flag changes first because PreviewWidth and UpdatePreview both test it: UpdatePreview
    // would return at once while it still said hidden.
    m_settings.previewShown = !m_settings.previewShown;
    // A hidden window can't usefully hold the keyboard focus, so the list takes it before the pane
    // goes.
    const HWND focus = ::GetFocus();
    if (!m_settings.previewShown && focus != nullptr && ::IsChild(m_preview.Handle(), focus))
        ::SetFocus(m_list);
    ::ShowWindow(m_preview.Handle(), m_settings.previewShown ? SW_SHOWNA : SW_HIDE);
    Layout();
    if (m_settings.previewShown)
        UpdatePreview();
    else
        m_preview.ShowNote("");  // what was coming or playing ends
    m_settings.Save();
}

void CMainWindow::UpdatePreviewLater()
{
    if (m_bPreviewPosted || !m_settings.previewShown || m_preview.Handle() == nullptr)
        return;
    // While the flag is set, further calls return at once, so a run of selection changes costs one
    // message. A failed post leaves it false, and the next call tries again.
    m_bPreviewPosted = ::PostMessageA(m_hWnd, WM_PREVIEW_SELECTION, 0, 0) != FALSE;
}

bool CMainWindow::PreviewRequestFor(size_t slot, PreviewRequest& request) const
{
    const EditorEntry& entry = m_table.Slot(slot);
    request = PreviewRequest{};
    request.name = entry.name;
    if (!entry.sourcePath.empty()) {
        request.path = entry.sourcePath;  // added or replaced: the file, until Save
        return true;
    }
    // Neither a source file nor a place in an archive on disk: there are no bytes to point at. The
    // request has been reset and holds just the name.
    if (entry.origin < 0 || m_path.empty())
        return false;
    request.path = m_path;
    request.fromArchive = true;
    request.offset = entry.offset;
    request.size = entry.storedSize;
    request.diskTime = m_diskTime;
    request.diskSize = m_nDiskSize;
    return true;
}

void CMainWindow::UpdatePreview(uint64_t line)
{
    if (!m_settings.previewShown || m_preview.Handle() == nullptr)
        return;
    const int selected = ListView_GetSelectedCount(m_list);
    if (!m_bOpen) {
        m_preview.ShowNote("No archive is open.");
        return;
    }
    if (selected > 1) {
        m_preview.ShowNote(PreviewNumber(static_cast<uint64_t>(selected)) + " entries selected");
        return;
    }
    // The slots are looked up for a single selected row alone. The size test below then covers
    // both no selection and a lookup that did not give exactly one slot.
    const std::vector<size_t> slots = selected == 1 ? SelectedSlots() : std::vector<size_t>();
    if (slots.size() != 1) {
        const std::string where = m_folder.empty() ? std::string("The whole archive") : "Folder " + m_folder;
        m_preview.ShowNote(where + ": " + PreviewNumber(m_view.Count()) +
                           (m_view.Count() == 1 ? " entry" : " entries") + " shown. Select one to preview it.");
        return;
    }
    PreviewRequest request;
    if (!PreviewRequestFor(slots[0], request)) {
        m_preview.ShowNote("This entry has no bytes to preview yet.");
        return;
    }
    m_preview.Preview(request, line);
}

void CMainWindow::PreviewAtLine(uint64_t line)
{
    // Showing the pane already requests the selected entry without a line. The call below asks
    // again with the line, which CPreviewPane::Preview adds to the request it has when the bytes
    // are the same.
    if (!m_settings.previewShown)
        OnTogglePreview();
    UpdatePreview(line);
}
