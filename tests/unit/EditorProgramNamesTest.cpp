// Which entry names the editor treats as programs before it opens them: their last extension,
// letter case aside, after the dots and spaces Windows drops from the end of a file's name.
#include "editor/ProgramNames.h"

#include <gtest/gtest.h>

namespace {

TEST(EditorProgramNamesTest, TheLastExtensionAfterWhatWindowsDropsTellsAProgram)
{
    const struct {
        const char* name;
        const char* extension;  // "" for a document
    } cases[] = {
        {"setup.exe", ".exe"},           {"tools\\RUN.BAT", ".BAT"},       {"a/b/go.Cmd", ".Cmd"},
        {"old.com", ".com"},             {"saver.scr", ".scr"},            {"dos.pif", ".pif"},
        {"game.lnk", ".lnk"},            {"script.js", ".js"},             {"macro.vbs", ".vbs"},
        {"admin.ps1", ".ps1"},           {"page.hta", ".hta"},             {"install.msi", ".msi"},
        {"panel.cpl", ".cpl"},           {"readme.txt.exe", ".exe"},       {"setup.exe.", ".exe"},
        {"setup.exe . ", ".exe"},        {"readme.txt", ""},               {"setup.exe.txt", ""},
        {"data.exe\\readme", ""},        {"exe", ""},                      {"notes.json", ""},
        {"archive.jsx", ""},             {"", ""},                         {"...", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProgramExtensionOf(c.name), c.extension) << '"' << c.name << '"';
}

}  // namespace
