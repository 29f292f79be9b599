#pragma once

#include <windows.h>

#include <string>

// The questions the editor asks in dialogs of its own, whose buttons say what they do.

enum class ExistingNameAnswer
{
    Replace,
    Skip,
    ReplaceAll,
    SkipAll,
    Cancel,
};
// "NAME is already in the archive": Replace / Skip / Replace All / Skip All / Cancel.
ExistingNameAnswer AskAboutExistingName(HWND owner, const std::string& name);

enum class UnsavedAnswer
{
    Save,
    DontSave,
    Cancel,
};
// "Save the changes to ARCHIVE?": Save / Don't Save / Cancel.
UnsavedAnswer AskAboutUnsavedChanges(HWND owner, const std::string& archive, size_t changes);

// A message box captioned "Tarnquil Editor"; returns the button pressed.
int EditorMessage(HWND owner, const std::string& text, UINT type);
