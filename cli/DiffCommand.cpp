// diff [--json] OLD NEW: what the game sees of two archives, folders or stacks, name by name.

#include "cli/CommandLine.h"
#include "cli/CommandStack.h"
#include "cli/Commands.h"
#include "cli/ConsoleReport.h"
#include "cli/DifferenceReport.h"
#include "cli/ExitStatus.h"
#include "cli/Messages.h"
#include "cli/StackReport.h"
#include "engine/CompareStacks.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

const char kHelp[] =
    "Usage: tarnquil-cli diff [--json] [--stored] OLD NEW\n"
    "       tarnquil-cli diff [--json] [--stored] [OLD] [NEW] [--old-... STACK]\n"
    "                         [--new-... STACK]\n"
    "\n"
    "What the game sees of NEW against OLD, a line for each name that differs, in\n"
    "the order of the names (letter case and '\\' against '/' left out):\n"
    "  added    NAME  S bytes                     only NEW holds it\n"
    "  removed  NAME  S bytes                     only OLD holds it\n"
    "  changed  NAME  S1 -> S2 bytes, H1 -> H2    both, with other bytes\n"
    "  renamed  OLD -> NEW  S bytes, H            the same bytes under another name\n"
    "then a summary line. Contents are compared as the game reads them (sizes\n"
    "first, then the bytes): a compressed entry counts as its unpacked bytes, so\n"
    "the same file stored compressed on one side and plain on the other is the\n"
    "same, and S is the unpacked size. H is the XXH64 hash (seed 0) of those bytes,\n"
    "sixteen hexadecimal digits; only changed and renamed copies are hashed. A\n"
    "rename pairs a name only OLD holds with one only NEW holds whose bytes are the\n"
    "same (empty files are never paired).\n"
    "\n"
    "  --stored compare the bytes as stored: a compressed copy then differs from a\n"
    "           plain one, and S and H are the stored bytes' (JSON sizes always are)\n"
    "\n"
    "  --json   one JSON object instead:\n"
    "           {\"old\": {\"layers\": [...]}, \"new\": {\"layers\": [...]},\n"
    "            \"differences\": [{\"kind\": K, \"name\": NAME,\n"
    "              \"old\": {\"layer\": PATH, \"layer_index\": L, \"index\": I,\n"
    "                \"name\": NAME, \"size\": S, \"hash\": H or null} or null,\n"
    "              \"new\": {...} or null}, ...],\n"
    "            \"added\": N, \"removed\": N, \"changed\": N, \"renamed\": N,\n"
    "            \"same\": N, \"equal\": B}\n"
    "           with layers as resolve --json gives them.\n"
    "\n";

const char kStatus[] =
    "\n"
    "Exit status: 0 the two sides show the same; 1 they differ; 2 bad usage, a\n"
    "layer that cannot be read, or bytes that cannot be read.\n";

}  // namespace

int RunDiff(const std::vector<std::string>& args)
{
    const std::string help = std::string(kHelp) + kSideOptionsHelp + "\n" + kStackOptionsHelp + kStatus;
    ParsedArguments parsed;
    int status = kExitOk;
    if (!ParseSubcommand("diff", args, WithSideStackOptions({{0, "json", false}, {0, "stored", false}}), help.c_str(),
                         parsed, status))
        return status;
    CArchiveStack oldStack, newStack;
    bool allRead = true;
    if (!OpenSidesOrReport("diff", help.c_str(), parsed, oldStack, newStack, allRead))
        return kExitBadUsage;

    StackComparison comparison;
    CConsoleReport report("diff: ", "");
    if (CompareStacks(oldStack, newStack, parsed.Has("stored") ? CopyView::Stored : CopyView::Contents,
                      comparison, report) != OperationStatus::Done)
        return kExitBadUsage;

    uint64_t counts[4] = {0, 0, 0, 0};
    for (const StackDifference& difference : comparison.differences)
        ++counts[static_cast<int>(difference.kind)];
    const uint64_t added = counts[static_cast<int>(DifferenceKind::Added)],
                   removed = counts[static_cast<int>(DifferenceKind::Removed)],
                   changed = counts[static_cast<int>(DifferenceKind::Changed)],
                   renamed = counts[static_cast<int>(DifferenceKind::Renamed)];
    const bool equal = comparison.differences.empty();
    if (parsed.Has("json")) {
        std::printf("{\"old\": {%s}, \"new\": {%s}, \"differences\": [", LayersJson(oldStack).c_str(),
                    LayersJson(newStack).c_str());
        for (size_t i = 0; i < comparison.differences.size(); ++i)
            std::printf("%s\n  %s", i == 0 ? "" : ",",
                        DifferenceJson(oldStack, newStack, comparison.differences[i]).c_str());
        std::printf("%s], \"added\": %llu, \"removed\": %llu, \"changed\": %llu, \"renamed\": %llu, "
                    "\"same\": %llu, \"equal\": %s}\n",
                    equal ? "" : "\n", (unsigned long long)added, (unsigned long long)removed,
                    (unsigned long long)changed, (unsigned long long)renamed,
                    (unsigned long long)comparison.sameNames, equal ? "true" : "false");
    } else {
        for (const StackDifference& difference : comparison.differences)
            std::printf("%s\n", DifferenceText(oldStack, newStack, difference).c_str());
        std::printf("%llu added, %llu removed, %llu changed, %llu renamed; %llu the same\n",
                    (unsigned long long)added, (unsigned long long)removed,
                    (unsigned long long)changed, (unsigned long long)renamed,
                    (unsigned long long)comparison.sameNames);
    }
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        cli::PrintError("diff: cannot write the report");
        return kExitBadUsage;
    }
    if (!allRead || comparison.unreadable != 0)
        return kExitBadUsage;
    return equal ? kExitOk : kExitSomeFailed;
}
