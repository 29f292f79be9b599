// mount ARCHIVE MOUNTPOINT [--foreground] [--stored]: the archive as a read-only folder;
// mount STACK MOUNTPOINT: what the game sees of the stack, the same way.
//
// The command line is read here on every platform; the serving itself is the FUSE service's
// (fuse/MountService.h), on Linux.

#include "cli/CommandLine.h"
#include "cli/CommandStack.h"
#include "cli/Commands.h"
#include "cli/ExitStatus.h"
#include "cli/Messages.h"
#include "fuse/MountService.h"

#include <string>
#include <vector>

namespace {

const char kHelp[] =
    "Usage: tarnquil-cli mount [--foreground] [--stored] ARCHIVE MOUNTPOINT\n"
    "       tarnquil-cli mount [OPTIONS] STACK OPTIONS [LAYER...] MOUNTPOINT\n"
    "\n"
    "Shows the archive as a read-only folder at MOUNTPOINT (an existing folder), so\n"
    "that any program can browse, read, grep or diff its entries in place. Linux\n"
    "only, through FUSE (/dev/fuse and fusermount3 from the fuse3 package).\n"
    "Unmount with: tarnquil-cli unmount MOUNTPOINT (or fusermount3 -u MOUNTPOINT,\n"
    "Ctrl-C or SIGTERM with --foreground, or SIGTERM to the background process). A\n"
    "folder where something is mounted already is refused.\n"
    "\n"
    "  --foreground  stay in the foreground until unmounted (otherwise the command\n"
    "                returns once the folder is mounted and serves it in the\n"
    "                background)\n"
    "  --stored      show entries stored RefPack-compressed as their streams, with\n"
    "                the stored size; without it they show unpacked, with their\n"
    "                unpacked size and bytes\n"
    "  --decompress  the default (kept for scripts written before it was)\n"
    "\n"
    "The tree is what extract (without --flat or --overwrite) writes into an empty\n"
    "folder: both '\\' and '/' in names make folders, and the entries extract would\n"
    "skip are left out, each reported once on stderr: refused names, data outside\n"
    "the file, a component longer than 255 bytes, and where two entries make one\n"
    "path, the later one in index order (the tree shows the first, as extract\n"
    "keeps the first and skips the rest). Files are 0444, folders 0555, owned by\n"
    "the archive's owner, dated with the archive file's modification time.\n"
    "\n"
    "The mount follows the archive's edits: once an edit (add, delete, rename, in\n"
    "place or as a rewrite) has committed, or another file has replaced the archive\n"
    "by a rename, or its size or modification time has changed, the tree is read\n"
    "again and shown, moments later (the mount watches the archive's folder, and\n"
    "looks again every second). While an edit runs, reads wait for it; never is a\n"
    "half-done edit shown. A file open across an edit reads the version it was\n"
    "opened in: to its end when the archive was replaced by a rename, but once the\n"
    "archive has changed in place its bytes may have been written over, so its\n"
    "reads fail with an I/O error (EIO), except of what the system kept from\n"
    "earlier reads. If an edit was interrupted (its ARCHIVE.journal lies beside the\n"
    "archive), the mount keeps its tree and its reads fail with EIO until a command\n"
    "that opens the archive (list, say) rolls the edit back; the mount does so only\n"
    "when it starts, never while it serves. An archive changed into one that cannot\n"
    "be read is reported; the last tree stays, its reads failing.\n"
    "\n"
    "With stack options (operands before MOUNTPOINT are then LAYERs too, as\n"
    "--layer gives them) the folder is what a game sees: each name's winning copy,\n"
    "laid out as extract with the same stack options writes it (one file for names\n"
    "equal but for letter case or '\\' against '/', as the stack sees them), from\n"
    "the winner's layer: an archive's range of bytes, or the loose file as it is\n"
    "at each read (a read fails with EIO once its size is not the one shown).\n"
    "Each archive layer follows its edits as an archive does, the stack's winners\n"
    "then chosen again; files added to folder layers show at the next such change.\n"
    "--stored applies to archive copies. A layer that cannot be read is\n"
    "reported and the others are served. Owner and dates are the first readable\n"
    "layer's.\n"
    "\n";

const char kStatus[] =
    "\n"
    "Exit status: 0 mounted (and, with --foreground, unmounted again); 2 bad\n"
    "usage, an archive that cannot be read (for a stack: no layer that can), a\n"
    "MOUNTPOINT that is not a folder, or FUSE not available here.\n";

}  // namespace

int RunMount(const std::vector<std::string>& args)
{
    const std::string help = std::string(kHelp) + kStackOptionsHelp + kStatus;
    ParsedArguments parsed;
    int status = kExitOk;
    const std::vector<KnownOption> known =
        WithStackOptions({{0, "foreground", false}, {0, "decompress", false}, {0, "stored", false}});
    if (!ParseSubcommand("mount", args, known, help.c_str(), parsed, status))
        return status;
    MountRequest request;
    request.foreground = parsed.Has("foreground");
    if (parsed.Has("stored") && parsed.Has("decompress"))
        return BadUsage("mount", "--stored and --decompress ask for opposite things", help.c_str());
    request.decompress = !parsed.Has("stored");
    request.report = [](const std::string& text) { cli::PrintError(text); };
    if (!HasStackOptions(parsed)) {
        if (parsed.operands.size() != 2)
            return BadUsage("mount", "expects an ARCHIVE and a MOUNTPOINT", help.c_str());
        request.archive = parsed.operands[0];
        request.mountPoint = parsed.operands[1];
        return ServeArchiveMount(request) ? kExitOk : kExitBadUsage;
    }
    if (parsed.operands.empty())
        return BadUsage("mount", "expects a MOUNTPOINT", help.c_str());
    request.mountPoint = parsed.operands.back();
    const std::vector<std::string> layers(parsed.operands.begin(), parsed.operands.end() - 1);
    CArchiveStack stack;
    bool allRead = true;
    if (!OpenStackOrReport("mount", help.c_str(), parsed, layers, stack, allRead))
        return kExitBadUsage;
    request.stack = &stack;
    return ServeArchiveMount(request) ? kExitOk : kExitBadUsage;
}
