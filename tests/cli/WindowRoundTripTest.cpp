// An archive packed by tarnquil-cli.exe, opened and extracted in the real Tarnquil.exe through
// its window: the same rows, and every byte of every file back.
//
//   cli_window_round_trip.exe TARNQUIL_EXE SCRATCH_DIR [gtest options]
#include "CliRun.h"
#include "E2eFixture.h"

#include <map>
#include <string>

namespace {

std::string Bytes(size_t size, unsigned seed)
{
    std::string bytes(size, '\0');
    for (char& byte : bytes) {
        seed = seed * 1664525u + 1013904223u;
        byte = static_cast<char>(seed >> 24);
    }
    return bytes;
}

class WindowRoundTripTest : public TarnquilTest {};

TEST_F(WindowRoundTripTest, ArchiveFromTheCliOpensAndExtractsInTarnquilByteForByte)
{
    // Stored names (backslashes) and their bytes; sorted by bytes, as create stores them.
    const std::map<std::string, std::string> files = {
        {"empty.dat", ""},
        {"readme.txt", "Read me first.\r\n"},
        {"sounds\\step.wav", Bytes(4099, 2)},
        {"textures\\grass.tga", Bytes(300000, 1)},
        {"textures\\stone\\wall.tga", Bytes(70001, 3)},
    };
    for (const auto& [name, bytes] : files) {
        const std::string path = PathIn("src\\" + name);
        ASSERT_TRUE(MakeFolders(path.substr(0, path.rfind('\\'))));
        WriteWholeFile(path, bytes);
    }
    MakeFolder("io");
    const CliResult created = RunCli({"create", "cli.hog", "src"}, Dir(), PathIn("io"));
    ASSERT_EQ(created.status, 0) << created.err;

    Launch();
    OpenArchiveExpectingRows(PathIn("cli.hog"), static_cast<int>(files.size()));
    std::vector<desktop::ListRow> expectedRows;
    for (const auto& [name, bytes] : files)
        expectedRows.push_back(desktop::ListRow{name, std::to_string(bytes.size())});
    EXPECT_EQ(App().List().Rows(), expectedRows);

    // The window program makes no folders: the ones the names need are made first.
    const std::string out = MakeFolder("window-out");
    MakeFolder("window-out\\sounds");
    MakeFolder("window-out\\textures\\stone");
    App().SetOutputDir(out);
    App().SelectAll();
    App().Extract();
    EXPECT_EQ(App().Status(), "Extraction Done!");
    for (const auto& [name, bytes] : files)
        EXPECT_EQ(ReadWholeFile(out + "\\" + name), bytes) << name;
    App().PressCloseBox();
    App().WaitForExit();

    // And tarnquil-cli.exe itself gets the same bytes back out of it.
    const CliResult extracted = RunCli({"extract", "cli.hog", "-C", "cli-out"}, Dir(), PathIn("io"));
    ASSERT_EQ(extracted.status, 0) << extracted.err;
    for (const auto& [name, bytes] : files)
        EXPECT_EQ(ReadWholeFile(PathIn("cli-out\\" + name)), bytes) << name;
}

}  // namespace
