// The window's commands that take entries' contents out of the archive: Search in Contents,
// Open and Open With (an entry in its own program, its changes offered back as a pending
// replace), and dragging entries out as files.

#include "editor/MainWindow.h"

#include "editor/EntryDragSource.h"
#include "editor/FileChoosers.h"
#include "editor/ProgramNames.h"
#include "editor/Questions.h"

#include <windowsx.h>

namespace {

std::string FileOfPath(const std::string& path)
{
    return path.substr(path.find_last_of("\\/") + 1);
}

}  // namespace

void CMainWindow::OnSearch()
{
    if (!m_search) {
        m_search = std::make_unique<CSearchDialog>(
            m_hWnd,
            [this](bool shownOnly) -> std::shared_ptr<CTableSearchList> {
                if (m_work && !m_bQuietWork)
                    return nullptr;  // busy: a save may be replacing the archive's file
                std::vector<size_t> slots;
                if (shownOnly) {
                    for (size_t row = 0; row < m_view.Count(); ++row)
                        slots.push_back(m_view.SlotAt(row));
                } else {
                    for (size_t slot = 0; slot < m_table.SlotCount(); ++slot)
                        if (m_table.Slot(slot).live)
                            slots.push_back(slot);
                }
                return std::make_shared<CTableSearchList>(m_table, slots, m_path);
            },
            [this](const FoundLine& found) { ShowFoundLine(found); });
        if (!m_search->Created()) {
            m_search.reset();
            return;
        }
    }
    m_search->Show();
}

void CMainWindow::ShowFoundLine(const FoundLine& found)
{
    // The slot still holds the entry found, unless the archive was read again since.
    size_t slot = found.slot;
    if (slot >= m_table.SlotCount() || !m_table.Slot(slot).live || m_table.Slot(slot).name != found.entry) {
        const int64_t named = m_table.Find(found.entry);
        if (named < 0) {
            EditorMessage(m_hWnd, "\"" + found.entry + "\" is no longer in the archive.", MB_OK | MB_ICONINFORMATION);
            return;
        }
        slot = static_cast<size_t>(named);
    }
    if (m_view.RowOf(slot) < 0) {
        // Hidden by the folder or the filter: the whole archive is shown again.
        ::SetWindowTextA(m_filter, "");
        m_folder.clear();
        RefreshAll();
    }
    SelectSlots({slot});
    UpdateStatus();
    PreviewAtLine(found.line);
}

void CMainWindow::OnOpenEntry(bool chooseProgram)
{
    if (m_bQuietWork)
        OnWorkDone();
    if (m_work)
        return;
    const int focused = ListView_GetNextItem(m_list, -1, LVNI_FOCUSED | LVNI_SELECTED);
    const int row = focused >= 0 ? focused : ListView_GetNextItem(m_list, -1, LVNI_SELECTED);
    if (row < 0 || static_cast<size_t>(row) >= m_view.Count())
        return;
    const size_t slot = m_view.SlotAt(static_cast<size_t>(row));
    const EditorEntry entry = m_table.Slot(slot);  // a copy: a take-back may come during the dialogs below

    // Opened, a program runs: asked first, No the default; nothing is written before Yes.
    // Open With hands the file to the program chosen, which runs nothing of it.
    const std::string programKind = chooseProgram ? std::string() : ProgramExtensionOf(entry.name);
    if (!programKind.empty()) {
        const int answer = EditorMessage(
            m_hWnd,
            "\"" + entry.name + "\" is a program (" + programKind +
                "): opening it would run it on this computer, with your rights.\n\nRun it? Choose No to look "
                "at its bytes in the preview pane instead.",
            MB_YESNOCANCEL | MB_ICONWARNING | MB_DEFBUTTON2);
        if (answer == IDNO)
            PreviewAtLine(0);  // the pane shown, with the selected entry
        if (answer != IDYES)
            return;
    }

    // Opened before, and the file still shows the entry: the same file again.
    std::string path;
    const COpenedEntries::Opened* opened = m_opened.Find(slot);
    if (opened != nullptr && opened->source == entry.sourcePath && !opened->refused &&
        ::GetFileAttributesA(opened->path.c_str()) != INVALID_FILE_ATTRIBUTES) {
        path = opened->path;
    } else {
        CTableSearchList list(m_table, {slot}, m_path);
        std::string reason;
        if (!list.Open(reason) || !m_scratch.WriteEntry(list, 0, path, reason)) {
            EditorMessage(m_hWnd, "\"" + entry.name + "\" cannot be opened: " + reason + ".", MB_OK | MB_ICONEXCLAMATION);
            return;
        }
        m_opened.Watch(slot, entry.name, path, entry.sourcePath);
        ::SetTimer(m_hWnd, kOpenedFilesTimer, 500, nullptr);
    }
    std::string reason, program;
    switch (OpenInItsProgram(m_hWnd, path, chooseProgram, reason)) {
    case OpenOutcome::Opened: return;
    case OpenOutcome::NoProgram:
        // No program for it, or no window of the system's to choose one in (Wine has none).
        if (!ChooseProgram(m_hWnd, FileOfPath(path), program) || OpenWithProgram(m_hWnd, program, path, reason))
            return;
        break;
    case OpenOutcome::Failed: break;
    }
    EditorMessage(m_hWnd, "\"" + entry.name + "\" was written to " + path + " but cannot be opened there: " + reason + ".",
                  MB_OK | MB_ICONEXCLAMATION);
}

void CMainWindow::OnOpenedFilesTimer()
{
    // One question at a time, and none while a save or a read is changing the table.
    if (m_bAskingTakeBack || (m_work && !m_bQuietWork))
        return;
    m_bAskingTakeBack = true;
    for (const COpenedEntries::Opened& opened : m_opened.Changed())
        TakeBack(opened);
    m_bAskingTakeBack = false;
}

void CMainWindow::TakeBack(const COpenedEntries::Opened& opened)
{
    if (opened.slot >= m_table.SlotCount() || !m_table.Slot(opened.slot).live) {
        EditorMessage(m_hWnd,
                      "\"" + opened.name + "\" was changed in its program, but it is no longer in the archive, "
                                           "so the change cannot be taken back.\n\nThe file stays at " +
                          opened.path + " until the archive is closed.",
                      MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    const std::string name = m_table.Slot(opened.slot).name;
    if (EditorMessage(m_hWnd,
                      "\"" + name + "\" was changed in its program.\n\nTake the changed file back into the "
                                    "archive? It replaces the entry when you save, and can be undone.",
                      MB_YESNO | MB_ICONQUESTION) != IDYES) {
        m_opened.Refused(opened.slot);
        return;
    }
    if (m_bQuietWork)
        OnWorkDone();  // the entries as read from disk are complete before a step
    // A copy of its own: the program may go on changing the file, the pending change may not.
    std::string copy, reason;
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!m_scratch.CopyIn(opened.path, copy, reason) ||
        !::GetFileAttributesExA(copy.c_str(), GetFileExInfoStandard, &data)) {
        EditorMessage(m_hWnd, "\"" + name + "\" cannot be taken back: " + (reason.empty() ? "cannot read " + copy : reason) + ".",
                      MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    EditorEntry entry = m_table.Slot(opened.slot);
    entry.sourcePath = copy;
    entry.size = entry.storedSize = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    CEntryTable::Step step(m_table);
    step.Set(opened.slot, entry);
    step.Commit("Take Back " + FileOfPath(opened.path));
    m_opened.TookBack(opened.slot, copy);
    RefreshAll();
    SelectSlots({opened.slot});
}

void CMainWindow::OnBeginDrag()
{
    if (m_bQuietWork)
        OnWorkDone();
    const std::vector<size_t> selected = SelectedSlots();
    if (m_work || selected.empty())
        return;
    CTableSearchList list(m_table, selected, m_path);
    std::string reason;
    std::vector<std::string> paths, refused;
    if (!list.Open(reason)) {
        EditorMessage(m_hWnd, "The entries cannot be dragged out: " + reason + ".", MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    for (size_t i = 0; i < list.Count(); ++i) {
        std::string path;
        if (m_scratch.WriteEntry(list, i, path, reason))
            paths.push_back(path);
        else
            refused.push_back("\"" + std::string(list.Name(i)) + "\": " + reason);
    }
    if (!refused.empty()) {
        std::string text = "These entries are left out of the drag:\n";
        for (size_t i = 0; i < refused.size() && i < 12; ++i)
            text += "\n" + refused[i];
        EditorMessage(m_hWnd, text, MB_OK | MB_ICONEXCLAMATION);
    }
    if (!paths.empty())
        DragFilesOut(paths);
}

void CMainWindow::CloseOpenedEntries()
{
    ::KillTimer(m_hWnd, kOpenedFilesTimer);
    m_opened.Clear();
    m_scratch.RemoveFiles();
}
