/*
 * Wraps the Windows open and save dialogs so that callers get plain strings and a bool. The two
 * single-file choosers share one helper, while choosing several files and choosing a save target
 * fill in their own dialog structure. Results are written only after the dialog succeeds, so on
 * false the caller's path, list and format are as they were.
 */
#include "editor/FileChoosers.h"

#include <commdlg.h>

#include <cstring>

namespace {

// Pairs of label and pattern, each ended by a 0 byte; the literal's own terminator adds the second
// 0 that ends the list.
const char kArchiveFilter[] = "BIG archives (*.big)\0*.big\0HOG archives (*.hog)\0*.hog\0"
                              "All files (*.*)\0*.*\0";

bool ChooseOneFile(HWND owner, const char* filter, DWORD filterIndex, const char* title, std::string& path)
{
    char file[MAX_PATH] = "";
    OPENFILENAMEA dialog{};
    dialog.lStructSize = sizeof(dialog);
    dialog.hwndOwner = owner;
    dialog.lpstrFilter = filter;
    dialog.nFilterIndex = filterIndex;
    dialog.lpstrFile = file;
    dialog.nMaxFile = sizeof(file);
    dialog.lpstrTitle = title;
    dialog.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_EXPLORER;
    if (!::GetOpenFileNameA(&dialog))
        return false;
    path = file;
    return true;
}

}  // namespace

bool ChooseArchiveToOpen(HWND owner, std::string& path)
{
    // Filter numbers count from 1, so 3 preselects "All files".
    return ChooseOneFile(owner, kArchiveFilter, 3, "Open Archive", path);
}

bool ChooseProgram(HWND owner, const std::string& file, std::string& program)
{
    const std::string title = "Open " + file + " with";
    return ChooseOneFile(owner, "Programs (*.exe)\0*.exe\0All files (*.*)\0*.*\0", 1, title.c_str(), program);
}

bool ChooseFiles(HWND owner, const char* title, bool several, std::vector<std::string>& paths)
{
    // All the chosen names share this one buffer, hence the larger size for several.
    std::vector<char> buffer(several ? 64 * 1024 : MAX_PATH, '\0');
    OPENFILENAMEA dialog{};
    dialog.lStructSize = sizeof(dialog);
    dialog.hwndOwner = owner;
    dialog.lpstrFilter = "All files (*.*)\0*.*\0";
    dialog.lpstrFile = buffer.data();
    dialog.nMaxFile = static_cast<DWORD>(buffer.size());
    dialog.lpstrTitle = title;
    dialog.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_EXPLORER |
                   (several ? OFN_ALLOWMULTISELECT : 0);
    if (!::GetOpenFileNameA(&dialog))
        return false;
    // Several files come as the folder, then each name, each ended by a 0 byte.
    paths.clear();
    const char* first = buffer.data();
    const char* next = first + std::strlen(first) + 1;
    // With a single file the first string is already its full path. Testing `several` first means
    // `next` is not read when only one was asked for.
    if (!several || *next == '\0') {
        paths.push_back(first);
        return true;
    }
    std::string folder = first;
    // A drive's root, such as C:\, already ends in a backslash.
    if (!folder.empty() && folder.back() != '\\')
        folder += '\\';
    for (; *next != '\0'; next += std::strlen(next) + 1)
        paths.push_back(folder + next);
    return true;
}

bool ChooseSaveTarget(HWND owner, std::string& path, ArchiveFormat& format)
{
    char file[MAX_PATH] = "";
    // A path too long for the buffer is left out and the dialog starts with no name.
    if (path.size() < sizeof(file))
        std::memcpy(file, path.c_str(), path.size() + 1);
    OPENFILENAMEA dialog{};
    dialog.lStructSize = sizeof(dialog);
    dialog.hwndOwner = owner;
    dialog.lpstrFilter = "BIGF archive (*.big)\0*.big\0BIG4 archive (*.big)\0*.big\0";
    dialog.nFilterIndex = format == ArchiveFormat::Big4 ? 2 : 1;
    dialog.lpstrFile = file;
    dialog.nMaxFile = sizeof(file);
    dialog.lpstrDefExt = "big";
    dialog.lpstrTitle = "Save Archive As";
    dialog.Flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_EXPLORER;
    if (!::GetSaveFileNameA(&dialog))
        return false;
    path = file;
    // Both filters use *.big, so only the filter's number tells the formats apart.
    format = dialog.nFilterIndex == 2 ? ArchiveFormat::Big4 : ArchiveFormat::Bigf;
    return true;
}
