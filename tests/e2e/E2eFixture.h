// What every end-to-end test shares: the Tarnquil.exe under test and a scratch folder (both
// given on the command line), a fresh folder of its own for each test, and the program
// started in it.
//
//   e2e_program.exe TARNQUIL_EXE SCRATCH_DIR [gtest options]
#pragma once

#include "ArchiveBuilder.h"
#include "MessageBoxProbe.h"
#include "ScratchFiles.h"
#include "TarnquilDriver.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

struct E2eSettings {
    std::string exePath;     // Windows path
    std::string scratchDir;  // Windows path
};
const E2eSettings& Settings();

// Waits up to the timeout for a message box of the process, answers it with OK and returns
// what it showed; throws when none appears.
SeenMessageBox AnswerOneMessageBox(DWORD processId, DWORD timeoutMs = desktop::kDefaultTimeoutMs);

// The box the mapped view shows for a file it cannot map: its text, owned by `owner`, one OK
// button and the exclamation icon, captioned `caption`.
void ExpectCannotMapFileBox(const SeenMessageBox& box, const std::string& caption, HWND owner);

class TarnquilTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // This test's own folder and paths inside it.
    const std::string& Dir() const { return m_dir; }
    std::string PathIn(const std::string& relative) const { return m_dir + "\\" + relative; }
    std::string MakeFolder(const std::string& relative) const;
    std::string WriteArchive(const ArchiveBuilder& archive, const std::string& name = "test.hog") const;

    desktop::TarnquilProgram& Launch(const std::string& exePath = Settings().exePath,
                                     const std::string& workingDir = "");
    desktop::TarnquilProgram& App();

    // Opens the archive by typing its path and pressing Open Archive; expects success.
    void OpenArchiveExpectingRows(const std::string& path, int rows);
    // The four buttons that follow the archive-open flag, all in one state.
    void ExpectArchiveButtons(bool enabled);

private:
    std::string m_dir;
    std::unique_ptr<desktop::TarnquilProgram> m_app;
};

// Rows of the list as (name, size) pairs, for comparisons.
std::vector<desktop::ListRow> RowsOf(const ArchiveBuilder& archive);
