// conflicts [STACK OPTIONS] [LAYER...]: every name more than one layer holds, grouped.

#include "cli/CommandLine.h"
#include "cli/CommandStack.h"
#include "cli/Commands.h"
#include "cli/ExitStatus.h"
#include "cli/Messages.h"
#include "cli/StackReport.h"

#include <cinttypes>
#include <cstdio>
#include <string>
#include <vector>

namespace {

const char kHelp[] =
    "Usage: tarnquil-cli conflicts [--json] [--differing] [--stored] [STACK OPTIONS]\n"
    "                              [LAYER...]\n"
    "\n"
    "Every name that more than one layer holds, one group each, in the order of\n"
    "their winners, as resolve prints them: the winning copy, then each copy it\n"
    "shadows with \"same\" or \"differs\" (their contents are compared, as the game\n"
    "reads them: a compressed copy of the same bytes is the same). A last line\n"
    "counts them: \"N names in more than one layer, D with copies that differ\".\n"
    "LAYER operands are layers as --layer gives them.\n"
    "\n"
    "  --differing  leave out the names whose copies are all the same\n"
    "  --stored     compare the bytes as stored: a compressed copy then differs\n"
    "               from a plain one\n"
    "  --json       one JSON object instead:\n"
    "               {\"conflicts\": [{\"name\": NAME, \"identical\": B, \"copies\":\n"
    "                 [...]}, ...], \"count\": N, \"differing\": D, \"layers\": [...]},\n"
    "               each group and the layers as resolve --json prints them.\n"
    "\n";

const char kStatus[] =
    "\n"
    "Exit status: 0 no name has copies that differ (identical copies only shadow\n"
    "each other harmlessly) and every layer was read; 1 some name's copies differ,\n"
    "so the order of the layers decides what the game uses, or some layer could\n"
    "not be read; 2 bad usage, or no layer of the stack can be read.\n";

}  // namespace

int RunConflicts(const std::vector<std::string>& args)
{
    const std::string help = std::string(kHelp) + kStackOptionsHelp + kStatus;
    ParsedArguments parsed;
    int status = kExitOk;
    if (!ParseSubcommand("conflicts", args,
                         WithStackOptions({{0, "json", false}, {0, "differing", false}, {0, "stored", false}}),
                         help.c_str(), parsed, status))
        return status;
    CArchiveStack stack;
    bool allRead = true;
    if (!OpenStackOrReport("conflicts", help.c_str(), parsed, parsed.operands, stack, allRead))
        return kExitBadUsage;

    const bool json = parsed.Has("json");
    const bool differingOnly = parsed.Has("differing");
    const CopyView view = parsed.Has("stored") ? CopyView::Stored : CopyView::Contents;
    uint64_t count = 0, differing = 0;
    bool printed = false;
    CopyVerdicts verdicts;
    if (json)
        std::printf("{\"conflicts\": [");
    for (size_t name = 0; name < stack.NameCount(); ++name) {
        if (stack.LayersHolding(name) < 2)
            continue;
        CompareCopies(stack, name, view, verdicts);
        ++count;
        if (verdicts.differs)
            ++differing;
        if (differingOnly && !verdicts.differs)
            continue;
        if (json)
            std::printf("%s\n  %s", printed ? "," : "", CopiesJson(stack, verdicts).c_str());
        else
            PrintCopiesText(stack, verdicts);
        printed = true;
    }
    if (json)
        std::printf("%s], \"count\": %" PRIu64 ", \"differing\": %" PRIu64 ", %s}\n",
                    printed ? "\n" : "", count, differing, LayersJson(stack).c_str());
    else
        std::printf("%" PRIu64 " names in more than one layer, %" PRIu64 " with copies that differ\n",
                    count, differing);
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        cli::PrintError("conflicts: cannot write the report");
        return kExitBadUsage;
    }
    return differing == 0 && allRead ? kExitOk : kExitSomeFailed;
}
