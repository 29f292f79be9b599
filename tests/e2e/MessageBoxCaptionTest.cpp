// A message box is captioned with the executable's file name without its extension,
// whatever that name is.
#include "E2eFixture.h"

using namespace tarnquil_ui;

namespace {

// Copies the program under each table row's file name, starts that copy and has it open a
// zero-byte archive. Windows cannot map an empty file, so this brings up the message box whose
// caption is compared. The rows check that only the last extension goes, that spaces stay and that
// the extension's letter case does not matter.
struct CaptionCase {
    const char* name;
    const char* exeName;
    const char* caption;
};

const CaptionCase kCases[] = {
    {"Original", "Tarnquil.exe", "Tarnquil"},
    {"Renamed", "HogTool.exe", "HogTool"},
    {"DotsInName", "my.hog.extractor.exe", "my.hog.extractor"},
    {"SpacesInName", "Hog Tool 2.exe", "Hog Tool 2"},
    {"UpperCaseExtension", "LOUD.EXE", "LOUD"},
};

class MessageBoxCaptionTest : public TarnquilTest, public ::testing::WithParamInterface<CaptionCase> {};

}  // namespace

TEST_P(MessageBoxCaptionTest, IsTheExecutableNameWithoutExtension)
{
    const std::string exe = PathIn(GetParam().exeName);
    ASSERT_TRUE(CopyFileA(Settings().exePath.c_str(), exe.c_str(), FALSE)) << exe;
    const std::string empty = PathIn("empty.hog");
    WriteWholeFile(empty, "");

    Launch(exe);
    App().SetArchivePath(empty);
    // A press that waited for the program would block here, because the box stays up until the
    // next line answers it.
    App().PressWithoutWaiting(kOpenArchive);
    const SeenMessageBox box = AnswerOneMessageBox(App().ProcessId());
    ExpectCannotMapFileBox(box, GetParam().caption, App().MainWindow());
    App().Sync();
    EXPECT_EQ(App().Status(), "Can't open file.");
    EXPECT_EQ(desktop::CaptionOf(App().MainWindow()), "Tarnquil") << "the window keeps its own caption";
}

INSTANTIATE_TEST_SUITE_P(Names, MessageBoxCaptionTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });
