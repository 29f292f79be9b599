#pragma once

#include <string>

// Which of two archives below one game folder the game finds first, and so which one's copy
// of a name it uses. The public descriptions agree that the first archive found wins and that
// mods win by names that sort early ("600_GamePatch.big" before "INIZH.big"), that archives in
// subfolders are found as well, and that names are compared without regard to letter case;
// they do not agree on how the order is reached everywhere (reimplementations scan in the
// order their file system gives, some let later archives win), so the rule is this one
// function and the stack options can choose another.
enum class LayerOrder
{
    Game,     // the paths relative to the folder in ascending order of GameName.h: first wins
    Bytes,    // the same paths in ascending order of their bytes, letter case counted
    Reverse,  // Game's order turned round: the last archive in that order wins
};

// "game", "bytes" or "reverse"; false for anything else.
bool ParseLayerOrder(const std::string& text, LayerOrder& order);
const char* LayerOrderName(LayerOrder order);

// True when the archive at `a` (a path relative to the game folder, components joined with
// '\') takes precedence over the one at `b` under `order`.
bool ComesFirst(const std::string& a, const std::string& b, LayerOrder order);
