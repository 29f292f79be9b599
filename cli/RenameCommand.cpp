// rename ARCHIVE OLD NEW: one entry given a new name in place.

#include "cli/CommandLine.h"
#include "cli/CommandArchive.h"
#include "cli/Commands.h"
#include "cli/ConsoleReport.h"
#include "cli/EditCommandText.h"
#include "cli/ExitStatus.h"
#include "cli/Messages.h"
#include "engine/EditArchive.h"
#include "engine/EntryNameRules.h"
#include "engine/EntryText.h"
#include "engine/NameSeparator.h"

#include <string>
#include <vector>

namespace {

const char kRenameHelp[] =
    "Usage: tarnquil-cli rename ARCHIVE OLD NEW [--rewrite]\n"
    "\n"
    "Gives the entry named OLD the name NEW, stored as given. Refused when no entry\n"
    "or more than one is named OLD, or another entry is named NEW. In an archive\n"
    "sorted by name the entry moves to NEW's place in that order.\n"
    "\n";

}  // namespace

int RunRename(const std::vector<std::string>& args)
{
    const std::string help = EditCommandHelp(kRenameHelp);
    ParsedArguments parsed;
    int status = kExitOk;
    if (!ParseSubcommand("rename", args, {{0, "rewrite", false}, {'q', "quiet", false}}, help.c_str(), parsed, status))
        return status;
    if (parsed.operands.size() != 3)
        return BadUsage("rename", "expects an ARCHIVE, an OLD and a NEW name", help.c_str());
    const std::string& path = parsed.operands[0];
    const std::string& oldName = parsed.operands[1];
    const std::string& newName = parsed.operands[2];
    const std::string refusal = EntryNameRefusal(newName.c_str());
    if (!refusal.empty()) {
        cli::PrintError("rename: " + path + ": name \"" + PrintableName(newName) +
                        "\" refused: " + refusal + "; not changed");
        return kExitBadUsage;
    }

    COpenedArchive archive;
    if (!OpenArchiveOrReport(path, archive))
        return kExitBadUsage;
    std::vector<int32_t> holders;
    for (int32_t i = 0; i < archive.index.count; ++i)
        if (SameEntryName(archive.index.entries[i].name, oldName))
            holders.push_back(i);
    if (holders.size() != 1) {
        cli::PrintError("rename: " + path + ": " +
                        (holders.empty() ? std::string("no entry") : std::to_string(holders.size()) + " entries") +
                        " named \"" + PrintableName(oldName) + "\"; not changed");
        return kExitBadUsage;
    }
    ArchiveEdit edit;
    // Stored with the separator the archive's names use, so it sorts with its folder.
    edit.renames.push_back({holders[0], WithSeparator(newName, SeparatorOfArchive(archive.index))});
    edit.rewrite = parsed.Has("rewrite");
    CConsoleReport report("rename: ", path);
    const EditResult result = ApplyArchiveEdit(path, archive, edit, nullptr, report);
    if (result.status == OperationStatus::Done && !parsed.Has("quiet"))
        PrintEditSummary(path, result);
    return EditExitStatus(result);
}
