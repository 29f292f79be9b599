#pragma once

#include "engine/ArchiveStack.h"
#include "engine/GameFolderOrder.h"

#include <string>
#include <vector>

// The layers a game started in `game` sees, highest precedence first: the loose files below
// `game`, then the archives below it (subfolders included) in `order`, then the archives below
// `base` (the base game's folder; empty for none) in `order`. The base game's loose files are
// not looked at: the game opens loose files relative to its own folder only. Appends to
// `layers`; false with the reason when a folder cannot be listed.
bool AddGameFolderLayers(const std::string& game, const std::string& base, LayerOrder order,
                         std::vector<LayerSource>& layers, std::string& error);
