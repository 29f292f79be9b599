// patch OLD NEW -o PATCH: an archive of what NEW adds or changes against OLD, to stack over OLD.

#include "cli/CommandLine.h"
#include "cli/CommandStack.h"
#include "cli/Commands.h"
#include "cli/ConsoleReport.h"
#include "cli/DifferenceReport.h"
#include "cli/ExitStatus.h"
#include "cli/Messages.h"
#include "engine/CompareStacks.h"
#include "engine/EntryText.h"
#include "engine/MakePatch.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

const char kHelp[] =
    "Usage: tarnquil-cli patch [--format bigf|big4] [--fail-on-removals] [--stored]\n"
    "                          OLD NEW -o PATCH\n"
    "       tarnquil-cli patch [OLD] [NEW] [--old-... STACK] [--new-... STACK] -o PATCH\n"
    "\n"
    "Writes PATCH, an archive holding what NEW adds or changes against OLD (as diff\n"
    "finds it, renamed names included under their new names), so that PATCH stacked\n"
    "over OLD (--layer PATCH --layer OLD) shows what NEW shows. Each entry is NEW's\n"
    "winning copy as it is stored (a compressed one stays compressed) under its\n"
    "stored name. PATCH is written beside its place and renamed over it once\n"
    "complete, so a failure leaves nothing behind and an existing file unchanged.\n"
    "Prints the differences it holds as diff does, then a line for each name that\n"
    "NEW no longer holds (a rename's old name too): an archive above OLD cannot\n"
    "hide OLD's copy, so the game would still see it.\n"
    "\n"
    "  -o, --output PATCH  the archive to write (required)\n"
    "  --format bigf|big4  its signature; by default that of OLD's first archive\n"
    "                      layer, or BIGF when OLD has none\n"
    "  --fail-on-removals  exit 1 when NEW removes names the patch cannot remove\n"
    "  --stored            compare as diff --stored does: a name whose contents are\n"
    "                      the same but stored otherwise (compressed or plain) goes\n"
    "                      into the patch too\n"
    "\n";

const char kStatus[] =
    "\n"
    "Exit status: 0 PATCH written (the names it cannot remove listed); 1 PATCH\n"
    "written, and with --fail-on-removals NEW removes names it cannot remove; 2 bad\n"
    "usage, a layer or bytes that cannot be read, or PATCH not written (nothing is\n"
    "left behind).\n";

}  // namespace

int RunPatch(const std::vector<std::string>& args)
{
    const std::string help = std::string(kHelp) + kSideOptionsHelp + "\n" + kStackOptionsHelp + kStatus;
    ParsedArguments parsed;
    int status = kExitOk;
    if (!ParseSubcommand("patch", args,
                         WithSideStackOptions({{'o', "output", true}, {0, "format", true}, {0, "fail-on-removals", false},
                                               {0, "stored", false}}),
                         help.c_str(), parsed, status))
        return status;
    if (!parsed.Has("output"))
        return BadUsage("patch", "expects -o PATCH", help.c_str());
    ArchiveFormat format = ArchiveFormat::Bigf;
    if (parsed.Has("format") && !ParseFormatOption(parsed.Value("format"), format))
        return BadUsage("patch", "--format takes bigf or big4, not \"" +
                                     PrintableName(parsed.Value("format")) + "\"", help.c_str());
    CArchiveStack oldStack, newStack;
    bool allRead = true;
    if (!OpenSidesOrReport("patch", help.c_str(), parsed, oldStack, newStack, allRead))
        return kExitBadUsage;
    const std::string target = parsed.Value("output");
    if (!allRead) {
        cli::PrintError("patch: some layer cannot be read; " + target + " not written");
        return kExitBadUsage;
    }

    StackComparison comparison;
    CConsoleReport report("patch: ", target);
    if (CompareStacks(oldStack, newStack, parsed.Has("stored") ? CopyView::Stored : CopyView::Contents,
                      comparison, report) != OperationStatus::Done)
        return kExitBadUsage;
    if (comparison.unreadable != 0) {
        cli::PrintError("patch: some bytes cannot be read; " + target + " not written");
        return kExitBadUsage;
    }
    if (!parsed.Has("format"))
        format = PatchFormatFor(oldStack);
    const PatchContents contents = PatchContentsOf(comparison);
    if (WritePatch(newStack, contents, target, format, report) != OperationStatus::Done)
        return kExitBadUsage;

    for (const StackDifference& difference : comparison.differences)
        if (difference.kind != DifferenceKind::Removed)
            std::printf("%s\n", DifferenceText(oldStack, newStack, difference).c_str());
    for (const StackCopy copy : contents.removals)
        std::printf("not removed  %s  (only an archive below OLD's layer could drop it)\n",
                    PrintableName(oldStack.NameOf(copy)).c_str());
    std::printf("%s: %llu entries, %s; %llu names NEW removes are still seen\n",
                PrintableName(target).c_str(), (unsigned long long)contents.entries.size(),
                FormatSignature(format), (unsigned long long)contents.removals.size());
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        cli::PrintError("patch: cannot write the report");
        return kExitBadUsage;
    }
    return contents.removals.empty() || !parsed.Has("fail-on-removals") ? kExitOk : kExitSomeFailed;
}
