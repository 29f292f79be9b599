/*
 * Runs the editor's modal questions and turns the control id that ended each dialog into an
 * answer. The asking function builds the text in a local struct and passes its address through
 * DialogBoxParamA to the dialog procedure, which may use it until the dialog closes because the
 * call does not return before then. A folder typed by the user comes back through that same struct
 * and is then tidied.
 */
#include "editor/Questions.h"

#include "editor/Resource.h"

namespace {

struct Question
{
    std::string text;
};

// Ends the dialog with the id of whichever button was clicked, so a further button needs only its
// own case in the caller's switch.
INT_PTR CALLBACK QuestionProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        ::SetDlgItemTextA(dialog, IDC_QUESTION, reinterpret_cast<const Question*>(lParam)->text.c_str());
        return TRUE;
    case WM_COMMAND:
        // Esc arrives as IDCANCEL with a zero high word, which equals BN_CLICKED, so it ends the
        // dialog as a Cancel button would.
        if (HIWORD(wParam) == BN_CLICKED) {
            ::EndDialog(dialog, LOWORD(wParam));
            return TRUE;
        }
        break;
    }
    return FALSE;
}

INT_PTR Ask(HWND owner, int dialog, const std::string& text)
{
    Question question{text};
    return ::DialogBoxParamA(::GetModuleHandleA(nullptr), MAKEINTRESOURCEA(dialog), owner,
                             QuestionProc, reinterpret_cast<LPARAM>(&question));
}

}  // namespace

ExistingNameAnswer AskAboutExistingName(HWND owner, const std::string& name)
{
    switch (Ask(owner, IDD_NAME_EXISTS,
                "\"" + name + "\" is already in the archive.\n\nReplace it with the file you are adding?")) {
    case IDC_REPLACE: return ExistingNameAnswer::Replace;
    case IDC_SKIP: return ExistingNameAnswer::Skip;
    case IDC_REPLACE_ALL: return ExistingNameAnswer::ReplaceAll;
    case IDC_SKIP_ALL: return ExistingNameAnswer::SkipAll;
    // Takes IDCANCEL and also the 0 or -1 of a dialog that could not be shown, so such a failure
    // never counts as leave to replace.
    default: return ExistingNameAnswer::Cancel;
    }
}

UnsavedAnswer AskAboutUnsavedChanges(HWND owner, const std::string& archive, size_t changes)
{
    const std::string text = "Save the changes to " + archive + "?\n\n" + std::to_string(changes) +
                             (changes == 1 ? " entry is" : " entries are") +
                             " changed, added or deleted.";
    switch (Ask(owner, IDD_SAVE_CHANGES, text)) {
    case IDC_SAVE: return UnsavedAnswer::Save;
    case IDC_DONT_SAVE: return UnsavedAnswer::DontSave;
    default: return UnsavedAnswer::Cancel;
    }
}

namespace {

struct FolderQuestion
{
    std::string text;
    std::string folder;
};

INT_PTR CALLBACK FolderQuestionProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG: {
        ::SetWindowLongPtrA(dialog, DWLP_USER, lParam);
        const FolderQuestion* question = reinterpret_cast<const FolderQuestion*>(lParam);
        ::SetDlgItemTextA(dialog, IDC_QUESTION, question->text.c_str());
        ::SetDlgItemTextA(dialog, IDC_ADD_INTO_FOLDER, question->folder.c_str());
        ::SendDlgItemMessageA(dialog, IDC_ADD_INTO_FOLDER, EM_SETSEL, 0, -1);
        return TRUE;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK) {
            // Fetched from DWLP_USER because lParam carries the struct only in WM_INITDIALOG; here
            // it is a control's handle.
            FolderQuestion* question = reinterpret_cast<FolderQuestion*>(::GetWindowLongPtrA(dialog, DWLP_USER));
            HWND edit = ::GetDlgItem(dialog, IDC_ADD_INTO_FOLDER);
            // One more for the terminating null: "maps" needs a buffer of 5, and the copied count,
            // 4, then cuts the null off.
            std::string text(static_cast<size_t>(::GetWindowTextLengthA(edit)) + 1, '\0');
            text.resize(static_cast<size_t>(::GetWindowTextA(edit, &text[0], static_cast<int>(text.size()))));
            question->folder = text;
            ::EndDialog(dialog, IDOK);
            return TRUE;
        }
        if (LOWORD(wParam) == IDCANCEL) {
            ::EndDialog(dialog, IDCANCEL);
            return TRUE;
        }
        break;
    }
    return FALSE;
}

}  // namespace

// Leaves `folder` as it was unless OK ends the dialog.
bool AskForFolderToAddInto(HWND owner, size_t files, std::string& folder)
{
    FolderQuestion question{std::string("Add ") + (files == 1 ? "the file" : std::to_string(files) + " files") +
                                " below this folder of the archive (empty: its top):",
                            folder};
    if (::DialogBoxParamA(::GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_ADD_INTO), owner,
                          FolderQuestionProc, reinterpret_cast<LPARAM>(&question)) != IDOK)
        return false;
    std::string answer = question.folder;
    const auto separator = [](char c) { return c == '\\' || c == '/' || c == ' '; };
    // Strips spaces and slashes in any mixture, so " /maps/old/ " ends as "maps\old"; an answer of
    // separators alone is emptied here and `start` stays 0.
    while (!answer.empty() && separator(answer.back()))
        answer.pop_back();
    size_t start = 0;
    while (start < answer.size() && separator(answer[start]))
        ++start;
    folder = answer.substr(start);
    for (char& c : folder)
        if (c == '/')
            c = '\\';
    return true;
}

int EditorMessage(HWND owner, const std::string& text, UINT type)
{
    return ::MessageBoxA(owner, text.c_str(), "Tarnquil Editor", type);
}
