// compact ARCHIVE: the archive written anew without the unused space that edits in place leave.

#include "cli/CommandArchive.h"
#include "cli/CommandLine.h"
#include "cli/Commands.h"
#include "cli/ConsoleReport.h"
#include "cli/EditCommandText.h"
#include "cli/ExitStatus.h"
#include "cli/Messages.h"
#include "archive/InPlacePlan.h"
#include "engine/EditArchive.h"

#include <cinttypes>
#include <cstdio>
#include <string>
#include <vector>

namespace {

const char kCompactHelp[] =
    "Usage: tarnquil-cli compact ARCHIVE\n"
    "\n"
    "Writes the archive anew without unused space: what edits in place leave where\n"
    "replaced and deleted entries were (info shows how much). The entries keep\n"
    "their order, names and bytes; their data is laid out back to back in index\n"
    "order, as add --rewrite lays it out. The new archive is written beside the\n"
    "old one, flushed, and renamed over it when complete: on any failure, or\n"
    "Ctrl-C, the archive is unchanged.\n"
    "\n"
    "Prints the bytes it removed on stdout. Exit status: 0 done; 2 bad usage, or the\n"
    "archive could not be read or written (it is then unchanged).\n";

}  // namespace

int RunCompact(const std::vector<std::string>& args)
{
    ParsedArguments parsed;
    int status = kExitOk;
    if (!ParseSubcommand("compact", args, {}, kCompactHelp, parsed, status))
        return status;
    if (parsed.operands.size() != 1)
        return BadUsage("compact", "expects one ARCHIVE", kCompactHelp);
    const std::string& path = parsed.operands[0];

    COpenedArchive archive;
    if (!OpenArchiveOrReport(path, archive))
        return kExitBadUsage;
    const uint64_t before = archive.mapping.Length();
    const uint64_t unused = UnusedArchiveBytes(archive.mapping.Data(), before, archive.index);
    ArchiveEdit edit;
    edit.rewrite = true;
    CConsoleReport report("compact: ", path);
    const EditResult result = ApplyArchiveEdit(path, archive, edit, nullptr, report);
    if (result.status != OperationStatus::Done)
        return EditExitStatus(result);
    std::printf("%s: %" PRIu64 " unused bytes removed, %s\n", path.c_str(), unused,
                cli::Counted(result.entries, "entry", "entries").c_str());
    std::fflush(stdout);
    return kExitOk;
}
