/*
 * Builds the run's folder on demand and puts entries and copied files into it. WriteEntry and
 * CopyIn both go through NewFolder, which calls Make first, so the run folder and its lock exist
 * before a file is written. Make also clears what ended runs left behind, and sets m_path once its
 * own folder is there; the other methods take an empty m_path to mean that nothing has been made.
 * The destructor lets go of the lock and then removes the tree.
 */
#include "editor/ScratchFolder.h"

#include "engine/EntryNameRules.h"
#include "platform/OutputFile.h"

#include <sddl.h>

#include <cstring>
#include <memory>

namespace {

constexpr const char* kParentName = "Tarnquil Editor";
constexpr const char* kLockName = "run.lock";

// Frees the blocks that the SID and descriptor conversions allocate, which must go back through
// LocalFree, on the early returns as well.
struct LocalDeleter
{
    void operator()(void* block) const { ::LocalFree(block); }
};

struct HandleCloser
{
    void operator()(HANDLE handle) const { ::CloseHandle(handle); }
};

// A folder that only the user running this program may open (the temporary folder is the
// user's already; this holds when TEMP points somewhere shared).
bool MakePrivateFolder(const std::string& path)
{
    HANDLE rawToken = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &rawToken))
        return ::CreateDirectoryA(path.c_str(), nullptr) != 0;
    std::unique_ptr<void, HandleCloser> token(rawToken);
    // The first call has no buffer and is expected to fail; it is made for the size it leaves in
    // length. A length still at zero means that not even the size could be had.
    DWORD length = 0;
    ::GetTokenInformation(rawToken, TokenUser, nullptr, 0, &length);
    std::vector<unsigned char> user(length > 0 ? length : 1);
    char* sidText = nullptr;
    if (length == 0 || !::GetTokenInformation(rawToken, TokenUser, user.data(), length, &length) ||
        !::ConvertSidToStringSidA(reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid, &sidText))
        return ::CreateDirectoryA(path.c_str(), nullptr) != 0;
    std::unique_ptr<void, LocalDeleter> ownedSid(sidText);
    // Full access for this user, inherited by what is made inside; no one else's entry.
    const std::string sddl = std::string("D:P(A;OICI;FA;;;") + sidText + ")";
    // The P in the string keeps the parent's inheritable entries out of the new folder, so the one
    // entry written here is its whole access list.
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorA(sddl.c_str(), SDDL_REVISION_1, &descriptor, nullptr))
        return ::CreateDirectoryA(path.c_str(), nullptr) != 0;
    std::unique_ptr<void, LocalDeleter> ownedDescriptor(descriptor);
    SECURITY_ATTRIBUTES attributes{sizeof(attributes), descriptor, FALSE};
    return ::CreateDirectoryA(path.c_str(), &attributes) != 0;
}

// What `pattern` ("FOLDER\\*", say) finds, without "." and "..".
std::vector<WIN32_FIND_DATAA> Found(const std::string& pattern)
{
    // The listing is complete and the find handle closed before a caller sees it, so callers may
    // delete what they loop over. Nothing found gives an empty list. The names are bare, and
    // callers put the folder in front.
    std::vector<WIN32_FIND_DATAA> items;
    WIN32_FIND_DATAA found{};
    HANDLE find = ::FindFirstFileA(pattern.c_str(), &found);
    if (find == INVALID_HANDLE_VALUE)
        return items;
    do {
        if (std::strcmp(found.cFileName, ".") != 0 && std::strcmp(found.cFileName, "..") != 0)
            items.push_back(found);
    } while (::FindNextFileA(find, &found));
    ::FindClose(find);
    return items;
}

bool IsFolder(const WIN32_FIND_DATAA& found)
{
    return (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Removes the run folders below `parent` whose runs have ended.
void RemoveAbandonedRuns(const std::string& parent)
{
    std::vector<std::string> abandoned;
    for (const WIN32_FIND_DATAA& found : Found(parent + "\\run-*")) {
        if (!IsFolder(found))
            continue;
        const std::string folder = parent + "\\" + found.cFileName;
        const std::string lock = folder + "\\" + kLockName;
        // A live run's lock cannot be deleted. A folder without one is abandoned too, unless
        // a run is making it this moment.
        if (::DeleteFileA(lock.c_str())) {
            abandoned.push_back(folder);
        } else if (::GetLastError() == ERROR_FILE_NOT_FOUND) {
            // Other errors, such as the sharing violation a held lock gives, leave the folder
            // alone. Without a lock file the age decides: a folder made 59 seconds ago is spared,
            // one made 61 seconds ago is taken.
            FILETIME now;
            ::GetSystemTimeAsFileTime(&now);
            const ULARGE_INTEGER made{{found.ftCreationTime.dwLowDateTime, found.ftCreationTime.dwHighDateTime}};
            const ULARGE_INTEGER current{{now.dwLowDateTime, now.dwHighDateTime}};
            if (current.QuadPart > made.QuadPart + 60ull * 10000000ull)  // a minute, in 100 ns
                abandoned.push_back(folder);
        }
    }
    for (const std::string& folder : abandoned)
        RemoveFolderTree(folder);
}

}  // namespace

// Works from the bottom up, because RemoveDirectoryA takes only an empty folder. Attributes are
// reset first since DeleteFileA refuses a read-only file. Failures are passed over: a file that
// cannot be deleted stays, and so do the folders above it.
void RemoveFolderTree(const std::string& path)
{
    for (const WIN32_FIND_DATAA& found : Found(path + "\\*")) {
        const std::string inside = path + "\\" + found.cFileName;
        if (IsFolder(found)) {
            RemoveFolderTree(inside);
        } else {
            ::SetFileAttributesA(inside.c_str(), FILE_ATTRIBUTE_NORMAL);
            ::DeleteFileA(inside.c_str());
        }
    }
    ::RemoveDirectoryA(path.c_str());
}

CScratchFolder::~CScratchFolder()
{
    // The lock has to be closed before the tree is removed: it was opened without delete sharing,
    // so while it is open the file, and with it the folder, would stay.
    if (m_hLock != INVALID_HANDLE_VALUE)
        ::CloseHandle(m_hLock);
    if (!m_path.empty())
        RemoveFolderTree(m_path);
}

// Returns at once when the folder exists. m_path is set last, so after a failure it is still empty
// and the next call tries again.
bool CScratchFolder::Make(std::string& reason)
{
    if (!m_path.empty())
        return true;
    char temp[MAX_PATH + 1] = "";
    const DWORD length = ::GetTempPathA(sizeof(temp), temp);
    // GetTempPathA gives 0 on failure and the size it needs when the buffer is too small, so both
    // ends are tested.
    if (length == 0 || length > MAX_PATH) {
        reason = "there is no temporary folder";
        return false;
    }
    std::string parent = temp;
    // The system's path ends in a separator: "C:\Temp\" is cut to "C:\Temp" before the parent's
    // name is joined on.
    if (!parent.empty() && (parent.back() == '\\' || parent.back() == '/'))
        parent.pop_back();
    parent += std::string("\\") + kParentName;
    ::CreateDirectoryA(parent.c_str(), nullptr);
    RemoveAbandonedRuns(parent);
    const std::string path = parent + "\\run-" + std::to_string(::GetCurrentProcessId()) + "-" +
                             std::to_string(::GetTickCount());
    if (!MakePrivateFolder(path)) {
        reason = "cannot make the folder " + path;
        return false;
    }
    // FILE_SHARE_READ without FILE_SHARE_DELETE is what makes DeleteFileA fail in another run's
    // RemoveAbandonedRuns.
    m_hLock = ::CreateFileA((path + "\\" + kLockName).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                            CREATE_ALWAYS, FILE_ATTRIBUTE_HIDDEN, nullptr);
    m_path = path;
    return true;
}

bool CScratchFolder::NewFolder(std::string& folder, std::string& reason)
{
    if (!Make(reason))
        return false;
    // The number is used up even when the folder cannot be made, so the next call moves on to
    // another name.
    folder = m_path + "\\" + std::to_string(m_nNext++);
    if (!::CreateDirectoryA(folder.c_str(), nullptr)) {
        reason = "cannot make the folder " + folder;
        return false;
    }
    return true;
}

bool CScratchFolder::WriteEntry(const ISearchList& list, size_t i, std::string& path, std::string& reason)
{
    // The name is checked and the bytes are read before a folder is made, so an entry that is
    // refused or unreadable leaves nothing on disk.
    const char* name = list.Name(i);
    const std::string refusal = EntryNameRefusal(name);
    if (!refusal.empty()) {
        reason = "its name cannot be used as a file name: " + refusal;
        return false;
    }
    std::vector<uint8_t> bytes;
    if (!ReadWholeEntry(list, i, bytes, reason))
        return false;
    std::string folder;
    if (!NewFolder(folder, reason))
        return false;
    path = folder + "\\" + EntryNameComponents(name).back();
    platform::COutputFile file;
    std::string error;
    if (!file.CreateNew(path, error) || !file.Write(bytes.data(), bytes.size(), error) || !file.Close(error)) {
        reason = "cannot write " + path + ": " + error;
        return false;
    }
    return true;
}

bool CScratchFolder::CopyIn(const std::string& from, std::string& path, std::string& reason)
{
    std::string folder;
    if (!NewFolder(folder, reason))
        return false;
    // Without a separator find_last_of gives npos, and npos + 1 wraps to 0, so the whole of `from`
    // is the name; "C:\art\tank.tga" gives "tank.tga".
    path = folder + "\\" + from.substr(from.find_last_of("\\/") + 1);
    if (!::CopyFileA(from.c_str(), path.c_str(), TRUE)) {
        reason = "cannot copy " + from + " to " + path;
        return false;
    }
    return true;
}

void CScratchFolder::RemoveFiles()
{
    if (m_path.empty())
        return;
    // Only the numbered folders go. The lock is a plain file here and is passed over, so the run
    // still counts as live. m_nNext is not set back, so a folder that survived because a file in
    // it was open does not clash with a later one.
    for (const WIN32_FIND_DATAA& found : Found(m_path + "\\*"))
        if (IsFolder(found))
            RemoveFolderTree(m_path + "\\" + found.cFileName);
}
