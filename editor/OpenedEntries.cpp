/*
 * Notices when a file written out for an archive entry has been saved by another program, and
 * starts the programs that open such files. Watch records a file's stamp, and repeated calls to
 * Changed compare later stamps with it. TookBack or Refused then records what was decided about a
 * reported change. Slots may differ once the table is read again, so FollowNames must run before
 * that and Remap after it. The launching functions at the end share no state with the list.
 */
#include "editor/OpenedEntries.h"

#include "platform/SystemErrorText.h"

#include <shellapi.h>

namespace {

// A file that can't be queried gives the default stamp, so two failed looks compare as equal.
COpenedEntries::Stamp StampOf(const std::string& path)
{
    COpenedEntries::Stamp stamp;
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data))
        return stamp;
    stamp.time = data.ftLastWriteTime;
    // The cast comes before the shift because a 32-bit value can't be shifted by 32. High 1 and
    // low 5 give 4294967301.
    stamp.size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    stamp.present = true;
    return stamp;
}

bool SameStamp(const COpenedEntries::Stamp& one, const COpenedEntries::Stamp& other)
{
    // Any difference in time counts, so a file replaced by an older one is a change too.
    return one.present == other.present && one.size == other.size && ::CompareFileTime(&one.time, &other.time) == 0;
}

// The system's Open With window (Windows Vista and later), looked up so the program still
// starts where there is none.
bool ShowOpenWithWindow(HWND owner, const std::string& path)
{
    // Passed straight to the system, so the order and types of the fields must stay as they are.
    struct OpenAsInfo
    {
        const wchar_t* file;
        const wchar_t* fileClass;
        DWORD flags;
    };
    constexpr DWORD kAllowRegistration = 0x1, kExec = 0x4;
    using OpenWithFn = HRESULT(WINAPI*)(HWND, const OpenAsInfo*);
    const auto openWith = reinterpret_cast<OpenWithFn>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleA("shell32.dll"), "SHOpenWithDialog")));
    if (openWith == nullptr)
        return false;
    // The length of -1 makes the count include the terminating null; a failed conversion gives 0,
    // and the buffer still gets one character.
    const int length = ::MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, nullptr, 0);
    std::wstring wide(static_cast<size_t>(length > 0 ? length : 1), L'\0');
    ::MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, &wide[0], length);
    const OpenAsInfo info{wide.c_str(), nullptr, kAllowRegistration | kExec};
    return SUCCEEDED(openWith(owner, &info));
}

// ShellExecuteEx of `verb` (null: the default) on `file`; false with the system's error.
bool Execute(HWND owner, const char* verb, const std::string& file, const char* parameters, DWORD& error,
             bool& noProgram)
{
    SHELLEXECUTEINFOA info{};
    info.cbSize = sizeof(info);
    info.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    info.hwnd = owner;
    info.lpVerb = verb;
    info.lpFile = file.c_str();
    info.lpParameters = parameters;
    info.nShow = SW_SHOWNORMAL;
    if (::ShellExecuteExA(&info))
        return true;
    // Read at once, before another system call can overwrite it.
    error = ::GetLastError();
    noProgram = error == ERROR_NO_ASSOCIATION || reinterpret_cast<INT_PTR>(info.hInstApp) == SE_ERR_NOASSOC;
    return false;
}

}  // namespace

void COpenedEntries::Watch(size_t slot, const std::string& name, const std::string& path, const std::string& source)
{
    // One stamp serves as both known and seen, so an untouched file is never reported.
    const Stamp stamp = StampOf(path);
    for (Opened& opened : m_opened) {
        if (opened.slot == slot) {
            opened = {slot, name, path, source, false, stamp, stamp};
            return;
        }
    }
    m_opened.push_back({slot, name, path, source, false, stamp, stamp});
}

const COpenedEntries::Opened* COpenedEntries::Find(size_t slot) const
{
    // The pointer goes into the vector, so a Watch that adds an element, or Clear, can leave it
    // dangling.
    for (const Opened& opened : m_opened)
        if (opened.slot == slot)
            return &opened;
    return nullptr;
}

void COpenedEntries::TookBack(size_t slot, const std::string& source)
{
    for (Opened& opened : m_opened) {
        if (opened.slot == slot) {
            opened.source = source;
            opened.refused = false;
        }
    }
}

void COpenedEntries::Refused(size_t slot)
{
    for (Opened& opened : m_opened)
        if (opened.slot == slot)
            opened.refused = true;
}

std::vector<COpenedEntries::Opened> COpenedEntries::Changed()
{
    std::vector<Opened> changed;
    for (Opened& opened : m_opened) {
        const Stamp now = StampOf(opened.path);
        const bool still = SameStamp(now, opened.seen);
        opened.seen = now;
        // Say a file written at 100 bytes is saved at 120. The first look differs from seen and
        // only records it, the second matches seen but not known and reports it, and the third
        // matches known and stays silent. A missing file is passed over until it is back and
        // still.
        if (!still || !now.present || SameStamp(now, opened.known))
            continue;
        opened.known = now;
        changed.push_back(opened);
    }
    return changed;
}

void COpenedEntries::FollowNames(const CEntryTable& table)
{
    // A slot no longer live keeps its last name.
    for (Opened& opened : m_opened)
        if (opened.slot != kGone && opened.slot < table.SlotCount() && table.Slot(opened.slot).live)
            opened.name = table.Slot(opened.slot).name;
}

void COpenedEntries::Remap(const CEntryTable& table)
{
    // Gone entries are looked up as well, so one whose name is in the table again gets a slot
    // back.
    for (Opened& opened : m_opened) {
        const int64_t slot = table.Find(opened.name);
        opened.slot = slot < 0 ? kGone : static_cast<size_t>(slot);
        // Saved or read again, its bytes are the archive's now.
        opened.source = slot < 0 ? std::string() : table.Slot(static_cast<size_t>(slot)).sourcePath;
    }
}

OpenOutcome OpenInItsProgram(HWND owner, const std::string& path, bool choose, std::string& reason)
{
    DWORD error = 0;
    bool noProgram = false;
    if (Execute(owner, choose ? "openas" : nullptr, path, nullptr, error, noProgram))
        return OpenOutcome::Opened;
    // Here reason is left untouched; only Failed fills it.
    if (choose || noProgram)
        return ShowOpenWithWindow(owner, path) ? OpenOutcome::Opened : OpenOutcome::NoProgram;
    reason = SystemErrorText(error);
    return OpenOutcome::Failed;
}

bool OpenWithProgram(HWND owner, const std::string& program, const std::string& path, std::string& reason)
{
    DWORD error = 0;
    bool noProgram = false;
    // The quotes keep a path with spaces as one argument, and the temporary string lives until the
    // call returns.
    if (Execute(owner, nullptr, program, ("\"" + path + "\"").c_str(), error, noProgram))
        return true;
    reason = SystemErrorText(error);
    return false;
}
