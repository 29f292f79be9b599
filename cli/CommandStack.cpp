#include "cli/CommandStack.h"

#include "cli/ConsoleReport.h"
#include "cli/Messages.h"
#include "engine/GameFolderLayers.h"

#include <iterator>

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

const char kSideOptionsHelp[] =
    "Each side is an archive, a folder (its loose files, as --layer takes one) or a\n"
    "stack; a side given as an operand is a stack of that one layer. A side given\n"
    "with options takes the stack options above with \"old-\" or \"new-\" before\n"
    "them, and then no operand:\n"
    "  --old-layer PATH, --old-game DIR, --old-base DIR, --old-order RULE\n"
    "  --new-layer PATH, --new-game DIR, --new-base DIR, --new-order RULE\n"
    "What each side shows is what the game sees of it: the winning copy of each\n"
    "name, names compared as the game compares them.\n";

std::vector<KnownOption> WithStackOptions(std::vector<KnownOption> known)
{
    known.push_back({'L', "layer", true});
    known.push_back({0, "game", true});
    known.push_back({0, "base", true});
    known.push_back({0, "order", true});
    return known;
}

bool HasStackOptions(const ParsedArguments& parsed, const std::string& prefix)
{
    return parsed.Has(prefix + "layer") || parsed.Has(prefix + "game") ||
           parsed.Has(prefix + "base") || parsed.Has(prefix + "order");
}

std::vector<KnownOption> WithSideStackOptions(std::vector<KnownOption> known)
{
    // Long names must outlive the parse: they are spelled out here.
    static const KnownOption kSides[] = {
        {0, "old-layer", true}, {0, "old-game", true}, {0, "old-base", true}, {0, "old-order", true},
        {0, "new-layer", true}, {0, "new-game", true}, {0, "new-base", true}, {0, "new-order", true},
    };
    known.insert(known.end(), std::begin(kSides), std::end(kSides));
    return known;
}

bool OpenStackOrReport(const char* command, const char* help, const ParsedArguments& parsed,
                       const std::vector<std::string>& layers, CArchiveStack& stack, bool& allRead,
                       const std::string& prefix)
{
    const std::string layerOption = prefix + "layer", gameOption = prefix + "game",
                      baseOption = prefix + "base", orderOption = prefix + "order";
    std::vector<LayerSource> sources;
    for (const std::string& path : parsed.Values(layerOption))
        sources.push_back(LayerSourceFor(path));
    for (const std::string& path : layers)
        sources.push_back(LayerSourceFor(path));

    LayerOrder order = LayerOrder::Game;
    if (parsed.Has(orderOption) && !ParseLayerOrder(parsed.Value(orderOption), order)) {
        BadUsage(command, "--" + orderOption + " takes game, bytes or reverse", help);
        return false;
    }
    if (parsed.Has(baseOption) && !parsed.Has(gameOption)) {
        BadUsage(command, "--" + baseOption + " goes with --" + gameOption, help);
        return false;
    }
    if (parsed.Has(gameOption)) {
        std::string error;
        if (!AddGameFolderLayers(parsed.Value(gameOption), parsed.Value(baseOption), order, sources,
                                 error)) {
            cli::PrintError(std::string(command) + ": " + error);
            return false;
        }
    }
    if (sources.empty()) {
        BadUsage(command, "expects the layers of a stack (--" + layerOption + ", --" + gameOption + ")",
                 help);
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

bool OpenSidesOrReport(const char* command, const char* help, const ParsedArguments& parsed,
                       CArchiveStack& oldStack, CArchiveStack& newStack, bool& allRead)
{
    const bool oldByOptions = HasStackOptions(parsed, "old-");
    const bool newByOptions = HasStackOptions(parsed, "new-");
    const size_t wanted = (oldByOptions ? 0 : 1) + (newByOptions ? 0 : 1);
    if (parsed.operands.size() != wanted) {
        BadUsage(command,
                 wanted == 2 ? "expects OLD and NEW"
                             : wanted == 1 ? "expects one operand for the side given without options"
                                           : "takes no operand when both sides are given as options",
                 help);
        return false;
    }
    std::vector<std::string> oldLayers, newLayers;
    size_t next = 0;
    if (!oldByOptions)
        oldLayers.push_back(parsed.operands[next++]);
    if (!newByOptions)
        newLayers.push_back(parsed.operands[next++]);
    bool oldRead = true, newRead = true;
    if (!OpenStackOrReport(command, help, parsed, oldLayers, oldStack, oldRead, "old-") ||
        !OpenStackOrReport(command, help, parsed, newLayers, newStack, newRead, "new-"))
        return false;
    allRead = oldRead && newRead;
    return true;
}
