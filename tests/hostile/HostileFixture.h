// What the hostile-input and output-fault tests share: the Tarnquil.exe under test and a
// scratch folder (both from the command line), and for each test a sandbox in which the
// program may write only below one output folder, with a snapshot of everything around it.
//
//   hostile_program.exe TARNQUIL_EXE SCRATCH_DIR [gtest options]
//
// Layout of one test's folder:
//   <scratch>\<test>\archive.hog         the archive under test
//   <scratch>\<test>\sandbox\out\        the output folder; every escape lands in sandbox\ or above
#pragma once

#include "ArchiveBuilder.h"
#include "MessageBoxProbe.h"
#include "ScratchFiles.h"
#include "TarnquilDriver.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <map>
#include <memory>
#include <optional>
#include <string>

namespace hostile {

struct Settings {
    std::string exePath;     // Windows path
    std::string scratchDir;  // Windows path
    std::string scratchUnix; // as given
};
const Settings& TheSettings();

// One file or folder as a snapshot sees it.
struct PathState {
    bool folder = false;
    ULONGLONG size = 0;
    FILETIME lastWrite{};
    DWORD attributes = 0;
    bool operator==(const PathState& other) const;
};
// Every path below `root` (relative, '\'-separated), recursively.
using TreeSnapshot = std::map<std::string, PathState>;
TreeSnapshot SnapshotTree(const std::string& root);
// Differences between two snapshots, one line each, ignoring paths below `allowedPrefix`
// (relative, e.g. "sandbox\out\"); empty when none.
std::string TreeDifferences(const TreeSnapshot& before, const TreeSnapshot& after,
                            const std::string& allowedPrefix);

class SandboxTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    const std::string& Dir() const { return m_dir; }
    std::string PathIn(const std::string& relative) const { return m_dir + "\\" + relative; }
    std::string ArchivePath() const { return PathIn("archive.hog"); }
    std::string OutDir() const { return PathIn("sandbox\\out"); }
    static constexpr const char* kOutPrefix = "sandbox\\out\\";

    desktop::TarnquilProgram& Launch();
    desktop::TarnquilProgram& App();
    bool HasApp() const { return m_app != nullptr; }
    void EndApp() { m_app.reset(); }

    // Presses Exit and waits for the program to end; returns its exit code.
    DWORD ExitProgram();
    // Alive, and its window answers a message within the timeout.
    void ExpectResponsive(const std::string& when);

private:
    std::string m_dir;
    std::unique_ptr<desktop::TarnquilProgram> m_app;
};

}  // namespace hostile
