#include "cli/CommandStack.h"

#include "cli/ConsoleReport.h"
#include "cli/Messages.h"
#include "engine/GameFolderLayers.h"

const char kStackOptionsHelp[] =
    "Stack options: archives and folders seen as one, as a game of the family sees\n"
    "them; of the copies of a name the first layer's wins and shadows the others.\n"
    "  -L, --layer PATH   one layer: an archive, or a folder, whose loose files (every\n"
    "                     file below it but the *.big archives, named relative to it\n"
    "                     with '\\') make the layer; repeat it, highest first\n"
    "  --game DIR         a game's folder: its loose files first, then every *.big\n"
    "                     below it, subfolders included, ranked by --order\n"
    "  --base DIR         with --game, the base game's folder (Generals under Zero\n"
    "                     Hour): its *.big archives after the game's, ranked the same\n"
    "                     way; its loose files are not used, as the game does not\n"
    "  --order RULE       how the archives below --game and --base are ranked:\n"
    "                     game     (default) their paths below the folder in\n"
    "                              ascending order, letter case and '\\' against '/'\n"
    "                              left out: the first one wins, so \"600_Patch.big\"\n"
    "                              wins over \"INIZH.big\", and \"Data\\INI\\INIZH.big\"\n"
    "                              over \"INIZH.big\"\n"
    "                     bytes    the same paths in the order of their bytes, upper\n"
    "                              case before lower case\n"
    "                     reverse  the game order turned round: the last one wins\n"
    "Layers given with --layer (or as operands) come before those of --game. Two\n"
    "names are one when they differ only in the case of ASCII letters or in '\\'\n"
    "against '/', as the game looks them up; of a name one archive holds twice, its\n"
    "later entry wins. A layer that cannot be read is reported, and the others are\n"
    "still used.\n";

std::vector<KnownOption> WithStackOptions(std::vector<KnownOption> known)
{
    known.push_back({'L', "layer", true});
    known.push_back({0, "game", true});
    known.push_back({0, "base", true});
    known.push_back({0, "order", true});
    return known;
}

bool HasStackOptions(const ParsedArguments& parsed)
{
    return parsed.Has("layer") || parsed.Has("game") || parsed.Has("base") || parsed.Has("order");
}


bool OpenStackOrReport(const char* command, const char* help, const ParsedArguments& parsed,
                       const std::vector<std::string>& layers, CArchiveStack& stack, bool& allRead)
{
    std::vector<LayerSource> sources;
    for (const std::string& path : parsed.Values("layer"))
        sources.push_back(LayerSourceFor(path));
    for (const std::string& path : layers)
        sources.push_back(LayerSourceFor(path));

    LayerOrder order = LayerOrder::Game;
    if (parsed.Has("order") && !ParseLayerOrder(parsed.Value("order"), order)) {
        BadUsage(command, "--order takes game, bytes or reverse", help);
        return false;
    }
    if (parsed.Has("base") && !parsed.Has("game")) {
        BadUsage(command, "--base goes with --game", help);
        return false;
    }
    if (parsed.Has("game")) {
        std::string error;
        if (!AddGameFolderLayers(parsed.Value("game"), parsed.Value("base"), order, sources, error)) {
            cli::PrintError(std::string(command) + ": " + error);
            return false;
        }
    }
    if (sources.empty()) {
        BadUsage(command, "expects the layers of a stack (--layer, --game)", help);
        return false;
    }
    CConsoleReport report("", "");
    const size_t readable = stack.Open(sources, report);
    allRead = readable == stack.LayerCount();
    if (readable == 0) {
        cli::PrintError(std::string(command) + ": no layer of the stack can be read");
        return false;
    }
    return true;
}
