#pragma once

#include <windows.h>

#include <string>
#include <vector>

// What the editor keeps between runs, in TarnquilEditor.ini below the user's application
// data folder (%APPDATA%\Tarnquil): the window's place and size, the list's column widths,
// the recently opened archives, the extract setting and the preview pane's.
class CEditorSettings
{
public:
    static constexpr size_t kRecentCount = 8;
    static constexpr int kColumns = 6;

    void Load();
    void Save() const;

    RECT window{0, 0, 0, 0};  // empty: let the system place it
    bool maximized = false;
    int columnWidths[kColumns] = {0, 0, 0, 0, 0, 0};  // 0: the default
    std::vector<std::string> recent;                  // newest first
    bool unpackOnExtract = true;
    bool previewShown = true;
    int previewWidth = 0;  // 0: the default

    // Puts `path` first in the recent list.
    void Remember(const std::string& path);
    std::string FilePath() const { return m_path; }

private:
    std::string m_path;
};
