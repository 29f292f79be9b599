#include "engine/GameFolderLayers.h"

#include "engine/FolderFiles.h"

#include <algorithm>

namespace {

bool AddArchivesBelow(const std::string& folder, LayerOrder order, std::vector<LayerSource>& layers,
                      std::string& error)
{
    FolderContents contents;
    if (!ListFolderContents(folder, contents, error))
        return false;
    std::stable_sort(contents.archives.begin(), contents.archives.end(),
                     [order](const FolderFile& a, const FolderFile& b) {
                         return ComesFirst(a.name, b.name, order);
                     });
    for (const FolderFile& archive : contents.archives)
        layers.push_back(LayerSource{LayerKind::Archive, archive.path});
    return true;
}

}  // namespace

bool AddGameFolderLayers(const std::string& game, const std::string& base, LayerOrder order,
                         std::vector<LayerSource>& layers, std::string& error)
{
    layers.push_back(LayerSource{LayerKind::Folder, game});
    if (!AddArchivesBelow(game, order, layers, error))
        return false;
    return base.empty() || AddArchivesBelow(base, order, layers, error);
}
