// add ARCHIVE [-C DIR] PATH... [--as NAME] [--prefix DIR] [--compress]: entries added or replaced
// in place.

#include "cli/CommandLine.h"
#include "cli/CommandArchive.h"
#include "cli/Commands.h"
#include "cli/ConsoleReport.h"
#include "cli/EditCommandText.h"
#include "cli/ExitStatus.h"
#include "cli/Messages.h"
#include "engine/EditArchive.h"
#include "engine/NameSeparator.h"

#include <string>
#include <vector>

namespace {

const char kAddHelp[] =
    "Usage: tarnquil-cli add ARCHIVE [-C DIR] PATH... [--as NAME] [--prefix DIR]\n"
    "                       [--compress] [--names game|exact] [--rewrite]\n"
    "\n"
    "Adds each file PATH under its path as given, as tar and zip store it\n"
    "(Data/INI/GameData.ini becomes the entry Data\\INI\\GameData.ini; \".\"\n"
    "components are left out), and everything below each folder PATH under names\n"
    "relative to that folder (components joined with '\\'), replacing the entries\n"
    "of the same name in place. A file given by an absolute path, or one that climbs\n"
    "out with \"..\", goes under its own name (with a note): use -C or --as. New\n"
    "entries go in name order when the archive's names are sorted by their bytes\n"
    "(as create sorts them), otherwise at the end, in name order; they take the\n"
    "separator the archive's names use.\n"
    "\n"
    "  -C, --directory DIR\n"
    "                  read the PATHs below DIR, as tar -C does: add -C mod a.big\n"
    "                  Data/INI/GameData.ini stores Data\\INI\\GameData.ini\n"
    "  --as NAME       store the one file PATH under NAME\n"
    "  --prefix DIR    put DIR and a '\\' before every name added\n"
    "  --compress      store each file added as a RefPack (QFS) stream where that\n"
    "                  makes it smaller (see create --help); entries already in\n"
    "                  the archive keep their bytes\n"
    "  --names RULE    how an added name finds the entry it replaces: game (the\n"
    "                  default) as the game looks names up, '\\' and '/' alike and\n"
    "                  ASCII letter case left out (see resolve --help), so\n"
    "                  data/ini/x.ini replaces the Data\\INI\\x.ini the game would\n"
    "                  load, keeping its stored name; exact compares the bytes as\n"
    "                  stored, '\\' and '/' alike, letter case counted\n"
    "\n";

std::string WithoutTrailingSeparators(std::string text)
{
    while (!text.empty() && (text.back() == '\\' || text.back() == '/'))
        text.pop_back();
    return text;
}

}  // namespace

int RunAdd(const std::vector<std::string>& args)
{
    const std::string help = EditCommandHelp(kAddHelp);
    ParsedArguments parsed;
    int status = kExitOk;
    if (!ParseSubcommand("add", args, {{0, "as", true}, {0, "prefix", true}, {0, "compress", false},
                                         {0, "names", true}, {0, "rewrite", false}, {'q', "quiet", false},
                                         {'C', "directory", true}},
                         help.c_str(), parsed, status))
        return status;
    if (parsed.operands.size() < 2)
        return BadUsage("add", "expects an ARCHIVE and at least one PATH", help.c_str());
    AddRequest request;
    request.name = parsed.Value("as");
    if (parsed.Has("as") && (request.name.empty() || parsed.operands.size() != 2))
        return BadUsage("add", "--as takes a NAME and goes with exactly one file PATH", help.c_str());
    request.keepPaths = !parsed.Has("as");
    request.folder = parsed.Value("directory");
    if (parsed.Has("directory") && (request.folder.empty() || parsed.Has("as")))
        return BadUsage("add", "-C takes a folder, and --as names the file itself", help.c_str());
    request.prefix = WithoutTrailingSeparators(parsed.Value("prefix"));
    if (parsed.Has("prefix") && request.prefix.empty())
        return BadUsage("add", "--prefix takes a folder name", help.c_str());
    request.compress = parsed.Has("compress");
    const std::string names = parsed.Has("names") ? parsed.Value("names") : std::string("game");
    if (names != "exact" && names != "game")
        return BadUsage("add", "--names takes exact or game", help.c_str());
    request.gameNames = names == "game";
    request.rewrite = parsed.Has("rewrite");
    request.sources.assign(parsed.operands.begin() + 1, parsed.operands.end());
    const std::string& path = parsed.operands[0];

    COpenedArchive archive;
    if (!OpenArchiveOrReport(path, archive))
        return kExitBadUsage;
    // New names take the separator the archive's names use, so they sort with their folders.
    request.separator = SeparatorOfArchive(archive.index);
    CConsoleReport report("add: ", path);
    const EditResult result = AddToArchive(path, archive, request, report);
    if (result.status == OperationStatus::Done && !parsed.Has("quiet"))
        PrintEditSummary(path, result);
    return EditExitStatus(result);
}
