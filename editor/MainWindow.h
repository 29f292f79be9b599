#pragma once

#include "editor/BackgroundWork.h"
#include "editor/EditorSettings.h"
#include "editor/EntryTable.h"
#include "editor/EntryView.h"
#include "editor/OpenedEntries.h"
#include "editor/PreviewPane.h"
#include "editor/ScratchFolder.h"
#include "editor/SearchDialog.h"
#include "framework/File.h"
#include "framework/Wnd.h"

#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

// Posted to the window when the pane is to follow the list's selection.
constexpr UINT WM_PREVIEW_SELECTION = WM_APP + 21;

// The editor's one window: the toolbar and the filter box above, the folder tree beside the
// entry list and the preview pane, the status bar below. Its members are split by what they do: the window and its
// controls (MainWindow.cpp), the edits (EditCommands.cpp), the work with files on disk
// (FileCommands.cpp), the preview pane (PreviewCommands.cpp).
class CMainWindow : public CWnd
{
public:
    static constexpr const char* kClassName = "TarnquilEditorWindow";

    CMainWindow();
    ~CMainWindow() override;

    bool Create(int show);
    // The message loop's hook: accelerators and Tab between the panes. True when handled.
    bool PreTranslate(MSG& msg);
    // Opens the archive named on the command line.
    void OpenFromCommandLine(const std::string& path) { OpenPath(path); }
    // Shows the one selected entry in the preview pane with line `line` (from 1) of its text
    // at the top and marked: for a search result.
    void PreviewAtLine(uint64_t line);

private:
    template <class Window>
    friend LRESULT CALLBACK RoutedWindowProc(HWND, UINT, WPARAM, LPARAM);
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);

    // The window and its controls.
    void CreateControls();
    void CreateFonts();
    void Layout();
    int Scale(int pixels) const;
    LRESULT OnNotify(NMHDR* header);
    void OnCommand(UINT id);
    void OnClose();
    void OnDestroy();
    void OnDropFiles(HDROP drop);
    void OnContextMenu(HWND control, POINT at);
    void OnColumnClick(int column);
    void FillCell(NMLVDISPINFOA* info);
    bool CanRun(UINT id) const;
    void UpdateMenus();
    void UpdateToolbar();
    void UpdateTitle();
    void UpdateStatus();
    void UpdateNotice();
    void UpdateRecentMenu();
    void RememberLayout();

    // What is shown: the folder tree and the rows of the list.
    void RefreshAll();
    void RebuildTree();
    void RebuildRows();
    std::vector<size_t> SelectedSlots() const;
    void SelectSlots(const std::vector<size_t>& slots);
    std::string FolderOfTreeItem(HTREEITEM item) const;
    std::string DropFolderAt(POINT clientPoint) const;

    // The edits, all waiting for Save.
    void AddSources(const std::vector<std::string>& sources, const std::string& folder);
    void OnAddFiles();
    void OnAddFolder();
    void OnReplace();
    void OnDelete();
    void OnRename();
    bool RenameEntry(size_t slot, const std::string& name);
    void OnNewFolder();
    void OnCompress();
    void OnUndo();
    void OnRedo();
    void OnSelectAll();

    // Files on disk, and the work that runs off the window's thread.
    // Runs `next` once the changes may go: at once when there are none or the user says
    // Don't Save, after a successful save when they say Save, never on Cancel.
    void ThenDiscard(std::function<void()> next);
    void OnNew();
    void OnOpen();
    void OpenPath(const std::string& path);
    void OnReload();
    void OnSave(bool chooseTarget);
    void StartSave(const std::string& target, ArchiveFormat format);
    void OnExtract(UINT command);
    using Finisher = std::function<void(OperationStatus, CWindowCallback&)>;
    // `quiet`: no progress window, and any other work or closing the window stops it first.
    void StartWork(const std::string& what, CBackgroundWork::Job job, Finisher finish, bool quiet = false);
    void StopQuietWork();
    void FindPackedEntriesLater();
    void OnWorkProgress();
    void OnWorkDone();
    void ShowProgressWindow();
    void LoadEntries(const std::string& path, const std::function<void(CEntryTable&)>& load,
                     const std::vector<uint32_t>* carried = nullptr);
    void ReportProblems(const std::string& headline, CWindowCallback& callback, UINT icon);
    bool ChangedOnDisk() const;
    void HoldArchive();

    // Entries' contents taken out of the archive (EntryCommands.cpp): searched, opened in
    // their own programs and taken back, dragged out.
    void OnSearch();
    void ShowFoundLine(const FoundLine& found);
    void OnOpenEntry(bool chooseProgram);
    void OnOpenedFilesTimer();
    void TakeBack(const COpenedEntries::Opened& opened);
    void OnBeginDrag();
    void CloseOpenedEntries();
    static constexpr UINT_PTR kOpenedFilesTimer = 2;  // a look at the opened files, twice a second
    // The preview pane (PreviewCommands.cpp).
    void CreatePreviewPane();
    int PreviewWidth(int available) const;
    void OnTogglePreview();
    // The selection has changed: the pane follows once the list's notifications are over.
    void UpdatePreviewLater();
    void UpdatePreview(uint64_t line = 0);
    bool PreviewRequestFor(size_t slot, PreviewRequest& request) const;

    HWND m_toolbar = nullptr, m_filterLabel = nullptr, m_filter = nullptr;
    HWND m_tree = nullptr, m_list = nullptr, m_status = nullptr;
    HWND m_notice = nullptr;
    HWND m_emptyHint = nullptr;  // what to do first, while no archive is open
    HWND m_progress = nullptr;
    HACCEL m_accelerators = nullptr;
    HFONT m_font = nullptr;  // owned, made for the window's DPI
    UINT m_dpi = 96;

    CEditorSettings m_settings;
    CEntryTable m_table;
    CEntryView m_view;
    std::string m_path;      // the archive on disk; empty for a new one
    bool m_bOpen = false;    // an archive (or a new one) is in the window
    std::string m_folder;    // the tree's selection; empty: the whole archive
    std::set<std::string> m_newFolders;  // made with New Folder, holding nothing yet
    std::map<std::string, HTREEITEM> m_treeItems;
    std::string m_treeRoot;  // the root item's text
    bool m_bFillingTree = false;
    FILETIME m_diskTime{};   // the archive's last write when it was read
    uint64_t m_nDiskSize = 0;
    // The archive open for reading while it is in the window, others let read it but not write,
    // rename or delete it; let go only while the editor's own Save replaces it.
    CFile m_archiveHold;
    std::string m_cell;      // the text handed to the list for one cell

    std::unique_ptr<CBackgroundWork> m_work;
    Finisher m_finish;
    std::string m_workText;
    bool m_bQuietWork = false;
    std::function<void()> m_afterSave;  // what waits for the save in progress
    bool m_bSaving = false;              // the work in progress is a save

    std::unique_ptr<CSearchDialog> m_search;
    CScratchFolder m_scratch;    // entries written out: opened in their programs, dragged
    COpenedEntries m_opened;
    bool m_bAskingTakeBack = false;
    CPreviewPane m_preview;
    bool m_bPreviewPosted = false;
};
