// The preview pane of the real editor: each kind of entry shown as a user sees it (the text
// control's text, the picture's pixels on the screen, the sound's format, the hex view's
// lines), entries broken in every way said to be so, compressed and unsaved entries shown
// from their bytes, a newer selection winning over an older one, a save and an extract while
// the pane reads, and the pane shown, hidden, widened and remembered. Each test starts the
// editor once or twice: the suite also runs in the emulated 32-bit machine.

#include "EditorFixture.h"
#include "PreviewFiles.h"
#include "archive/RefPackEncoder.h"
#include "editor/Resource.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

using ::testing::AnyOf;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using namespace preview_files;

namespace {

class PreviewTest : public EditorTest
{
protected:
    HWND Pane() { return App().Item(IDC_PREVIEW); }
    HWND PaneItem(int id) { return App().PreviewItem(id); }
    std::string PaneText() { return desktop::GetText(PaneItem(IDC_PREVIEW_TEXT)); }
    // Selects the one entry `name` and returns what the pane says of it once it is shown.
    std::string Preview(const std::string& name)
    {
        App().SelectNames({name});
        return App().WaitForPreviewOf(name);
    }
    // The splitter at the pane's left edge dragged `by` pixels to the left (right when < 0).
    void DragSplitter(int by)
    {
        desktop::Post(Pane(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 40));
        desktop::Post(Pane(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(static_cast<WORD>(2 - by), 40));
        desktop::Post(Pane(), WM_LBUTTONUP, 0, MAKELPARAM(static_cast<WORD>(2 - by), 40));
        App().Sync();
    }
    // The window as large as the screen allows here, and the pane 400 pixels wider, room for
    // the widest hex lines.
    void WidenPane()
    {
        SetWindowPos(App().MainWindow(), nullptr, 0, 0, 1260, 960, SWP_NOZORDER | SWP_NOACTIVATE);
        App().Sync();
        DragSplitter(400);
    }
};

COLORREF Rgb(int r, int g, int b)
{
    return RGB(r, g, b);
}

std::string DescribeColour(COLORREF colour)
{
    return "(" + std::to_string(GetRValue(colour)) + ", " + std::to_string(GetGValue(colour)) + ", " +
           std::to_string(GetBValue(colour)) + ")";
}

// The checkerboard's grey at (x, y) of the picture, and a colour blended over it.
int Checker(int x, int y)
{
    return ((x / 8) + (y / 8)) % 2 != 0 ? 204 : 255;
}
int Over(int channel, int alpha, int back)
{
    return (channel * alpha + back * (255 - alpha) + 127) / 255;
}

// 32 x 32: the left half opaque red; the right half blue, clear above and half clear below.
Bgra QuarterPicture(uint32_t x, uint32_t y)
{
    if (x < 16)
        return {0, 0, 255, 255};
    return {255, 0, 0, static_cast<uint8_t>(y < 16 ? 0 : 128)};
}

// Whether some pixel of the control's top left leans to one colour (0 red, 1 green, 2 blue):
// that channel well above the other two, as a glyph in that colour is drawn, smoothed or not.
bool ShowsColour(desktop::EditorProgram& app, HWND control, int channel)
{
    RECT client{};
    GetClientRect(control, &client);
    const int width = std::min<int>(client.right, 320), height = std::min<int>(client.bottom, 80);
    app.ScreenPixel(control, 0, 0);  // on top, painted
    POINT origin{0, 0};
    ClientToScreen(control, &origin);
    for (const uint32_t pixel : desktop::ScreenPixels({origin.x, origin.y, origin.x + width, origin.y + height})) {
        const int rgb[3] = {static_cast<int>(pixel >> 16), static_cast<int>((pixel >> 8) & 0xFF),
                            static_cast<int>(pixel & 0xFF)};
        if (rgb[channel] - std::max(rgb[(channel + 1) % 3], rgb[(channel + 2) % 3]) > 60)
            return true;
    }
    return false;
}

TEST_F(PreviewTest, TextsSoundsAndOtherBytesAreShownAsStoredAndBrokenOnesSayWhy)
{
    const std::string text = "[Compressed]\nkey = value value value value value\n";
    const std::vector<uint8_t> stream = EncodeRefPack(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    std::vector<uint8_t> cutStream = stream;
    cutStream.resize(cutStream.size() / 2);
    std::string noWidth = Tga32(4, 4, QuarterPicture);
    noWidth[12] = noWidth[13] = 0;
    std::string hugeDds = DdsArgb(1, 1, QuarterPicture);
    hugeDds[12] = hugeDds[13] = hugeDds[16] = hugeDds[17] = '\xFF';  // 65,535 x 65,535 declared
    std::string counting;
    for (int i = 0; i < 70000; ++i)
        counting += static_cast<char>(i % 256);
    // A short hex line keeps the bars' column: three spaces for each missing byte.
    const std::string tinyHex =
        "00000000  42 49 47 00 01 " + std::string(3 * 3, ' ') + " " + std::string(8 * 3, ' ') + " |BIG..|\r\n";

    struct Case {
        const char* name;
        std::string stored;
        std::string headline;  // what the line below the name says, or how it starts
        std::string shown;     // the text control's text, where it shows one
        bool headlineStartsOnly = false;
    };
    const Case cases[] = {
        {"unix.ini", "[game]\nlevel=1\n", "Text, 2 lines", "[game]\r\nlevel=1\r\n"},
        {"dos.txt", "one\r\ntwo\r\nthree", "Text, 3 lines", "one\r\ntwo\r\nthree"},
        {"mac.txt", "one\rtwo\r", "Text, 2 lines", "one\r\ntwo\r\n"},
        {"latin.txt", "caf\xE9 na\xEFve\n", "Text, 1 line", "caf\xE9 na\xEFve\r\n"},
        {"packed.ini", std::string(stream.begin(), stream.end()), "Text, 2 lines, stored compressed",
         "[Compressed]\r\nkey = value value value value value\r\n"},
        {"tiny.bin", std::string("BIG\0\x01", 5), "5 bytes in hex", tinyHex},
        {"counting.bin", counting, "70,000 bytes; the first 65,536 in hex", ""},
        {"voice.wav", Wav16(2, 22050, 33075), "PCM, 16-bit, stereo, 22050 Hz, 1.50 s", ""},
        {"no-width.tga", noWidth, "Cannot show this TGA image: ", "", true},
        {"cut.dds", DdsArgb(32, 32, QuarterPicture).substr(0, 400), "Cannot show this DDS image: ", "", true},
        {"huge.dds", hugeDds, "Cannot show this DDS image: ", "", true},
        {"cut.bmp", Bmp24(32, 32, QuarterPicture).substr(0, 100), "Cannot show this BMP image: ", "", true},
        {"no-format.wav", std::string("RIFF\x04\0\0\0WAVE", 12), "Cannot show this sound: ", "", true},
        {"cut-stream.ini", std::string(cutStream.begin(), cutStream.end()),
         "Cannot unpack this entry: compressed stream broken", "", true},
    };
    ArchiveBuilder archive;
    for (const Case& c : cases)
        archive.Add(c.name, c.stored);
    desktop::EditorProgram& app = LaunchOn(WriteArchive(archive));
    WidenPane();  // hex lines of 16 bytes
    for (const Case& c : cases) {
        const std::string headline = Preview(c.name);
        if (c.headlineStartsOnly) {
            EXPECT_THAT(headline, StartsWith(c.headline)) << c.name;
        } else {
            EXPECT_EQ(headline, c.headline) << c.name;
        }
        if (!c.shown.empty()) {
            EXPECT_EQ(PaneText(), c.shown) << c.name;
        }
    }

    Preview("counting.bin");
    const std::string hex = PaneText();
    EXPECT_EQ(hex.substr(0, hex.find("\r\n")),
              "00000000  00 01 02 03 04 05 06 07  08 09 0A 0B 0C 0D 0E 0F  |................|");
    EXPECT_EQ(std::count(hex.begin(), hex.end(), '\n'), 4096) << "64 KiB, 16 bytes a line";
    EXPECT_THAT(hex, HasSubstr("\r\n0000FFF0  F0 F1 F2 F3 F4 F5 F6 F7  F8 F9 FA FB FC FD FE FF  |................|\r\n"));

    // Play neither hangs nor fails without a sound device; Stop stops.
    Preview("voice.wav");
    desktop::Click(PaneItem(IDC_PREVIEW_PLAY));
    app.Sync();
    EXPECT_THAT(desktop::GetText(PaneItem(IDC_PREVIEW_SOUND)),
                AnyOf("Playing.", "There is no sound device to play it on.", "The system could not play it."));
    desktop::Click(PaneItem(IDC_PREVIEW_STOP));
    app.Sync();
    EXPECT_EQ(desktop::GetText(PaneItem(IDC_PREVIEW_SOUND)), "Stopped.");

    // An entry added but not saved is shown from its file.
    const std::string added = WriteFile("in\\added.txt", "not saved yet\n");
    app.DropOnList({added});
    EXPECT_THAT(AnswerBox().text, StartsWith("Added 1"));
    EXPECT_EQ(Preview("added.txt"), "Text, 1 line");
    EXPECT_EQ(PaneText(), "not saved yet\r\n");
    desktop::Post(app.MainWindow(), WM_CLOSE, 0, 0);
    app.Press(app.WaitForDialogWith(IDC_DONT_SAVE), IDC_DONT_SAVE);
    EXPECT_EQ(app.WaitForExit(), 0u);
}

// Each line of a hex view, read from the pane: its offset, its bytes in hex and as characters
// between bars.
struct HexLine {
    std::string offset, hex, characters;
};
std::vector<HexLine> HexLines(const std::string& text)
{
    std::vector<HexLine> lines;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find("\r\n", start);
        end = end == std::string::npos ? text.size() : end;
        const std::string line = text.substr(start, end - start);
        const size_t bar = line.find('|');
        HexLine parsed;
        parsed.offset = line.substr(0, 8);
        if (bar != std::string::npos && line.size() > bar + 1 && line.back() == '|') {
            parsed.hex = line.substr(8, bar - 8);
            parsed.characters = line.substr(bar + 1, line.size() - bar - 2);
        }
        lines.push_back(parsed);
        start = end + 2;
    }
    return lines;
}

// The hex view's lines hold as many bytes as the pane's width takes (16, 8 or 4), so the
// offset, the hex and the characters of a line are all in sight and no bar scrolls sideways,
// at the window's first size and after the pane is widened or narrowed.
TEST_F(PreviewTest, HexLinesFitThePaneAndFollowItsWidth)
{
    std::string bytes;
    for (int i = 0; i < 100; ++i)
        bytes += static_cast<char>(i % 2 != 0 ? 'a' + i % 26 : i);  // with control bytes: not a text
    ArchiveBuilder archive;
    archive.Add("data.bin", bytes);
    LaunchOn(WriteArchive(archive));
    EXPECT_EQ(Preview("data.bin"), "100 bytes in hex");
    const HWND view = PaneItem(IDC_PREVIEW_TEXT);

    // What the pane shows, at the width it now has, once its lines are laid out for it (a slow
    // machine may be read while the view is filled again): the bytes a line, checked line by
    // line against the bytes written.
    const auto bytesPerLine = [&](const char* when) -> size_t {
        std::vector<HexLine> lines;
        size_t perLine = 0;
        desktop::WaitUntil(
            [&] {
                if ((GetWindowLongA(view, GWL_STYLE) & WS_HSCROLL) != 0)
                    return false;
                lines = HexLines(desktop::GetText(view));
                perLine = lines.size() < 2 ? 0 : std::strtoul(lines[1].offset.c_str(), nullptr, 16);
                return perLine > 0 && lines.size() == (bytes.size() + perLine - 1) / perLine &&
                       !lines.back().characters.empty();
            },
            desktop::kDefaultTimeoutMs, std::string("whole lines and no horizontal scroll bar ") + when);
        EXPECT_THAT(perLine, AnyOf(16u, 8u, 4u)) << when;
        for (size_t i = 0; i < lines.size(); ++i) {
            const std::string own = bytes.substr(i * perLine, perLine);
            std::string characters;
            for (const char c : own)
                characters += c >= 0x20 && c < 0x7F ? c : '.';
            char offset[9];
            std::snprintf(offset, sizeof(offset), "%08X", static_cast<unsigned>(i * perLine));
            EXPECT_EQ(lines[i].offset, offset) << when << ", line " << i;
            EXPECT_EQ(lines[i].characters, characters) << when << ", line " << i;
            char first[4];
            std::snprintf(first, sizeof(first), "%02X ", static_cast<unsigned char>(own[0]));
            EXPECT_THAT(lines[i].hex, StartsWith(std::string("  ") + first)) << when << ", line " << i;
        }
        return perLine;
    };
    EXPECT_LT(bytesPerLine("at the window's first size"), 16u) << "the pane is narrower than a line of 16 at first";

    WidenPane();
    EXPECT_EQ(bytesPerLine("once the pane is widened"), 16u);
    // Narrowed, then widened again, a little at a time (how far a width reaches depends on the
    // screen and the font): the bytes a line follow, 16 then 8 then 4, and back.
    const auto follow = [&](int by, const std::vector<size_t>& expected) {
        std::vector<size_t> seen = {bytesPerLine("before the pane is dragged")};
        for (int step = 0; step < 60 && seen.size() < expected.size(); ++step) {
            DragSplitter(by);
            const size_t now = bytesPerLine(by < 0 ? "while it is narrowed" : "while it is widened");
            if (now != seen.back())
                seen.push_back(now);
        }
        EXPECT_EQ(seen, expected) << "dragged " << by << " pixels at a time";
    };
    follow(-20, {16, 8, 4});
    follow(20, {4, 8, 16});
}

TEST_F(PreviewTest, IniSectionsKeysAndCommentsAreHighlightedAndOtherTextIsNot)
{
    ArchiveBuilder archive;
    archive.Add("section.ini", "[Section]\n").Add("key.ini", "Key = 1\n").Add("comment.ini", "; a comment\n")
        .Add("plain.txt", "[Section]\nKey = 1 ; not an INI file\n");
    desktop::EditorProgram& app = LaunchOn(WriteArchive(archive));
    HWND text = PaneItem(IDC_PREVIEW_TEXT);
    const struct {
        const char* name;
        int channel;  // 0 red, 1 green, 2 blue
        const char* role;
    } cases[] = {{"section.ini", 2, "a section in blue"}, {"key.ini", 0, "a key in red"},
                 {"comment.ini", 1, "a comment in green"}};
    for (const auto& c : cases) {
        Preview(c.name);
        EXPECT_TRUE(ShowsColour(app, text, c.channel)) << c.role;
    }
    Preview("plain.txt");
    for (int channel = 0; channel < 3; ++channel)
        EXPECT_FALSE(ShowsColour(app, text, channel)) << "a .txt file in colour " << channel;
}

TEST_F(PreviewTest, PicturesShowTheirPixelsWithAlphaOverTheCheckerboard)
{
    struct Case {
        const char* name;
        std::string bytes;
        const char* format;
    };
    const Case cases[] = {
        {"quarters.tga", Tga32(32, 32, QuarterPicture), "TGA, 32-bit true colour with alpha, uncompressed"},
        {"quarters-rle.tga", Tga32(32, 32, QuarterPicture, true), "TGA, 32-bit true colour with alpha, RLE"},
        {"quarters.dds", DdsArgb(32, 32, QuarterPicture), "DDS, 32-bit RGBA"},
    };
    ArchiveBuilder archive;
    for (const Case& c : cases)
        archive.Add(c.name, c.bytes);
    archive.Add("wide.tga", Tga32(2048, 1024, [](uint32_t x, uint32_t) {
        return x < 1024 ? Bgra{0, 0, 255, 255} : Bgra{0, 255, 0, 255};
    }, true));
    // No alpha: green above, yellow below, stored bottom row first.
    archive.Add("halves.bmp", Bmp24(32, 32, [](uint32_t, uint32_t y) {
        return y < 16 ? Bgra{0, 255, 0, 255} : Bgra{0, 255, 255, 255};
    }));
    desktop::EditorProgram& app = LaunchOn(WriteArchive(archive));
    HWND picture = PaneItem(IDC_PREVIEW_PICTURE);

    struct Probe {
        int x, y;
        COLORREF expected;
    };
    const Probe probes[] = {
        {4, 4, Rgb(255, 0, 0)},                 // opaque red
        {20, 4, Rgb(Checker(20, 4), Checker(20, 4), Checker(20, 4))},    // clear: the light square
        {28, 4, Rgb(Checker(28, 4), Checker(28, 4), Checker(28, 4))},    // clear: the dark square
        {20, 20, Rgb(Over(0, 128, Checker(20, 20)), Over(0, 128, Checker(20, 20)), Over(255, 128, Checker(20, 20)))},
        {28, 20, Rgb(Over(0, 128, Checker(28, 20)), Over(0, 128, Checker(28, 20)), Over(255, 128, Checker(28, 20)))},
    };
    for (const Case& c : cases) {
        const std::string headline = Preview(c.name);
        EXPECT_THAT(headline, StartsWith(std::string(c.format))) << c.name;
        EXPECT_THAT(headline, HasSubstr("32 x 32")) << c.name;
        const RECT shown = desktop::WindowRect(picture);
        EXPECT_EQ(shown.right - shown.left, 32) << c.name << ": drawn at its size";
        EXPECT_EQ(shown.bottom - shown.top, 32) << c.name;
        for (const Probe& probe : probes)
            EXPECT_EQ(DescribeColour(app.ScreenPixel(picture, probe.x, probe.y)), DescribeColour(probe.expected))
                << c.name << " at " << probe.x << ", " << probe.y;
    }
    EXPECT_THAT(Preview("halves.bmp"), StartsWith("BMP, 24-bit RGB, bottom-up, 32 x 32"));
    EXPECT_EQ(DescribeColour(app.ScreenPixel(picture, 10, 4)), DescribeColour(Rgb(0, 255, 0)));
    EXPECT_EQ(DescribeColour(app.ScreenPixel(picture, 10, 28)), DescribeColour(Rgb(255, 255, 0)));

    // Larger than the pane: shrunk to its width, its proportions kept.
    EXPECT_THAT(Preview("wide.tga"), HasSubstr("2,048 x 1,024"));
    const RECT shown = desktop::WindowRect(picture);
    const int width = shown.right - shown.left, height = shown.bottom - shown.top;
    RECT pane{};
    GetClientRect(Pane(), &pane);
    EXPECT_LT(width, pane.right) << "it fits the pane";
    EXPECT_GT(width, pane.right / 2) << "and fills its width";
    EXPECT_NEAR(width, 2 * height, 2) << "its proportions kept";
    EXPECT_EQ(DescribeColour(app.ScreenPixel(picture, width / 4, height / 2)), DescribeColour(Rgb(255, 0, 0)));
    EXPECT_EQ(DescribeColour(app.ScreenPixel(picture, width * 3 / 4, height / 2)), DescribeColour(Rgb(0, 255, 0)));
}

TEST_F(PreviewTest, ANewerSelectionReplacesAnOlderOneAndSeveralAreCounted)
{
    std::string big;
    while (big.size() < 3u * 1024 * 1024)
        big += "Key = a long line of a large text entry, read off the window's thread\n";
    ArchiveBuilder archive;
    archive.Add("big.ini", big).Add("small.ini", "[Small]\n").Add("third.txt", "3\n");
    desktop::EditorProgram& app = LaunchOn(WriteArchive(archive));

    app.SelectNames({"big.ini"});
    app.SelectNames({"small.ini"});  // at once, while the large one is read
    EXPECT_EQ(app.WaitForPreviewOf("small.ini"), "Text, 1 line");
    Sleep(300);  // whatever the older preview had left to do
    app.Sync();
    EXPECT_EQ(app.PreviewInfo(), "small.ini\r\nText, 1 line");
    EXPECT_EQ(PaneText(), "[Small]\r\n");

    app.SelectNames({"big.ini", "small.ini", "third.txt"});
    app.WaitForPreviewNote("3 entries selected");
    EXPECT_EQ(PaneText(), "");
    app.SelectNames({});
    app.WaitForPreviewNote("The whole archive: 3 entries shown. Select one to preview it.");
}

TEST_F(PreviewTest, ThePaneHidesShowsTakesTabAndKeepsItsWidth)
{
    ArchiveBuilder archive;
    archive.Add("a.txt", "a\n");
    desktop::EditorProgram& app = LaunchOn(WriteArchive(archive));
    Preview("a.txt");
    HWND list = app.Item(IDC_ENTRIES);
    const int listWidth = desktop::WindowRect(list).right - desktop::WindowRect(list).left;

    // Tab goes from the list into the pane, and on to the filter box.
    app.Command(ID_EDIT_FIND);
    app.PressKey(IDC_FILTER, VK_TAB);
    app.PressKey(IDC_FOLDERS, VK_TAB);
    EXPECT_EQ(desktop::DescribeWindow(desktop::FocusOf(app.MainWindow())), desktop::DescribeWindow(list));
    desktop::PressKey(list, VK_TAB);
    app.Sync();
    EXPECT_EQ(desktop::DescribeWindow(desktop::FocusOf(app.MainWindow())),
              desktop::DescribeWindow(PaneItem(IDC_PREVIEW_TEXT)));
    desktop::PressKey(PaneItem(IDC_PREVIEW_TEXT), VK_TAB);
    app.Sync();
    EXPECT_EQ(desktop::DescribeWindow(desktop::FocusOf(app.MainWindow())), desktop::DescribeWindow(app.Item(IDC_FILTER)));

    // View > Preview Pane, and Ctrl+P in the program's own accelerator table.
    char exe[MAX_PATH] = "";
    DWORD length = sizeof(exe);
    ASSERT_TRUE(QueryFullProcessImageNameA(app.Process().Handle(), 0, exe, &length));
    HMODULE program = LoadLibraryExA(exe, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(program, nullptr);
    HACCEL table = LoadAcceleratorsA(program, MAKEINTRESOURCEA(IDR_EDITOR));
    std::vector<ACCEL> keys(static_cast<size_t>(CopyAcceleratorTableA(table, nullptr, 0)));
    CopyAcceleratorTableA(table, keys.data(), static_cast<int>(keys.size()));
    DestroyAcceleratorTable(table);
    FreeLibrary(program);
    EXPECT_TRUE(std::any_of(keys.begin(), keys.end(), [](const ACCEL& key) {
        return key.cmd == ID_VIEW_PREVIEW && key.key == 'P' && key.fVirt == (FVIRTKEY | FCONTROL);
    })) << "Ctrl+P shows and hides the pane";
    app.Command(ID_VIEW_PREVIEW);
    EXPECT_FALSE(IsWindowVisible(Pane()));
    EXPECT_GT(desktop::WindowRect(list).right - desktop::WindowRect(list).left, listWidth) << "the list takes its room";
    app.Command(ID_VIEW_PREVIEW);
    EXPECT_TRUE(IsWindowVisible(Pane()));
    EXPECT_EQ(app.WaitForPreviewOf("a.txt"), "Text, 1 line");

    // The splitter at the pane's left edge, dragged 60 pixels to the left.
    const int before = desktop::WindowRect(Pane()).right - desktop::WindowRect(Pane()).left;
    desktop::Post(Pane(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 40));
    desktop::Post(Pane(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(static_cast<WORD>(-58), 40));
    desktop::Post(Pane(), WM_LBUTTONUP, 0, MAKELPARAM(static_cast<WORD>(-58), 40));
    app.Sync();
    const int widened = desktop::WindowRect(Pane()).right - desktop::WindowRect(Pane()).left;
    EXPECT_EQ(widened, before + 60);
    CloseExpectingCleanExit();

    desktop::EditorProgram& again = LaunchOn(PathIn("test.big"));
    EXPECT_EQ(desktop::WindowRect(again.Item(IDC_PREVIEW)).right - desktop::WindowRect(again.Item(IDC_PREVIEW)).left,
              widened);
    again.Command(ID_VIEW_PREVIEW);
    CloseExpectingCleanExit();
    EXPECT_FALSE(IsWindowVisible(Launch().Item(IDC_PREVIEW))) << "hidden stays hidden";
    CloseExpectingCleanExit();
}

TEST_F(PreviewTest, ASaveOrAnExtractWhileThePaneReadsTheArchiveEndsWellAndSoDoesThePreview)
{
    std::string big;
    while (big.size() < 3u * 1024 * 1024)
        big += "a line of a large entry that the preview reads while the archive is saved\n";
    ArchiveBuilder archive;
    archive.Add("big.txt", big).Add("other.txt", "other\n");
    const std::string path = WriteArchive(archive);
    desktop::EditorProgram& app = LaunchOn(path);
    for (const char* added : {"added0.txt", "added1.txt"}) {
        app.DropOnList({WriteFile(std::string("in\\") + added, added)});
        EXPECT_THAT(AnswerBox().text, StartsWith("Added 1"));
        app.SelectNames({"big.txt"});
        app.Command(ID_FILE_SAVE);  // at once, while the preview reads the archive
        app.WaitIdle(30000);
        if (HWND box = FindMessageBox(app.ProcessId()))
            ADD_FAILURE() << "the save reported: " << ReadMessageBox(box).text;
    }
    EXPECT_EQ(app.Title(), "test.big - Tarnquil Editor");
    EXPECT_THAT(Preview("big.txt"), StartsWith("Text, "));
    EXPECT_EQ(PaneText().size(), big.size() + big.size() / 74) << "every LF shown as CR LF";

    // An extract reads beside the pane: neither stops the other.
    const std::string out = PathIn("out");
    MakeFolders(out);
    app.SelectNames({"other.txt"});
    app.CommandWithoutWaiting(ID_EXTRACT_ALL);
    desktop::ChooseFolderInBrowser(app.Process().Handle(), desktop::WaitForFolderBrowser(app.ProcessId()), out);
    app.SelectNames({"big.txt"});
    EXPECT_THAT(AnswerBox(30000).text, StartsWith("Extracted 4 of 4 entries"));
    EXPECT_THAT(app.WaitForPreviewOf("big.txt"), StartsWith("Text, "));
    EXPECT_EQ(ReadWholeFile(out + "\\big.txt"), big);
    const ArchiveOnDisk disk = ReadArchiveOnDisk(path);
    EXPECT_EQ(disk.entries.count("added0.txt") + disk.entries.count("added1.txt"), 2u);
    EXPECT_EQ(disk.entries.at("big.txt"), big);
    CloseExpectingCleanExit();
}

}  // namespace
