#include "engine/GameFolderOrder.h"

#include "engine/GameName.h"

#include <cstring>

bool ParseLayerOrder(const std::string& text, LayerOrder& order)
{
    if (text == "game")
        order = LayerOrder::Game;
    else if (text == "bytes")
        order = LayerOrder::Bytes;
    else if (text == "reverse")
        order = LayerOrder::Reverse;
    else
        return false;
    return true;
}

const char* LayerOrderName(LayerOrder order)
{
    switch (order) {
    case LayerOrder::Bytes:
        return "bytes";
    case LayerOrder::Reverse:
        return "reverse";
    case LayerOrder::Game:
        break;
    }
    return "game";
}

bool ComesFirst(const std::string& a, const std::string& b, LayerOrder order)
{
    // Paths that fold to one (possible on Linux only) keep an order all the same: by bytes.
    const int bytes = std::strcmp(a.c_str(), b.c_str());
    if (order == LayerOrder::Bytes)
        return bytes < 0;
    const int folded = CompareGameNames(a.c_str(), b.c_str());
    const int ascending = folded != 0 ? folded : bytes;
    return order == LayerOrder::Reverse ? ascending > 0 : ascending < 0;
}
