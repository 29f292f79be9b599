// Times the preview pane of the real TarnquilEditor.exe, as a user sees it, from choosing an
// entry in the list to the pane painted with it (the pane paints before its first line names
// the entry), for a 2048 x 2048 DXT5 texture and a 1 MiB INI file:
//   TimePreview EDITOR_EXE FOLDER RUNS
// Writes FOLDER\preview.big, then prints one JSON line with each run's milliseconds.
#include "ArchiveBuilder.h"
#include "EditorDriver.h"
#include "PreviewFiles.h"
#include "editor/Resource.h"

#include "BenchClock.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr DWORD kLongMs = 10 * 60 * 1000;

std::string LargeIni()
{
    std::string text;
    for (int section = 0; text.size() < 1024 * 1024; ++section) {
        text += "; the settings of object " + std::to_string(section) + "\r\n[Object" + std::to_string(section) + "]\r\n";
        for (int key = 0; key < 8; ++key)
            text += "Key" + std::to_string(key) + " = value " + std::to_string(section * key) + " ; a note\r\n";
    }
    return text;
}

// Selects row `row` alone and waits until the pane shows it; the time taken.
double TimeChoice(desktop::EditorProgram& app, int row, const std::string& name)
{
    const desktop::RemoteListView list = app.List();
    // From a state that shows no entry, so that nothing is kept from before.
    list.SetState(-1, LVIS_SELECTED, LVIS_SELECTED);
    desktop::WaitUntil([&] { return app.PreviewInfo() == "3 entries selected"; }, kLongMs, "the note");
    list.SetState(-1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    const std::string first = name + "\r\n";
    const double start = Now();
    list.SetState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    desktop::WaitUntil(
        [&] {
            const std::string info = app.PreviewInfo();
            return info.compare(0, first.size(), first) == 0 && info != first + "Reading...";
        },
        kLongMs, "the preview of " + name);
    return Now() - start;
}

std::string JsonList(const std::vector<double>& values)
{
    std::string out = "[";
    for (size_t i = 0; i < values.size(); ++i) {
        char number[32];
        std::snprintf(number, sizeof number, "%s%.1f", i ? ", " : "", values[i]);
        out += number;
    }
    return out + "]";
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: TimePreview EDITOR_EXE FOLDER RUNS\n");
        return 2;
    }
    try {
        const std::string archive = std::string(argv[2]) + "\\preview.big";
        ArchiveBuilder builder;
        builder.Add("art\\texture.dds", preview_files::DdsDxt5(2048, 2048, 0xF800))
            .Add("ini\\large.ini", LargeIni())
            .Add("other.txt", "another entry\r\n");
        builder.WriteTo(archive);
        desktop::EditorProgram app(argv[1], "\"" + archive + "\"");
        desktop::WaitUntil([&] { return app.List().Count() == 3 && app.IsCommandEnabled(ID_FILE_OPEN); }, kLongMs,
                           "the archive's rows");
        std::vector<double> texture, ini;
        for (int run = 0; run < std::atoi(argv[3]); ++run) {
            texture.push_back(TimeChoice(app, 0, "art\\texture.dds"));
            ini.push_back(TimeChoice(app, 1, "ini\\large.ini"));
        }
        std::printf("{\"ok\": true, \"dxt5_2048_ms\": %s, \"ini_1mib_ms\": %s}\n", JsonList(texture).c_str(),
                    JsonList(ini).c_str());
        desktop::Post(app.MainWindow(), WM_CLOSE, 0, 0);
        app.WaitForExit(kLongMs);
        return 0;
    } catch (const std::exception& error) {
        std::printf("{\"ok\": false, \"error\": \"%s\"}\n", error.what());
        return 1;
    }
}
