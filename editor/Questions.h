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

// "Add the files below this folder of the archive": `folder` offered, and the answer given back
// with '\' between its parts and none at its ends (empty: the archive's top). False for Cancel.
bool AskForFolderToAddInto(HWND owner, size_t files, std::string& folder);

// A message box captioned "Tarnquil Editor"; returns the button pressed.
int EditorMessage(HWND owner, const std::string& text, UINT type);
