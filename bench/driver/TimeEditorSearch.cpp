// Times the real TarnquilEditor.exe's Search in Contents through its window, as a user drives
// it:
//   TimeEditorSearch EDITOR_EXE ARCHIVE ENTRIES NEEDLE...
// The editor is started on ARCHIVE and waited for until its list holds ENTRIES rows; then, in
// the Search in Contents window, each NEEDLE is typed as a fixed string with Match case ticked
// (grep -F's meaning) and timed from the press of Find to the window saying it is done.
// Prints one JSON line: per needle the time, the matching entries and the entries that could
// not be read as the status line reports them, and that line itself.
#include "EditorDriver.h"
#include "editor/Resource.h"

#include "BenchClock.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr DWORD kLongMs = 60 * 60 * 1000;

std::string JsonString(const std::string& text)
{
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        if (static_cast<unsigned char>(c) >= 0x20)
            out += c;
    }
    return out + "\"";
}

// The entries of "Found N lines in M entries." and the K of " K could not be read: ..." after
// it; -1 for any other end (cancelled, stopped full).
long long FoundEntries(const std::string& status, long long& unreadable)
{
    const size_t in = status.find(" in ");
    const size_t end = status.find('.');
    unreadable = 0;
    if (status.compare(0, 6, "Found ") != 0 || in == std::string::npos || end == std::string::npos)
        return -1;
    if (end + 1 < status.size())
        unreadable = std::atoll(status.c_str() + end + 1);
    return std::atoll(status.c_str() + in + 4);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 5) {
        std::fprintf(stderr, "usage: TimeEditorSearch EDITOR_EXE ARCHIVE ENTRIES NEEDLE...\n");
        return 2;
    }
    try {
        const int entries = std::atoi(argv[3]);
        desktop::EditorProgram editor(argv[1], "\"" + std::string(argv[2]) + "\"");
        desktop::WaitUntil([&] { return editor.IsCommandEnabled(ID_FILE_OPEN) && editor.List().Count() == entries; },
                           kLongMs, "the editor's list");

        editor.Command(ID_EDIT_SEARCH);
        HWND window = editor.WaitForDialogWith(IDC_SEARCH_PATTERN);
        desktop::Sync(window);
        desktop::Send(desktop::ControlOf(window, IDC_SEARCH_CASE), BM_SETCHECK, BST_CHECKED, 0);
        HWND cancel = desktop::ControlOf(window, IDC_SEARCH_CANCEL);

        bool ok = true;
        std::string searches;
        for (int i = 4; i < argc; ++i) {
            desktop::SetText(desktop::ControlOf(window, IDC_SEARCH_PATTERN), argv[i]);
            const double start = Now();
            desktop::Click(desktop::ControlOf(window, IDOK));
            desktop::WaitUntil([&] { return !desktop::IsEnabled(cancel); }, kLongMs, "the search to end");
            const double ms = Now() - start;
            const std::string status = desktop::GetText(desktop::ControlOf(window, IDC_SEARCH_STATUS));
            long long unreadable = 0;
            const long long found = FoundEntries(status, unreadable);
            ok = ok && found >= 0;
            char figures[128];
            std::snprintf(figures, sizeof figures, "\"ms\": %.3f, \"entries\": %lld, \"unreadable\": %lld, ", ms,
                          found, unreadable);
            searches += std::string(searches.empty() ? "" : ", ") + "{\"needle\": " + JsonString(argv[i]) + ", " +
                        figures + "\"status\": " + JsonString(status) + "}";
        }
        editor.Process().Terminate();
        std::printf("{\"ok\": %s, \"entries\": %d, \"searches\": [%s]}\n", ok ? "true" : "false", entries,
                    searches.c_str());
        return ok ? 0 : 1;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "TimeEditorSearch: %s\n", error.what());
        return 1;
    }
}
