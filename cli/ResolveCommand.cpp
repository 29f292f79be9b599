// resolve [STACK OPTIONS] NAME|PATTERN...: the copy of each name that wins, and those it shadows.

#include "cli/CommandLine.h"
#include "cli/CommandStack.h"
#include "cli/Commands.h"
#include "cli/ExitStatus.h"
#include "cli/Messages.h"
#include "cli/StackReport.h"
#include "engine/EntryText.h"
#include "engine/GameName.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

const char kHelp[] =
    "Usage: tarnquil-cli resolve [--json] [--stored] STACK OPTIONS NAME|PATTERN...\n"
    "\n"
    "For each name, the copy the game would use and the copies it shadows: a line\n"
    "with the name (as the winning copy stores it), then one per copy, the winner\n"
    "first: \"wins\", then for each shadowed copy \"same\" (its contents are the\n"
    "winner's, as the game reads them: a compressed copy of the same bytes is the\n"
    "same), \"differs\" (other contents) or \"unread\" (its bytes\n"
    "cannot be read; the message says why), the layer, the entry's number in it (a\n"
    "folder's files counted in name order), its size, and its own name when it is\n"
    "written otherwise. A PATTERN (with '*', '?' or '[') stands for every name\n"
    "that matches it, letter case left out; patterns are shell-style as in extract.\n"
    "Names come in the order of their winners: by layer, then as stored.\n"
    "\n"
    "  --json   one JSON object instead:\n"
    "           {\"layers\": [{\"index\": L, \"path\": PATH, \"kind\": \"archive\" or\n"
    "             \"folder\", \"readable\": B}, ...],\n"
    "            \"names\": [{\"name\": NAME, \"identical\": B, \"copies\": [\n"
    "              {\"layer\": PATH, \"layer_index\": L, \"index\": I, \"name\": NAME,\n"
    "               \"size\": S, \"wins\": B, \"same_bytes\": B}, ...]}, ...]}\n"
    "           \"same_bytes\" is null for the winner and for a copy not read.\n"
    "  --stored compare the bytes as stored: a compressed copy then differs from\n"
    "           a plain one\n"
    "\n";

const char kStatus[] =
    "\n"
    "Exit status: 0 every NAME found and every layer read; 1 some NAME or PATTERN\n"
    "matched nothing, or some layer could not be read; 2 bad usage, or no layer of\n"
    "the stack can be read.\n";

bool HasWildcard(const std::string& text)
{
    return text.find_first_of("*?[") != std::string::npos;
}

}  // namespace

int RunResolve(const std::vector<std::string>& args)
{
    const std::string help = std::string(kHelp) + kStackOptionsHelp + kStatus;
    ParsedArguments parsed;
    int status = kExitOk;
    if (!ParseSubcommand("resolve", args, WithStackOptions({{0, "json", false}, {0, "stored", false}}), help.c_str(),
                         parsed, status))
        return status;
    if (parsed.operands.empty())
        return BadUsage("resolve", "expects a NAME or PATTERN", help.c_str());
    CArchiveStack stack;
    bool allRead = true;
    if (!OpenStackOrReport("resolve", help.c_str(), parsed, {}, stack, allRead))
        return kExitBadUsage;

    // The names asked for, each once, in the order of their winners.
    std::vector<bool> wanted(stack.NameCount(), false);
    bool allMatched = true;
    std::string scratch;
    for (const std::string& operand : parsed.operands) {
        bool matched = false;
        size_t name = 0;
        if (!HasWildcard(operand)) {
            matched = stack.Find(operand.c_str(), name);
            if (matched)
                wanted[name] = true;
        } else {
            const std::string pattern = FoldedGameName(operand);
            for (name = 0; name < stack.NameCount(); ++name) {
                if (MatchesGamePattern(pattern, stack.NameOf(stack.Winner(name)), scratch)) {
                    wanted[name] = true;
                    matched = true;
                }
            }
        }
        if (!matched) {
            cli::PrintError("resolve: no layer holds \"" + PrintableName(operand) + "\"");
            allMatched = false;
        }
    }

    const bool json = parsed.Has("json");
    if (json)
        std::printf("{%s, \"names\": [", LayersJson(stack).c_str());
    CopyVerdicts verdicts;
    bool first = true;
    for (size_t name = 0; name < stack.NameCount(); ++name) {
        if (!wanted[name])
            continue;
        CompareCopies(stack, name, parsed.Has("stored") ? CopyView::Stored : CopyView::Contents,
                      verdicts);
        if (json)
            std::printf("%s\n  %s", first ? "" : ",", CopiesJson(stack, verdicts).c_str());
        else
            PrintCopiesText(stack, verdicts);
        first = false;
    }
    if (json)
        std::printf("%s]}\n", first ? "" : "\n");
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        cli::PrintError("resolve: cannot write the report");
        return kExitBadUsage;
    }
    return allMatched && allRead ? kExitOk : kExitSomeFailed;
}
