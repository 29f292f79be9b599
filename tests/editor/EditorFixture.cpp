/*
 * Prepares what an editor test needs and drives one editor program through the test. The paths
 * that main takes from the command line are kept in two file-wide strings before any test runs.
 * SetUp resets the stored window places and makes an empty folder named after the test, archives
 * and files are written below it, and Launch starts the program that App and the message box
 * helpers then work on. TearDown drops that program, while the folder stays on disk until the same
 * test runs again.
 */
#include "EditorFixture.h"

#include "TestScratchName.h"
#include "editor/Resource.h"
#include "engine/OpenedArchive.h"

#include <shlobj.h>

#include <filesystem>
#include <iostream>

namespace {

std::string g_exePath;
std::string g_scratchDir;

}  // namespace

// Throws with the path and the engine's reason when the archive cannot be opened. Bytes are copied
// out of the mapping, so the result outlives it. If a name occurs twice, order lists it twice but
// entries keeps only the bytes of the later one.
ArchiveOnDisk ReadArchiveOnDisk(const std::string& path)
{
    COpenedArchive archive;
    std::string reason;
    if (!OpenArchiveForReading(path, archive, reason))
        throw std::runtime_error(path + ": " + reason);
    ArchiveOnDisk result;
    result.signature.assign(reinterpret_cast<const char*>(archive.mapping.Data()), 4);
    for (int32_t i = 0; i < archive.index.count; ++i) {
        const ArchiveEntry& entry = archive.index.entries[i];
        result.order.push_back(entry.name);
        // Entry offsets count from the start of the file, not from the end of the index.
        result.entries[entry.name].assign(reinterpret_cast<const char*>(archive.mapping.Data()) + entry.offset,
                                          entry.size);
    }
    return result;
}

ArchiveBuilder SampleArchive()
{
    ArchiveBuilder archive;
    archive.Add("data\\art\\a.tga", std::string(1000, 'A'))
        .Add("data\\art\\b.tga", std::string(500, 'B'))
        .Add("data\\ini\\game.ini", "[game]\nlevel=1\n")
        .Add("readme.txt", "hello");
    return archive;
}

// The editor's settings file is shared by every test in this Wine prefix; the window's and the
// preview pane's places in it start from the defaults in each test.
void ResetPlaceSettings()
{
    char folder[MAX_PATH] = "";
    if (FAILED(SHGetFolderPathA(nullptr, CSIDL_APPDATA | CSIDL_FLAG_CREATE, nullptr, 0, folder)))
        return;
    // WritePrivateProfileStringA creates a missing file but not a missing folder. The call fails
    // harmlessly when the folder is already there.
    CreateDirectoryA((std::string(folder) + "\\Tarnquil").c_str(), nullptr);
    const std::string settings = std::string(folder) + "\\Tarnquil\\TarnquilEditor.ini";
    // A null key deletes the whole section, and the other sections of the file stay as they are.
    WritePrivateProfileStringA("Preview", nullptr, nullptr, settings.c_str());
    WritePrivateProfileStringA("Window", nullptr, nullptr, settings.c_str());
}

void ForgetEditorSettings(const char* section)
{
    char folder[MAX_PATH] = "";
    if (SUCCEEDED(SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, 0, folder)))
        WritePrivateProfileStringA(section, nullptr, nullptr, (std::string(folder) + "\\Tarnquil\\TarnquilEditor.ini").c_str());
}

void EditorTest::SetUp()
{
    ResetPlaceSettings();
    m_dir = g_scratchDir + "\\" + SanitizedTestName();
    ASSERT_TRUE(RemoveTree(m_dir)) << "cannot remove what an earlier run left in " << m_dir;
    ASSERT_TRUE(MakeFolders(m_dir)) << m_dir;
}

void EditorTest::TearDown()
{
    m_app.reset();  // a program still running is ended by its process object
}

std::string EditorTest::WriteArchive(const ArchiveBuilder& archive, const std::string& name) const
{
    const std::string path = PathIn(name);
    archive.WriteTo(path);
    return path;
}

std::string EditorTest::WriteFile(const std::string& relative, const std::string& bytes) const
{
    const std::string path = PathIn(relative);
    const size_t cut = path.rfind('\\');
    MakeFolders(path.substr(0, cut));
    WriteWholeFile(path, bytes);
    return path;
}

desktop::EditorProgram& EditorTest::Launch(const std::string& arguments)
{
    // The old program must go first: make_unique would start the new one before the assignment
    // destroyed the old, and two editors would run side by side.
    m_app.reset();
    m_app = std::make_unique<desktop::EditorProgram>(g_exePath, arguments);
    // Idle, or asking something about what it was given.
    desktop::WaitUntil([&] { return m_app->IsCommandEnabled(ID_FILE_OPEN) || FindMessageBox(m_app->ProcessId()); },
                       desktop::kDefaultTimeoutMs, "the editor to start");
    m_app->Sync();
    return *m_app;
}

desktop::EditorProgram& EditorTest::LaunchOn(const std::string& archive)
{
    return Launch("\"" + archive + "\"");
}

desktop::EditorProgram& EditorTest::App()
{
    if (!m_app)
        throw std::logic_error("the test has not started the editor");
    return *m_app;
}

SeenMessageBox EditorTest::AnswerBox(DWORD timeoutMs)
{
    std::optional<SeenMessageBox> seen = AnswerMessageBox(App().ProcessId(), timeoutMs);
    if (!seen)
        throw desktop::DesktopDriverError("no message box of the editor appeared");
    App().Sync();
    return *seen;
}

SeenMessageBox EditorTest::AnswerBoxWith(int button, DWORD timeoutMs)
{
    std::optional<SeenMessageBox> seen = WaitForMessageBox(App().ProcessId(), timeoutMs);
    if (!seen)
        throw desktop::DesktopDriverError("no message box of the editor appeared");
    // The click is only posted, so the wait for the window to go is what shows that it was taken.
    // The returned text was read before the click, while the box still existed.
    desktop::PostClick(desktop::ControlOf(seen->window, button));
    desktop::WaitForWindowGone(seen->window, desktop::kDefaultTimeoutMs, "the message box");
    App().Sync();
    return *seen;
}

void EditorTest::CloseExpectingCleanExit()
{
    desktop::Post(App().MainWindow(), WM_CLOSE, 0, 0);
    EXPECT_EQ(App().WaitForExit(), 0u);
}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // InitGoogleTest has already removed its own options from argv, so with EXE, DIR and
    // --gtest_filter=X the count here is 3.
    if (argc < 3) {
        std::cerr << "usage: " << argv[0] << " TARNQUIL_EDITOR_EXE SCRATCH_DIR [gtest options]\n";
        return 2;
    }
    g_exePath = desktop::ToWindowsPath(argv[1]);
    g_scratchDir = desktop::ToWindowsPath(argv[2]);
    std::filesystem::create_directories(g_scratchDir);
    return RUN_ALL_TESTS();
}
