#include "editor/Questions.h"

#include "editor/Resource.h"

namespace {

struct Question
{
    std::string text;
};

INT_PTR CALLBACK QuestionProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        ::SetDlgItemTextA(dialog, IDC_QUESTION, reinterpret_cast<const Question*>(lParam)->text.c_str());
        return TRUE;
    case WM_COMMAND:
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

int EditorMessage(HWND owner, const std::string& text, UINT type)
{
    return ::MessageBoxA(owner, text.c_str(), "Tarnquil Editor", type);
}
