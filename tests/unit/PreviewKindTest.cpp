// Which way the pane shows an entry, from its name and its first bytes.

#include "preview/PreviewKind.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(PreviewKind, SignaturesThenExtensionsThenTheBytes)
{
    const std::string bmpHeader = std::string("BM") + std::string(12, '\0') + std::string("\x28\0\0\0", 4);
    struct Case
    {
        const char* name;
        std::string bytes;
        PreviewKind kind;
    };
    const Case cases[] = {
        {"Art\\Textures\\tank.dds", "DDS |....", PreviewKind::Dds},
        {"Art\\Textures\\tank.tga", "DDS |....", PreviewKind::Dds},  // the signature wins
        {"Art\\Textures\\tank.TGA", std::string("\0\0\2\0", 4), PreviewKind::Tga},
        {"splash.bmp", bmpHeader, PreviewKind::Bmp},
        {"notes.txt", bmpHeader, PreviewKind::Bmp},
        {"readme", "BMW = 3\r\n", PreviewKind::Text},  // "BM" without a bitmap's header
        {"Audio\\click.wav", std::string("RIFF\0\0\0\0WAVEfmt ", 16), PreviewKind::Wav},
        {"movie.avi", std::string("RIFF\0\0\0\0AVI LIST", 16), PreviewKind::Hex},
        {"Data\\INI\\Object\\America.INI", std::string("\0\1\2", 3), PreviewKind::Text},
        {"Data\\English\\generals.str", "", PreviewKind::Text},
        {"Window\\Menus\\Main.wnd", "x", PreviewKind::Text},
        {"a.csv", "x", PreviewKind::Text},
        {"a.xml", "x", PreviewKind::Text},
        {"a.cfg", "x", PreviewKind::Text},
        {"a.lua", "x", PreviewKind::Text},
        {"a.h", "x", PreviewKind::Text},
        {"a.inc", "x", PreviewKind::Text},
        {"a.log", "x", PreviewKind::Text},
        {"a.bat", "x", PreviewKind::Text},
        {"a.json", "x", PreviewKind::Text},
        {"unknown.dat", "Key = Value\r\n\tcaf\xE9\x0C\x1A", PreviewKind::Text},
        {"unknown.dat", std::string("Key\0Value", 9), PreviewKind::Hex},
        {"unknown.dat", "bell\x07", PreviewKind::Hex},
        {"unknown.dat", "", PreviewKind::Hex},
        {"folder.ini\\file", "\x01\x02", PreviewKind::Hex},  // the extension is the last part's
        {"Models\\tank.w3d", std::string("\0\0\0\0\x10\0\0\0", 8), PreviewKind::Hex},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> exact(c.bytes.begin(), c.bytes.end());
        EXPECT_EQ(ChoosePreviewKind(c.name, exact.data(), exact.size()), c.kind);
    }
}

TEST(PreviewKind, OnlyTheFirstBytesAreLookedAtForText)
{
    std::vector<uint8_t> bytes(10000, 'a');
    bytes[9000] = 0;
    EXPECT_EQ(ChoosePreviewKind("x.dat", bytes.data(), bytes.size()), PreviewKind::Text);
    bytes[100] = 0;
    EXPECT_EQ(ChoosePreviewKind("x.dat", bytes.data(), bytes.size()), PreviewKind::Hex);
}

}  // namespace
