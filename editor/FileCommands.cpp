// The editor's work with files on disk: New, Open, Reload, Save, Save As and Extract. Reading,
// writing and extracting run off the window's thread, with a progress window and Cancel.

#include "editor/MainWindow.h"

#include "editor/FileChoosers.h"
#include "editor/Questions.h"
#include "editor/ReadEntries.h"
#include "editor/Resource.h"
#include "editor/SaveEntries.h"
#include "engine/ExtractEntries.h"
#include "engine/OpenedArchive.h"
#include "framework/FolderBrowser.h"
#include "platform/FileSystem.h"

#include <algorithm>

namespace {

bool DiskStamp(const std::string& path, FILETIME& time, uint64_t& size)
{
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data))
        return false;
    time = data.ftLastWriteTime;
    size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    return true;
}

// True when another program holds the file so that it cannot be replaced: it opened the file
// without letting others delete it (a game reading its archive does).
bool HeldByAnotherProgram(const std::string& path)
{
    HANDLE file = ::CreateFileA(path.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return ::GetLastError() == ERROR_SHARING_VIOLATION;
    ::CloseHandle(file);
    return false;
}

const char* StageText(OperationStage stage)
{
    switch (stage) {
    case OperationStage::Extracting: return "Extracting";
    case OperationStage::Packing: return "Compressing";
    case OperationStage::Writing: return "Writing";
    case OperationStage::Verifying: return "Verifying";
    case OperationStage::Searching: return "Searching";
    }
    return "Working";
}

INT_PTR CALLBACK ProgressProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    if (message == WM_INITDIALOG)
        return TRUE;
    if (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL) {
        // The main window hears Cancel and tells the work.
        ::SendMessageA(::GetWindow(dialog, GW_OWNER), WM_COMMAND, IDCANCEL, 0);
        return TRUE;
    }
    return FALSE;
}

// What a finished read hands to the window.
struct ReadResult
{
    std::vector<EditorEntry> entries;
    ArchiveFormat format = ArchiveFormat::Bigf;
    bool sorted = true;
    std::string reason;
};

}  // namespace

void CMainWindow::ThenDiscard(std::function<void()> next)
{
    if (m_table.Modified()) {
        switch (AskAboutUnsavedChanges(m_hWnd, m_path.empty() ? std::string("the new archive") : m_path,
                                       m_table.PendingChanges())) {
        case UnsavedAnswer::Cancel: return;
        case UnsavedAnswer::Save:
            m_afterSave = std::move(next);
            OnSave(m_path.empty());
            return;
        case UnsavedAnswer::DontSave: break;
        }
    }
    next();
}

void CMainWindow::OnNew()
{
    ThenDiscard([this] {
        m_table.Reset(ArchiveFormat::Bigf);
        m_path.clear();
        HoldArchive();
        m_bOpen = true;
        m_folder.clear();
        m_newFolders.clear();
        CloseOpenedEntries();
        if (m_search)
            m_search->Forget("A new archive was started: search again.");
        RefreshAll();
    });
}

void CMainWindow::OnOpen()
{
    ThenDiscard([this] {
        std::string path;
        if (ChooseArchiveToOpen(m_hWnd, path))
            OpenPath(path);
    });
}

void CMainWindow::OpenPath(const std::string& given)
{
    char full[MAX_PATH] = "";
    const std::string path = ::GetFullPathNameA(given.c_str(), sizeof(full), full, nullptr) > 0 ? full : given;
    auto result = std::make_shared<ReadResult>();
    StartWork("Reading " + path, [path, result](CWindowCallback&) {
        return ReadEditorEntries(path, result->entries, result->format, result->sorted, result->reason)
                   ? OperationStatus::Done
                   : OperationStatus::Failed;
    },
              [this, path, result](OperationStatus status, CWindowCallback&) {
                  if (status != OperationStatus::Done) {
                      EditorMessage(m_hWnd, "Cannot open " + path + ":\n\n" + result->reason,
                                    MB_OK | MB_ICONEXCLAMATION);
                      return;
                  }
                  LoadEntries(path, [&](CEntryTable& table) {
                      table.Load(std::move(result->entries), result->format, result->sorted);
                  });
                  m_settings.Remember(path);
                  m_settings.Save();
                  UpdateRecentMenu();
              });
}

// `load` puts the archive on disk into the table. `carried`: for each slot of the table before,
// the slot its entry has after (CEntryView::Carry), so the list keeps its order instead of
// sorting every row again.
void CMainWindow::LoadEntries(const std::string& path, const std::function<void(CEntryTable&)>& load,
                              const std::vector<uint32_t>* carried)
{
    // Entries open in their programs, and found lines, follow this archive read again (Save,
    // Reload); another archive closes them.
    const bool sameArchive = path == m_path;
    m_opened.FollowNames(m_table);
    const uint64_t orderedFor = m_table.Version();
    load(m_table);
    if (carried != nullptr)
        m_view.Carry(orderedFor, m_table, *carried);
    if (sameArchive) {
        m_opened.Remap(m_table);
    } else {
        CloseOpenedEntries();
        if (m_search)
            m_search->Forget("Another archive was opened: search again.");
    }
    m_path = path;
    HoldArchive();
    m_bOpen = true;
    m_newFolders.clear();
    if (!DiskStamp(path, m_diskTime, m_nDiskSize))
        m_nDiskSize = 0;
    ListView_SetItemState(m_list, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    RefreshAll();
    UpdatePreview();  // at once: a preview asked of the archive as it was must not be shown
    if (!m_table.PackingKnown())
        FindPackedEntriesLater();
}

// The list is up; which entries are compressed comes a moment later. Edits wait for it, since
// it changes the entries as read from disk.
void CMainWindow::FindPackedEntriesLater()
{
    if (m_table.OriginalCount() == 0)
        return;
    const std::string path = m_path;
    auto packed = std::make_shared<std::vector<PackedEntry>>();
    StartWork("Reading " + path, [path, packed](CWindowCallback& callback) {
        std::string reason;
        if (!FindPackedEntries(path, *packed, [&callback] { return callback.ShouldStop(); }, reason))
            return OperationStatus::Failed;
        return callback.Cancelled() ? OperationStatus::Cancelled : OperationStatus::Done;
    },
              [this, path, packed](OperationStatus status, CWindowCallback&) {
                  if (status != OperationStatus::Done || path != m_path)
                      return;
                  for (const PackedEntry& entry : *packed)
                      m_table.MarkPacked(entry.origin, entry.unpackedSize);
                  m_table.PackingFound();
                  if (!packed->empty())
                      RebuildRows();
              },
              true);
}

void CMainWindow::StopQuietWork()
{
    if (!m_work || !m_bQuietWork)
        return;
    m_work->Callback().Cancel();
    m_work->Finish();
    m_work.reset();
    m_finish = nullptr;
    m_bQuietWork = false;
}

void CMainWindow::OnReload()
{
    if (!m_path.empty())
        ThenDiscard([this] { OpenPath(m_path); });
}

bool CMainWindow::ChangedOnDisk() const
{
    FILETIME time{};
    uint64_t size = 0;
    if (!DiskStamp(m_path, time, size))
        return true;
    return size != m_nDiskSize || ::CompareFileTime(&time, &m_diskTime) != 0;
}

// As Windows editors hold their files: a program that would write the archive under the
// changes made here is told it is in use. Quietly none where another program already has it
// open for writing (the changes are then checked against the disk before Save).
void CMainWindow::HoldArchive()
{
    m_archiveHold.Abort();
    if (!m_path.empty())
        m_archiveHold.Open(m_path.c_str(), CFile::modeRead | CFile::shareDenyWrite | CFile::modeNoInherit);
}

void CMainWindow::OnSave(bool chooseTarget)
{
    if (!m_bOpen)
        return;
    // Nothing to write: the file stays as it is, its bytes and its time alike.
    if (!chooseTarget && !m_path.empty() && !m_table.Modified()) {
        m_afterSave = nullptr;
        return;
    }
    std::string target = m_path;
    ArchiveFormat format = m_table.Format();
    if (chooseTarget || target.empty()) {
        if (!ChooseSaveTarget(m_hWnd, target, format)) {
            m_afterSave = nullptr;
            return;
        }
    }
    // As the command line refuses it: the mark says the file is not to change, even where the
    // system would let a save replace it (and drop the mark with it).
    if (platform::IsReadOnlyFile(target)) {
        EditorMessage(m_hWnd,
                      target + " is read-only, so Save does not change it.\n\nSave As writes a copy "
                               "under another name: your changes are kept.",
                      MB_OK | MB_ICONEXCLAMATION);
        m_afterSave = nullptr;
        return;
    }
    if (!m_path.empty() && ChangedOnDisk()) {
        // The kept entries' bytes are no longer where the index read at opening said.
        const int answer = EditorMessage(
            m_hWnd,
            m_path + " was changed by another program after it was opened here, so the entries "
                     "you kept can no longer be copied from it.\n\nReload it from disk? Your "
                     "changes are lost. Choose No to keep them unsaved.",
            MB_YESNO | MB_ICONEXCLAMATION);
        m_afterSave = nullptr;
        if (answer == IDYES) {
            // Emptied first so the reload does not ask about the changes; the list with it, so
            // that nothing shows rows of a table that is gone.
            m_table.Load({}, m_table.Format(), true);
            RefreshAll();
            OpenPath(m_path);
        }
        return;
    }
    m_archiveHold.Abort();  // the save replaces the file: the editor's own hold would keep it out
    if (HeldByAnotherProgram(target)) {
        HoldArchive();
        EditorMessage(m_hWnd,
                      target + " is held open by another program (the game, perhaps), so it cannot "
                               "be replaced now.\n\nClose that program and save again: your changes "
                               "are kept.",
                      MB_OK | MB_ICONEXCLAMATION);
        m_afterSave = nullptr;
        return;
    }
    StartSave(target, format);
}

void CMainWindow::StartSave(const std::string& target, ArchiveFormat format)
{
    if (m_search)
        m_search->Stop();  // its mapping of the archive would keep the file from being replaced
    SaveRequest request{m_path, target, format};
    auto saved = std::make_shared<SavedArchive>();
    const CEntryTable* table = &m_table;
    StopQuietWork();
    if (m_work) {
        HoldArchive();
        return;  // the window waits for the work in progress
    }
    // No read of the preview may hold the archive open when the save replaces it.
    m_preview.HoldArchiveReads();
    CPreviewPane* preview = &m_preview;
    m_bSaving = true;
    // The window goes on with what the save wrote, as a read of the saved archive would give it.
    StartWork("Saving " + target, [request, table, saved, preview](CWindowCallback& callback) {
        preview->WaitForArchiveReads();
        return SaveEntries(*table, request, callback, saved.get());
    },
              [this, target, saved](OperationStatus status, CWindowCallback& callback) {
                  struct ReleasePreview
                  {
                      CPreviewPane& pane;
                      ~ReleasePreview() { pane.ReleaseArchiveReads(); }
                  } release{m_preview};
                  m_bSaving = false;
                  std::function<void()> next = std::move(m_afterSave);
                  m_afterSave = nullptr;
                  if (status != OperationStatus::Done)
                      HoldArchive();  // the archive as it was; a saved one is held as it is read
                  if (status == OperationStatus::Cancelled) {
                      EditorMessage(m_hWnd, "Save was cancelled: " + target +
                                                " is as it was, and your changes are still pending.",
                                    MB_OK | MB_ICONINFORMATION);
                      return;
                  }
                  if (status != OperationStatus::Done) {
                      ReportProblems("The archive was not saved; " + target +
                                         " is as it was, and your changes are still pending.",
                                     callback, MB_ICONEXCLAMATION);
                      return;
                  }
                  m_path = target;  // saved as another file, the archive goes on there
                  LoadEntries(target, [&](CEntryTable& table) {
                      table.TakeSaved(saved->entries, saved->format, saved->sorted, saved->packingKnown);
                  }, &saved->carried);
                  m_settings.Remember(target);
                  m_settings.Save();
                  UpdateRecentMenu();
                  if (next)
                      next();
              });
}

void CMainWindow::OnExtract(UINT command)
{
    if (m_path.empty())
        return;
    std::vector<size_t> slots;
    if (command == ID_EXTRACT_SELECTED) {
        slots = SelectedSlots();
    } else {
        for (size_t i = 0; i < m_table.SlotCount(); ++i)
            if (m_table.Slot(i).live &&
                (command == ID_EXTRACT_ALL || IsInFolder(m_table.Slot(i).name, m_folder)))
                slots.push_back(i);
    }
    // Extract writes what the archive on disk holds: entries changed here wait for Save.
    std::vector<int32_t> entries;
    size_t pending = 0;
    for (const size_t slot : slots) {
        if (m_table.ChangeOf(slot) == EntryChange::None)
            entries.push_back(m_table.Slot(slot).origin);
        else
            ++pending;
    }
    if (entries.empty()) {
        EditorMessage(m_hWnd, pending > 0 ? "The chosen entries have changes that are not saved yet: save first to extract them."
                                          : "There is nothing to extract.",
                      MB_OK | MB_ICONINFORMATION);
        return;
    }
    CFolderBrowser browser;
    if (!browser.Browse("Extract to this folder", BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE))
        return;
    ExtractOptions options;
    options.folder = browser.GetPath();
    options.decompress = m_settings.unpackOnExtract;
    const std::string path = m_path;
    StartWork("Extracting to " + options.folder, [path, entries, options](CWindowCallback& callback) {
        COpenedArchive archive;
        std::string reason;
        if (!OpenArchiveForReading(path, archive, reason)) {
            callback.OnMessage(MessageKind::Error, path + ": " + reason);
            return OperationStatus::Failed;
        }
        const ExtractResult result = ExtractEntries(path, archive, entries, options, callback);
        if (result.status == OperationStatus::Failed && !result.problem.empty())
            callback.OnMessage(MessageKind::Error, result.problem);
        return result.status;
    },
              [this, entries, pending, options](OperationStatus status, CWindowCallback& callback) {
                  const size_t problems = callback.Problems();
                  std::string headline;
                  if (status == OperationStatus::Cancelled)
                      headline = "Extract was cancelled; every file written is whole.";
                  else if (status == OperationStatus::Failed)
                      headline = "Nothing could be extracted to " + options.folder + ".";
                  else
                      headline = "Extracted " + std::to_string(entries.size() - std::min(problems, entries.size())) +
                                 " of " + std::to_string(entries.size()) + " entries to " + options.folder + ".";
                  if (pending > 0)
                      headline += "\n" + std::to_string(pending) + " entries with unsaved changes were left out.";
                  ReportProblems(headline, callback, problems > 0 ? MB_ICONEXCLAMATION : MB_ICONINFORMATION);
              });
}

void CMainWindow::ReportProblems(const std::string& headline, CWindowCallback& callback, UINT icon)
{
    const std::vector<std::string> reports = callback.Reports();
    std::string text = headline;
    if (!reports.empty())
        text += "\n";
    for (size_t i = 0; i < reports.size() && i < 12; ++i)
        text += "\n" + reports[i];
    if (reports.size() > 12)
        text += "\n... and " + std::to_string(reports.size() - 12) + " more";
    EditorMessage(m_hWnd, text, MB_OK | icon);
}

void CMainWindow::StartWork(const std::string& what, CBackgroundWork::Job job, Finisher finish, bool quiet)
{
    StopQuietWork();
    if (m_work)
        return;
    m_workText = what;
    m_finish = std::move(finish);
    m_bQuietWork = quiet;
    m_work = std::make_unique<CBackgroundWork>(m_hWnd, std::move(job));
    UpdateMenus();
    // Quick work shows no window at all.
    if (!quiet)
        ::SetTimer(m_hWnd, 1, 300, nullptr);
}

void CMainWindow::ShowProgressWindow()
{
    if (!m_work || m_progress != nullptr)
        return;
    m_progress = ::CreateDialogParamA(::GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_PROGRESS),
                                      m_hWnd, ProgressProc, 0);
    if (m_progress == nullptr)
        return;
    ::SetDlgItemTextA(m_progress, IDC_PROGRESS_TEXT, m_workText.c_str());
    ::SendDlgItemMessageA(m_progress, IDC_PROGRESS_BAR, PBM_SETRANGE32, 0, 1000);
    ::ShowWindow(m_progress, SW_SHOW);
    OnWorkProgress();
}

void CMainWindow::OnWorkProgress()
{
    if (!m_work)
        return;
    const CWindowCallback::Progress progress = m_work->Callback().Figures();
    if (m_progress == nullptr)
        return;
    // The stage under way and how far it is; between stages, what the work is.
    std::string text = m_workText;
    if (progress.started) {
        const uint64_t total = std::max<uint64_t>(progress.totalBytes, 1);
        const int permille = static_cast<int>(std::min<uint64_t>(progress.doneBytes, total) * 1000 / total);
        ::SendDlgItemMessageA(m_progress, IDC_PROGRESS_BAR, PBM_SETPOS, permille, 0);
        text = std::string(StageText(progress.stage)) + ": " + m_workText.substr(m_workText.find(' ') + 1);
    }
    if (GetWindowTextString(::GetDlgItem(m_progress, IDC_PROGRESS_TEXT)) != text)
        ::SetDlgItemTextA(m_progress, IDC_PROGRESS_TEXT, text.c_str());
}

void CMainWindow::OnWorkDone()
{
    if (!m_work)
        return;
    ::KillTimer(m_hWnd, 1);
    const OperationStatus status = m_work->Finish();
    std::unique_ptr<CBackgroundWork> work = std::move(m_work);
    m_bQuietWork = false;
    Finisher finish = std::move(m_finish);
    if (m_progress != nullptr) {
        ::DestroyWindow(m_progress);
        m_progress = nullptr;
    }
    // The toolbar says the window is free only once the result is in.
    if (finish)
        finish(status, work->Callback());
    UpdateMenus();
    UpdateTitle();
    UpdateStatus();
}
