// The name comparison of a stack and the rule that ranks a game folder's archives.
#include "engine/GameFolderOrder.h"
#include "engine/GameName.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

TEST(GameNameTest, NamesAreOneWhateverTheirLetterCaseAndSeparators)
{
    const struct
    {
        const char* a;
        const char* b;
        int order;  // the sign of CompareGameNames(a, b)
    } cases[] = {
        {"Data\\INI\\x.ini", "data/ini/X.INI", 0},
        {"a/b\\c", "A\\B/C", 0},
        {"", "", 0},
        {"caf\xC9.txt", "caf\xE9.txt", -1},  // only ASCII letters fold
        {"a.ini", "a.ini2", -1},             // a prefix first
        {"_mod.big", "Window.big", -1},      // '_' before any letter once folded
        {"Data\\x", "data0", 1},             // '\' (0x5C) after '0' (0x30)
        {"z", "\xE0", -1},                   // bytes of 128 and above after ASCII
    };
    for (const auto& c : cases) {
        const int expected = c.order;
        const int got = CompareGameNames(c.a, c.b);
        EXPECT_EQ(got < 0 ? -1 : got > 0 ? 1 : 0, expected) << c.a << " / " << c.b;
        const int back = CompareGameNames(c.b, c.a);
        EXPECT_EQ(back < 0 ? 1 : back > 0 ? -1 : 0, expected) << c.b << " / " << c.a;
        EXPECT_EQ(SameGameName(c.a, c.b), expected == 0) << c.a << " / " << c.b;
        if (expected == 0) {
            EXPECT_EQ(GameNameHash(c.a), GameNameHash(c.b)) << c.a;
        }
    }
}

TEST(GameNameTest, PatternsMatchWithLetterCaseLeftOut)
{
    std::string scratch;
    EXPECT_TRUE(MatchesGamePattern(FoldedGameName("DATA/INI/*.INI"), "data\\ini\\x.ini", scratch));
    EXPECT_TRUE(MatchesGamePattern(FoldedGameName("*.Wav"), "Sounds\\STEP.WAV", scratch));
    EXPECT_FALSE(MatchesGamePattern(FoldedGameName("*.wav"), "step.wave", scratch));
}

TEST(GameNameTest, EachOrderRanksTheArchivesOfAGameFolderItsOwnWay)
{
    const std::vector<std::string> found = {"INIZH.big", "aaa.big", "Data\\INI\\INIZH.big",
                                            "600_Patch.big", "_mod.big", "Window.big"};
    const struct
    {
        LayerOrder order;
        std::vector<std::string> ranked;
    } cases[] = {
        {LayerOrder::Game,
         {"600_Patch.big", "_mod.big", "aaa.big", "Data\\INI\\INIZH.big", "INIZH.big", "Window.big"}},
        {LayerOrder::Bytes,
         {"600_Patch.big", "Data\\INI\\INIZH.big", "INIZH.big", "Window.big", "_mod.big", "aaa.big"}},
        {LayerOrder::Reverse,
         {"Window.big", "INIZH.big", "Data\\INI\\INIZH.big", "aaa.big", "_mod.big", "600_Patch.big"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> ranked = found;
        std::sort(ranked.begin(), ranked.end(),
                  [&](const std::string& a, const std::string& b) { return ComesFirst(a, b, c.order); });
        EXPECT_EQ(ranked, c.ranked) << LayerOrderName(c.order);
        LayerOrder parsed = LayerOrder::Game;
        EXPECT_TRUE(ParseLayerOrder(LayerOrderName(c.order), parsed));
        EXPECT_EQ(parsed, c.order);
    }
    // Two paths that fold to one still have an order (on Linux both can exist).
    EXPECT_TRUE(ComesFirst("A.big", "a.big", LayerOrder::Game));
    EXPECT_FALSE(ComesFirst("a.big", "A.big", LayerOrder::Game));
    LayerOrder ignored;
    EXPECT_FALSE(ParseLayerOrder("alphabetical", ignored));
}

}  // namespace
