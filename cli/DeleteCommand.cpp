// delete ARCHIVE PATTERN...: the entries that match removed in place.

#include "cli/CommandLine.h"
#include "cli/CommandArchive.h"
#include "cli/Commands.h"
#include "cli/ConsoleReport.h"
#include "cli/EditCommandText.h"
#include "cli/ExitStatus.h"
#include "cli/Messages.h"
#include "engine/EditArchive.h"

#include <string>
#include <vector>

namespace {

const char kDeleteHelp[] =
    "Usage: tarnquil-cli delete ARCHIVE PATTERN... [--exact] [--rewrite]\n"
    "\n"
    "Removes every entry whose name matches a PATTERN. Patterns are extract's: '*'\n"
    "any run of characters, separators included; '?' one character; [a-z], [!a-z]\n"
    "one of a set; '\\' and '/' match each other; letter case is left out, as the\n"
    "game compares names (--exact: it counts). A PATTERN that matches nothing is\n"
    "reported, and the entries the others match are still removed; when nothing\n"
    "matches at all, the archive is not rewritten.\n"
    "\n"
    "  --exact    patterns match names byte for byte, letter case counting\n"
    "\n";

}  // namespace

int RunDelete(const std::vector<std::string>& args)
{
    const std::string help = EditCommandHelp(kDeleteHelp, EditStatusText::Delete);
    ParsedArguments parsed;
    int status = kExitOk;
    if (!ParseSubcommand("delete", args, {{0, "rewrite", false}, {'q', "quiet", false}, {0, "exact", false}}, help.c_str(),
                         parsed, status))
        return status;
    if (parsed.operands.size() < 2)
        return BadUsage("delete", "expects an ARCHIVE and at least one PATTERN", help.c_str());
    const std::string& path = parsed.operands[0];
    const std::vector<std::string> patterns(parsed.operands.begin() + 1, parsed.operands.end());

    COpenedArchive archive;
    if (!OpenArchiveOrReport(path, archive))
        return kExitBadUsage;
    const EntrySelection selection = SelectEntries(archive.index, patterns,
                                                   parsed.Has("exact") ? NameMatching::Exact
                                                                       : NameMatching::Game);
    const int result = ReportUnmatchedPatterns(path, selection) ? kExitOk : kExitSomeFailed;
    if (selection.entries.empty()) {
        cli::PrintError("delete: " + path + ": nothing to delete; not changed");
        return result;
    }
    ArchiveEdit edit;
    edit.deletions = selection.entries;
    edit.rewrite = parsed.Has("rewrite");
    CConsoleReport report("delete: ", path);
    const EditResult edited = ApplyArchiveEdit(path, archive, edit, nullptr, report);
    if (edited.status != OperationStatus::Done)
        return EditExitStatus(edited);
    if (!parsed.Has("quiet"))
        PrintEditSummary(path, edited);
    return result;
}
