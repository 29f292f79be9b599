// What every test of the editor shares: the TarnquilEditor.exe under test and a scratch
// folder (both given on the command line), a fresh folder of its own for each test, the
// program started in it, and the archive on disk read back through the engine.
//
//   editor_program.exe TARNQUIL_EDITOR_EXE SCRATCH_DIR [gtest options]
#pragma once

#include "ArchiveBuilder.h"
#include "EditorDriver.h"
#include "MessageBoxProbe.h"
#include "ScratchFiles.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

// An archive on disk as the engine reads it: its signature and each name with its stored bytes.
struct ArchiveOnDisk {
    std::string signature;
    std::map<std::string, std::string> entries;
    std::vector<std::string> order;  // names in index order
};
ArchiveOnDisk ReadArchiveOnDisk(const std::string& path);

class EditorTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    const std::string& Dir() const { return m_dir; }
    std::string PathIn(const std::string& relative) const { return m_dir + "\\" + relative; }
    std::string WriteArchive(const ArchiveBuilder& archive, const std::string& name = "test.big") const;
    std::string WriteFile(const std::string& relative, const std::string& bytes) const;

    // Starts the editor with `arguments` (quoted paths, say) and waits until it is idle or
    // shows a message box.
    desktop::EditorProgram& Launch(const std::string& arguments = "");
    // Starts it on `archive` and waits for its rows.
    desktop::EditorProgram& LaunchOn(const std::string& archive);
    desktop::EditorProgram& App();

    // The message box the editor shows next: read, answered with its first button (or OK).
    SeenMessageBox AnswerBox(DWORD timeoutMs = desktop::kDefaultTimeoutMs);
    // The same, answered with `button`.
    SeenMessageBox AnswerBoxWith(int button, DWORD timeoutMs = desktop::kDefaultTimeoutMs);
    // Ends the program through its close box, answering no question; expects a clean exit.
    void CloseExpectingCleanExit();

private:
    std::string m_dir;
    std::unique_ptr<desktop::EditorProgram> m_app;
};

// Empties `section` of the editor's settings file, which every test in the Wine prefix shares:
// what it held is back to the defaults at the next start.
void ForgetEditorSettings(const char* section);

// The archive the tests start from: three entries in two folders and one at the top.
ArchiveBuilder SampleArchive();
