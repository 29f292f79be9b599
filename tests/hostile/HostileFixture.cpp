#include "HostileFixture.h"
#include "TestScratchName.h"

#include <algorithm>
#include <fstream>
#include <iostream>
#include <sstream>

namespace hostile {

namespace {

Settings g_settings;

std::string DescribeTime(const FILETIME& time)
{
    return std::to_string((ULONGLONG{time.dwHighDateTime} << 32) | time.dwLowDateTime);
}

void Walk(const std::string& root, const std::string& relative, TreeSnapshot& out)
{
    const std::string folder = relative.empty() ? root : root + "\\" + relative;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        const std::string name = found.cFileName;
        if (name == "." || name == "..")
            continue;
        const std::string path = relative.empty() ? name : relative + "\\" + name;
        PathState state;
        state.folder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        state.size = (ULONGLONG{found.nFileSizeHigh} << 32) | found.nFileSizeLow;
        state.lastWrite = found.ftLastWriteTime;
        state.attributes = found.dwFileAttributes;
        out[path] = state;
        if (state.folder)
            Walk(root, path, out);
    } while (FindNextFileA(search, &found));
    FindClose(search);
}



}  // namespace

const Settings& TheSettings()
{
    return g_settings;
}

bool PathState::operator==(const PathState& other) const
{
    // A folder's own time changes with its contents; its entries are compared one by one.
    return folder == other.folder && attributes == other.attributes &&
           (folder || (size == other.size &&
                       CompareFileTime(&lastWrite, &other.lastWrite) == 0));
}

TreeSnapshot SnapshotTree(const std::string& root)
{
    TreeSnapshot snapshot;
    Walk(root, "", snapshot);
    return snapshot;
}

std::string TreeDifferences(const TreeSnapshot& before, const TreeSnapshot& after,
                            const std::string& allowedPrefix)
{
    auto allowed = [&](const std::string& path) {
        return path.compare(0, allowedPrefix.size(), allowedPrefix) == 0;
    };
    std::ostringstream out;
    for (const auto& [path, state] : after) {
        if (allowed(path))
            continue;
        const auto old = before.find(path);
        if (old == before.end())
            out << "appeared: " << path << " (" << state.size << " bytes)\n";
        else if (!(old->second == state))
            out << "changed: " << path << " (size " << old->second.size << " -> " << state.size
                << ", time " << DescribeTime(old->second.lastWrite) << " -> "
                << DescribeTime(state.lastWrite) << ")\n";
    }
    for (const auto& [path, state] : before)
        if (!allowed(path) && after.find(path) == after.end())
            out << "vanished: " << path << "\n";
    return out.str();
}








void SandboxTest::SetUp()
{
    m_dir = g_settings.scratchDir + "\\" + SanitizedTestName();
    ASSERT_TRUE(RemoveTree(m_dir)) << "cannot remove what an earlier run left in " << m_dir;
    ASSERT_TRUE(MakeFolders(OutDir())) << OutDir();
    ASSERT_TRUE(GetFileAttributesA(OutDir().c_str()) != INVALID_FILE_ATTRIBUTES) << OutDir();
}

void SandboxTest::TearDown()
{
    m_app.reset();
}

desktop::TarnquilProgram& SandboxTest::Launch()
{
    m_app.reset();
    m_app = std::make_unique<desktop::TarnquilProgram>(g_settings.exePath, m_dir);
    return *m_app;
}

desktop::TarnquilProgram& SandboxTest::App()
{
    if (!m_app)
        throw std::logic_error("the test has not started Tarnquil");
    return *m_app;
}

DWORD SandboxTest::ExitProgram()
{
    App().PressWithoutWaiting(tarnquil_ui::kExit);
    const DWORD code = App().WaitForExit(20000);
    m_app.reset();
    return code;
}

void SandboxTest::ExpectResponsive(const std::string& when)
{
    ASSERT_FALSE(App().Process().HasEnded()) << "Tarnquil ended " << when;
    EXPECT_NO_THROW(App().Sync()) << "the main window did not answer " << when;
    EXPECT_TRUE(IsWindowVisible(App().MainWindow())) << when;
}

}  // namespace hostile

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (argc < 3) {
        std::cerr << "usage: " << argv[0] << " TARNQUIL_EXE SCRATCH_DIR [gtest options]\n";
        return 2;
    }
    hostile::g_settings.exePath = desktop::ToWindowsPath(argv[1]);
    hostile::g_settings.scratchDir = desktop::ToWindowsPath(argv[2]);
    hostile::g_settings.scratchUnix = argv[2];
    MakeFolders(hostile::g_settings.scratchDir);
    return RUN_ALL_TESTS();
}
