// Times the real TarnquilEditor.exe through its window, as a user drives it, beside the real
// Tarnquil.exe's Open Archive of the same archive in the same Wine:
//   TimeEditor EDITOR_EXE TARNQUIL_EXE ARCHIVE ENTRIES REPLACED_NAME REPLACEMENT_FILE
// The editor: the archive dropped on the window to a usable list of ENTRIES rows; a click on
// the Size heading; one keystroke in the filter box; then REPLACED_NAME replaced with
// REPLACEMENT_FILE (a drop on its folder, Replace) and Save to the window being free again.
// Tarnquil.exe: Open Archive, click to "Files: N". Prints one JSON line with the times and
// each program's private memory before and after opening.
#include "EditorDriver.h"
#include "TarnquilDriver.h"
#include "editor/Resource.h"

#include "BenchClock.h"

#include <psapi.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr DWORD kLongMs = 60 * 60 * 1000;

unsigned long long PrivateBytes(HANDLE process)
{
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(process, &counters, sizeof counters);
    return counters.PagefileUsage;
}

// Answers the next message box of the process with its first button.
void AnswerBox(DWORD processId)
{
    HWND box = nullptr;
    desktop::WaitUntil(
        [&] {
            for (HWND window : desktop::TopLevelWindowsOf(processId))
                if (IsWindowVisible(window) && desktop::ClassNameOf(window) == "#32770" &&
                    desktop::HasControl(window, 0xFFFF))
                    box = window;
            return box != nullptr;
        },
        kLongMs, "a message box");
    desktop::Sync(box);
    desktop::PostClick(desktop::ControlOf(box, desktop::HasControl(box, IDOK) ? IDOK : IDYES));
    desktop::WaitForWindowGone(box, kLongMs, "the message box");
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 7) {
        std::fprintf(stderr, "usage: TimeEditor EDITOR_EXE TARNQUIL_EXE ARCHIVE ENTRIES REPLACED_NAME "
                             "REPLACEMENT_FILE\n");
        return 2;
    }
    try {
        const std::string archive = argv[3];
        const int entries = std::atoi(argv[4]);
        const std::string replaced = argv[5];
        const std::string replacement = argv[6];

        // Tarnquil.exe first, so the archive's pages are warm for both.
        desktop::TarnquilProgram extractor(argv[2]);
        const unsigned long long extractorIdle = PrivateBytes(extractor.Process().Handle());
        extractor.SetArchivePath(archive);
        double start = Now();
        desktop::Send(extractor.Item(tarnquil_ui::kOpenArchive), BM_CLICK, 0, 0, kLongMs);
        const double extractorOpenMs = Now() - start;
        const bool extractorOk = extractor.List().Count() == entries;
        const unsigned long long extractorOpen = PrivateBytes(extractor.Process().Handle());
        extractor.Process().Terminate();

        desktop::EditorProgram editor(argv[1]);
        const unsigned long long editorIdle = PrivateBytes(editor.Process().Handle());
        start = Now();
        editor.DropOnList({archive});
        desktop::WaitUntil([&] { return editor.IsCommandEnabled(ID_FILE_OPEN) && editor.List().Count() == entries; },
                           kLongMs, "the editor's list");
        const double editorOpenMs = Now() - start;
        const unsigned long long editorOpen = PrivateBytes(editor.Process().Handle());

        start = Now();
        editor.ClickColumn(1);
        const double sortMs = Now() - start;

        start = Now();
        editor.SetFilter("9");
        const double keystrokeMs = Now() - start;
        const int filtered = editor.List().Count();
        editor.SetFilter("");

        const size_t cut = replaced.rfind('\\');
        editor.DropOnFolder({replacement}, cut == std::string::npos ? "" : replaced.substr(0, cut));
        editor.Answer(editor.WaitForDialogWith(IDC_REPLACE, kLongMs), IDC_REPLACE);
        AnswerBox(editor.ProcessId());  // the summary
        start = Now();
        editor.Command(ID_FILE_SAVE);
        desktop::WaitUntil([&] { return editor.IsCommandEnabled(ID_FILE_OPEN); }, kLongMs, "the save");
        const double saveMs = Now() - start;
        const bool saved = editor.Title().find('*') == std::string::npos;
        editor.Process().Terminate();

        const bool ok = extractorOk && saved;
        std::printf("{\"ok\": %s, \"entries\": %d, \"filtered\": %d, \"tarnquil_open_ms\": %.3f, "
                    "\"editor_open_ms\": %.3f, \"sort_ms\": %.3f, \"keystroke_ms\": %.3f, "
                    "\"save_ms\": %.3f, \"tarnquil_private_idle\": %llu, \"tarnquil_private_open\": %llu, "
                    "\"editor_private_idle\": %llu, \"editor_private_open\": %llu}\n",
                    ok ? "true" : "false", entries, filtered, extractorOpenMs, editorOpenMs, sortMs,
                    keystrokeMs, saveMs, extractorIdle, extractorOpen, editorIdle, editorOpen);
        return ok ? 0 : 1;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "TimeEditor: %s\n", error.what());
        return 1;
    }
}
