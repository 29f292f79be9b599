#include "editor/EditorSettings.h"

#include <shlobj.h>

#include <algorithm>

namespace {

const char kWindowSection[] = "Window";
const char kColumnsSection[] = "Columns";
const char kRecentSection[] = "Recent";
const char kExtractSection[] = "Extract";
const char kPreviewSection[] = "Preview";

int ReadInt(const std::string& file, const char* section, const std::string& key, int fallback)
{
    return static_cast<int>(::GetPrivateProfileIntA(section, key.c_str(), fallback, file.c_str()));
}

void WriteInt(const std::string& file, const char* section, const std::string& key, int value)
{
    ::WritePrivateProfileStringA(section, key.c_str(), std::to_string(value).c_str(), file.c_str());
}

bool SameText(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && ::lstrcmpiA(a.c_str(), b.c_str()) == 0;
}

}  // namespace

void CEditorSettings::Load()
{
    char folder[MAX_PATH] = "";
    if (FAILED(::SHGetFolderPathA(nullptr, CSIDL_APPDATA | CSIDL_FLAG_CREATE, nullptr, 0, folder)))
        return;
    std::string path = std::string(folder) + "\\Tarnquil";
    ::CreateDirectoryA(path.c_str(), nullptr);
    m_path = path + "\\TarnquilEditor.ini";

    window.left = ReadInt(m_path, kWindowSection, "Left", 0);
    window.top = ReadInt(m_path, kWindowSection, "Top", 0);
    window.right = window.left + ReadInt(m_path, kWindowSection, "Width", 0);
    window.bottom = window.top + ReadInt(m_path, kWindowSection, "Height", 0);
    maximized = ReadInt(m_path, kWindowSection, "Maximized", 0) != 0;
    for (int i = 0; i < kColumns; ++i)
        columnWidths[i] = ReadInt(m_path, kColumnsSection, "Width" + std::to_string(i), 0);
    recent.clear();
    for (size_t i = 0; i < kRecentCount; ++i) {
        char text[MAX_PATH] = "";
        ::GetPrivateProfileStringA(kRecentSection, ("File" + std::to_string(i + 1)).c_str(), "", text,
                                   sizeof(text), m_path.c_str());
        if (text[0] != '\0')
            recent.push_back(text);
    }
    unpackOnExtract = ReadInt(m_path, kExtractSection, "Unpack", 1) != 0;
    previewShown = ReadInt(m_path, kPreviewSection, "Shown", 1) != 0;
    previewWidth = ReadInt(m_path, kPreviewSection, "Width", 0);
}

void CEditorSettings::Save() const
{
    if (m_path.empty())
        return;
    WriteInt(m_path, kWindowSection, "Left", window.left);
    WriteInt(m_path, kWindowSection, "Top", window.top);
    WriteInt(m_path, kWindowSection, "Width", window.right - window.left);
    WriteInt(m_path, kWindowSection, "Height", window.bottom - window.top);
    WriteInt(m_path, kWindowSection, "Maximized", maximized ? 1 : 0);
    for (int i = 0; i < kColumns; ++i)
        WriteInt(m_path, kColumnsSection, "Width" + std::to_string(i), columnWidths[i]);
    ::WritePrivateProfileStringA(kRecentSection, nullptr, nullptr, m_path.c_str());
    for (size_t i = 0; i < recent.size(); ++i)
        ::WritePrivateProfileStringA(kRecentSection, ("File" + std::to_string(i + 1)).c_str(),
                                     recent[i].c_str(), m_path.c_str());
    WriteInt(m_path, kExtractSection, "Unpack", unpackOnExtract ? 1 : 0);
    WriteInt(m_path, kPreviewSection, "Shown", previewShown ? 1 : 0);
    WriteInt(m_path, kPreviewSection, "Width", previewWidth);
}

void CEditorSettings::Remember(const std::string& path)
{
    recent.erase(std::remove_if(recent.begin(), recent.end(),
                                [&](const std::string& known) { return SameText(known, path); }),
                 recent.end());
    recent.insert(recent.begin(), path);
    if (recent.size() > kRecentCount)
        recent.resize(kRecentCount);
}
