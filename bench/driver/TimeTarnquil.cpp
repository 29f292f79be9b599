// Times the real Tarnquil.exe through its window, as a user drives it:
//   TimeTarnquil TARNQUIL_EXE ARCHIVE OUTDIR EXPECTED_ENTRIES
// Open Archive from the click to the status "Files: N" with N rows in the list, then Select All,
// then Extract to "Extraction Done!" (every file closed). Each click returns when its handler
// has run. Prints one JSON line with the times and the program's memory at each stage.
#include "TarnquilDriver.h"

#include "BenchClock.h"

#include <psapi.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr DWORD kLongCommandMs = 60 * 60 * 1000;

struct Memory {
    unsigned long long privateBytes;  // anonymous memory: the archive's mapping is not in it
    unsigned long long workingSet;
    unsigned long long peakWorkingSet;
};

Memory MemoryOf(HANDLE process)
{
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(process, &counters, sizeof counters);
    return {counters.PagefileUsage, counters.WorkingSetSize, counters.PeakWorkingSetSize};
}

double TimedClick(desktop::TarnquilProgram& program, int id)
{
    const double start = Now();
    desktop::Send(program.Item(id), BM_CLICK, 0, 0, kLongCommandMs);
    return Now() - start;
}

std::string JsonString(const std::string& text)
{
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        out += c;
    }
    return out + "\"";
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: TimeTarnquil TARNQUIL_EXE ARCHIVE OUTDIR EXPECTED_ENTRIES\n");
        return 2;
    }
    try {
        const int expected = std::atoi(argv[4]);
        desktop::TarnquilProgram program(argv[1]);
        const Memory idle = MemoryOf(program.Process().Handle());

        program.SetArchivePath(argv[2]);
        const double openMs = TimedClick(program, tarnquil_ui::kOpenArchive);
        const std::string openStatus = program.Status();
        const int rows = program.List().Count();
        const Memory opened = MemoryOf(program.Process().Handle());

        program.SetOutputDir(argv[3]);
        const double selectMs = TimedClick(program, tarnquil_ui::kSelectAll);
        const double extractMs = TimedClick(program, tarnquil_ui::kExtract);
        const std::string extractStatus = program.Status();
        const Memory extracted = MemoryOf(program.Process().Handle());

        const double closeMs = TimedClick(program, tarnquil_ui::kCloseArchive);
        program.PressWithoutWaiting(tarnquil_ui::kExit);
        program.WaitForExit();

        const bool ok = rows == expected && openStatus == "Files: " + std::to_string(expected) &&
                        extractStatus == "Extraction Done!";
        std::printf("{\"ok\": %s, \"rows\": %d, \"open_status\": %s, \"extract_status\": %s, "
                    "\"open_ms\": %.3f, \"select_all_ms\": %.3f, \"extract_ms\": %.3f, "
                    "\"close_ms\": %.3f, \"private_idle\": %llu, \"private_open\": %llu, "
                    "\"private_extracted\": %llu, \"ws_open\": %llu, \"peak_ws\": %llu}\n",
                    ok ? "true" : "false", rows, JsonString(openStatus).c_str(),
                    JsonString(extractStatus.substr(0, 200)).c_str(), openMs, selectMs, extractMs,
                    closeMs, idle.privateBytes, opened.privateBytes, extracted.privateBytes,
                    opened.workingSet, extracted.peakWorkingSet);
        return ok ? 0 : 1;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "TimeTarnquil: %s\n", error.what());
        return 1;
    }
}
