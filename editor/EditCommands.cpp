// The edits of the editor's window: each one is a step of the entry table, shown at once and
// written only by Save, so that it can be undone and redone.

#include "editor/MainWindow.h"

#include "editor/FileChoosers.h"
#include "editor/Questions.h"
#include "engine/EntryNameRules.h"
#include "engine/GameName.h"
#include "engine/SourceCollector.h"
#include "framework/FolderBrowser.h"
#include "platform/FileSystem.h"

#include <algorithm>

namespace {

// Keeps what the source collector refuses, to be shown in one message.
class CCollectorReport : public IOperationCallback
{
public:
    void OnMessage(MessageKind kind, const std::string& text) override
    {
        (kind == MessageKind::Error ? errors : notes).push_back(text);
    }
    std::vector<std::string> errors, notes;
};

std::string Lines(const std::vector<std::string>& lines, size_t most = 12)
{
    std::string text;
    for (size_t i = 0; i < lines.size() && i < most; ++i)
        text += lines[i] + "\n";
    if (lines.size() > most)
        text += "... and " + std::to_string(lines.size() - most) + " more\n";
    return text;
}

}  // namespace

void CMainWindow::AddSources(const std::vector<std::string>& sources, const std::string& folder)
{
    platform::PathInfo target;
    std::string error;
    if (!m_path.empty())
        platform::QueryPath(m_path, target, error);
    CCollectorReport report;
    CSourceCollector collector(target, report);
    for (const std::string& source : sources)
        collector.AddOperand(source, folder, std::string());
    if (!collector.Finish()) {
        // As the command line does: one refused name and nothing is added.
        EditorMessage(m_hWnd, "Nothing was added:\n\n" + Lines(report.errors), MB_OK | MB_ICONEXCLAMATION);
        return;
    }

    CEntryTable::Step step(m_table);
    size_t added = 0, replaced = 0, skipped = 0;
    bool replaceAll = false, skipAll = false;
    std::vector<size_t> touched;
    for (const SourceFile& file : collector.Files()) {
        const int64_t existing = m_table.Find(file.name);
        if (existing < 0) {
            EditorEntry entry;
            entry.name = file.name;
            entry.size = entry.storedSize = file.size;
            entry.sourcePath = file.path;
            touched.push_back(step.Append(entry));
            ++added;
            continue;
        }
        bool replace = replaceAll;
        if (!replaceAll && !skipAll) {
            switch (AskAboutExistingName(m_hWnd, m_table.Slot(static_cast<size_t>(existing)).name)) {
            case ExistingNameAnswer::Replace: replace = true; break;
            case ExistingNameAnswer::ReplaceAll: replace = replaceAll = true; break;
            case ExistingNameAnswer::Skip: break;
            case ExistingNameAnswer::SkipAll: skipAll = true; break;
            case ExistingNameAnswer::Cancel:
                // Nothing of this add stays.
                step.Abandon();
                RefreshAll();
                return;
            }
        }
        if (!replace) {
            ++skipped;
            continue;
        }
        // The replacing file keeps the entry's place, name and packing.
        EditorEntry entry = m_table.Slot(static_cast<size_t>(existing));
        entry.sourcePath = file.path;
        entry.size = entry.storedSize = file.size;
        step.Set(static_cast<size_t>(existing), entry);
        touched.push_back(static_cast<size_t>(existing));
        ++replaced;
    }
    step.Commit(added + replaced == 1 ? "Add File" : "Add Files");
    RefreshAll();
    SelectSlots(touched);
    std::string summary = "Added " + std::to_string(added) + (added == 1 ? " entry" : " entries") + ", replaced " +
                          std::to_string(replaced);
    if (skipped > 0)
        summary += ", skipped " + std::to_string(skipped);
    summary += ". The changes are written when you save.";
    if (!report.notes.empty())
        summary += "\n\n" + Lines(report.notes);
    EditorMessage(m_hWnd, summary, MB_OK | MB_ICONINFORMATION);
}

void CMainWindow::OnAddFiles()
{
    std::vector<std::string> paths;
    if (!ChooseFiles(m_hWnd, "Add Files", true, paths))
        return;
    std::string folder = m_folder;
    if (AskForFolderToAddInto(m_hWnd, paths.size(), folder))
        AddSources(paths, folder);
}

void CMainWindow::OnAddFolder()
{
    CFolderBrowser browser;
    if (browser.Browse("Choose a folder to add: its files go below the folder chosen in the tree",
                       BIF_RETURNONLYFSDIRS))
        AddSources({browser.GetPath()}, m_folder);
}

void CMainWindow::OnReplace()
{
    const std::vector<size_t> selected = SelectedSlots();
    if (selected.size() != 1)
        return;
    std::vector<std::string> paths;
    if (!ChooseFiles(m_hWnd, "Replace with File", false, paths) || paths.empty())
        return;
    platform::PathInfo info;
    std::string error;
    if (!platform::QueryPath(paths[0], info, error) || info.kind != platform::PathKind::File) {
        EditorMessage(m_hWnd, paths[0] + ": " + (error.empty() ? "not a file" : error), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    EditorEntry entry = m_table.Slot(selected[0]);
    entry.sourcePath = paths[0];
    entry.size = entry.storedSize = info.size;
    CEntryTable::Step step(m_table);
    step.Set(selected[0], entry);
    step.Commit("Replace");
    RefreshAll();
    SelectSlots(selected);
}

void CMainWindow::OnDelete()
{
    std::vector<size_t> doomed = SelectedSlots();
    if (::GetFocus() == m_tree && !m_folder.empty()) {
        // The folder chosen in the tree, with everything below it.
        doomed.clear();
        for (size_t i = 0; i < m_table.SlotCount(); ++i)
            if (m_table.Slot(i).live && IsInFolder(m_table.Slot(i).name, m_folder))
                doomed.push_back(i);
        m_newFolders.erase(m_folder);
        for (auto made = m_newFolders.begin(); made != m_newFolders.end();)
            made = IsInFolder(*made, m_folder) ? m_newFolders.erase(made) : std::next(made);
    }
    if (doomed.empty()) {
        RefreshAll();
        return;
    }
    int first = ListView_GetNextItem(m_list, -1, LVNI_SELECTED);
    CEntryTable::Step step(m_table);
    for (const size_t slot : doomed) {
        EditorEntry entry = m_table.Slot(slot);
        entry.live = false;
        step.Set(slot, entry);
    }
    step.Commit(doomed.size() == 1 ? "Delete Entry" : "Delete Entries");
    RefreshAll();
    // The row after the deleted ones takes the focus, as in Explorer.
    first = std::min(first, static_cast<int>(m_view.Count()) - 1);
    if (first >= 0) {
        ListView_SetItemState(m_list, first, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        ListView_EnsureVisible(m_list, first, FALSE);
    }
}

void CMainWindow::OnRename()
{
    const int row = ListView_GetNextItem(m_list, -1, LVNI_FOCUSED | LVNI_SELECTED);
    const int chosen = row >= 0 ? row : ListView_GetNextItem(m_list, -1, LVNI_SELECTED);
    if (chosen < 0)
        return;
    ::SetFocus(m_list);
    ListView_EditLabel(m_list, chosen);
}

bool CMainWindow::RenameEntry(size_t slot, const std::string& name)
{
    const EditorEntry& current = m_table.Slot(slot);
    if (name == current.name)
        return false;
    const std::string refusal = EntryNameRefusal(name.c_str());
    if (!refusal.empty()) {
        EditorMessage(m_hWnd, "\"" + name + "\" cannot be stored: " + refusal + ".", MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    const int64_t existing = m_table.Find(name);
    if (existing >= 0 && static_cast<size_t>(existing) != slot) {
        EditorMessage(m_hWnd, "\"" + name + "\" is already in the archive.", MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    EditorEntry entry = current;
    entry.name = name;
    CEntryTable::Step step(m_table);
    step.Set(slot, entry);
    step.Commit("Rename");
    RefreshAll();
    SelectSlots({slot});
    return true;
}

void CMainWindow::OnNewFolder()
{
    const std::string base = m_folder.empty() ? std::string() : m_folder + "\\";
    std::string name = base + "New Folder";
    // A folder spelled in other letter case is the same folder to the tree and the game.
    const auto taken = [this](const std::string& folder) {
        return std::any_of(m_treeItems.begin(), m_treeItems.end(), [&](const auto& item) {
            return SameGameName(item.first.c_str(), folder.c_str());
        });
    };
    for (int n = 2; taken(name); ++n)
        name = base + "New Folder (" + std::to_string(n) + ")";
    m_newFolders.insert(name);
    m_folder = name;
    RefreshAll();
    ::SetFocus(m_tree);
    TreeView_EditLabel(m_tree, m_treeItems[m_folder]);
}

void CMainWindow::OnCompress()
{
    const std::vector<size_t> selected = SelectedSlots();
    if (selected.empty())
        return;
    const bool all = std::all_of(selected.begin(), selected.end(),
                                 [&](size_t slot) { return m_table.Slot(slot).compressed; });
    CEntryTable::Step step(m_table);
    for (const size_t slot : selected) {
        EditorEntry entry = m_table.Slot(slot);
        entry.compressed = !all;
        // Back to its packing on disk: back to its bytes on disk.
        if (entry.origin >= 0 && entry.sourcePath.empty())
            entry.storedSize = entry.compressed == m_table.Original(entry.origin).compressed
                                   ? m_table.Original(entry.origin).storedSize
                                   : entry.storedSize;
        step.Set(slot, entry);
    }
    step.Commit(all ? "Store Plain" : "Store Compressed");
    RefreshAll();
    SelectSlots(selected);
}

void CMainWindow::OnUndo()
{
    m_table.Undo();
    RefreshAll();
}

void CMainWindow::OnRedo()
{
    m_table.Redo();
    RefreshAll();
}

void CMainWindow::OnSelectAll()
{
    if (::GetFocus() == m_filter) {
        ::SendMessageA(m_filter, EM_SETSEL, 0, -1);
        return;
    }
    ListView_SetItemState(m_list, -1, LVIS_SELECTED, LVIS_SELECTED);
    ::SetFocus(m_list);
}
