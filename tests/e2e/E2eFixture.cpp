/*
 * Holds the test program's entry point and the fixture that gives each test an emptied folder and
 * at most one running Tarnquil. main fills g_settings from the command line before RUN_ALL_TESTS,
 * because SetUp builds the folder path from it and Launch takes its default program from it. A
 * test calls Launch before App, which throws while no program is held, and the helpers that open
 * an archive or check buttons go through App. RowsOf decodes the expected list rows from the
 * builder's own bytes.
 */
#include "E2eFixture.h"
#include "TestScratchName.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

namespace {

E2eSettings g_settings;

}  // namespace

const E2eSettings& Settings()
{
    return g_settings;
}







SeenMessageBox AnswerOneMessageBox(DWORD processId, DWORD timeoutMs)
{
    std::optional<SeenMessageBox> seen = AnswerMessageBox(processId, timeoutMs);
    if (!seen)
        throw desktop::DesktopDriverError("no message box of process " + std::to_string(processId) +
                                          " appeared within " + std::to_string(timeoutMs) + " ms");
    return *seen;
}

void ExpectCannotMapFileBox(const SeenMessageBox& box, const std::string& caption, HWND owner)
{
    EXPECT_EQ(box.text, "Unable to open shared file\n");
    EXPECT_EQ(box.caption, caption);
    EXPECT_EQ(box.owner, owner);
    EXPECT_EQ(box.buttonIds, std::vector<int>{IDOK});
    EXPECT_TRUE(box.hasIcon);
    // An icon value of 0 skips the comparison, leaving hasIcon as the only check on the icon.
    if (box.icon != 0) {
        EXPECT_EQ(box.icon, static_cast<UINT>(MB_ICONEXCLAMATION));
    }
}

void TarnquilTest::SetUp()
{
    m_dir = g_settings.scratchDir + "\\" + SanitizedTestName();
    // Clearing happens here and not in TearDown, so a test's files stay on disk after it ends.
    ASSERT_TRUE(RemoveTree(m_dir)) << "cannot remove what an earlier run left in " << m_dir;
    ASSERT_TRUE(MakeFolders(m_dir)) << m_dir;
}

void TarnquilTest::TearDown()
{
    // A program still running is ended by its process object.
    m_app.reset();
}

std::string TarnquilTest::MakeFolder(const std::string& relative) const
{
    const std::string path = PathIn(relative);
    std::filesystem::create_directories(path);
    return path;
}

std::string TarnquilTest::WriteArchive(const ArchiveBuilder& archive, const std::string& name) const
{
    const std::string path = PathIn(name);
    archive.WriteTo(path);
    return path;
}

desktop::TarnquilProgram& TarnquilTest::Launch(const std::string& exePath, const std::string& workingDir)
{
    // The old program is ended first; assigning alone would start the new one while the old one
    // still ran.
    m_app.reset();
    m_app = std::make_unique<desktop::TarnquilProgram>(exePath, workingDir);
    return *m_app;
}

desktop::TarnquilProgram& TarnquilTest::App()
{
    if (!m_app)
        throw std::logic_error("the test has not started Tarnquil");
    return *m_app;
}

void TarnquilTest::OpenArchiveExpectingRows(const std::string& path, int rows)
{
    App().OpenArchive(path);
    ASSERT_EQ(App().Status(), "Files: " + std::to_string(rows)) << path;
    ASSERT_EQ(App().List().Count(), rows);
}

void TarnquilTest::ExpectArchiveButtons(bool enabled)
{
    using namespace tarnquil_ui;
    for (int id : {kExtract, kSelectAll, kSelectNone, kCloseArchive})
        EXPECT_EQ(App().IsItemEnabled(id), enabled) << "button " << id;
}

std::vector<desktop::ListRow> RowsOf(const ArchiveBuilder& archive)
{
    // Names end at their first 0 byte in the index, as the list shows them.
    std::vector<desktop::ListRow> rows;
    const std::vector<unsigned char> bytes = archive.Bytes();
    for (size_t i = 0; i < archive.EntryCount(); ++i) {
        const unsigned char* record = bytes.data() + archive.RecordOffset(i);
        // The size is stored high byte first in bytes 4 to 7 of the record, so 00 00 01 02 gives
        // 258. The cast below to a signed number makes FF FF FF FF read as -1.
        const uint32_t size = (uint32_t{record[4]} << 24) | (uint32_t{record[5]} << 16) |
                              (uint32_t{record[6]} << 8) | record[7];
        rows.push_back(desktop::ListRow{reinterpret_cast<const char*>(record + 8),
                                        std::to_string(static_cast<int32_t>(size))});
    }
    return rows;
}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // InitGoogleTest has already removed the options it knows, so 3 means the program name and the
    // two paths.
    if (argc < 3) {
        std::cerr << "usage: " << argv[0] << " TARNQUIL_EXE SCRATCH_DIR [gtest options]\n";
        return 2;
    }
    g_settings.exePath = desktop::ToWindowsPath(argv[1]);
    g_settings.scratchDir = desktop::ToWindowsPath(argv[2]);
    std::filesystem::create_directories(g_settings.scratchDir);
    return RUN_ALL_TESTS();
}
