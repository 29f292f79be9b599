// mount ARCHIVE MOUNTPOINT [--foreground] [--decompress]: the archive as a read-only folder.
//
// The command line is read here on every platform; the serving itself is the FUSE service's
// (fuse/MountService.h), on Linux.

#include "cli/CommandLine.h"
#include "cli/Commands.h"
#include "cli/ExitStatus.h"
#include "cli/Messages.h"
#include "fuse/MountService.h"

#include <string>
#include <vector>

namespace {

const char kHelp[] =
    "Usage: tarnquil-cli mount [--foreground] [--decompress] ARCHIVE MOUNTPOINT\n"
    "\n"
    "Shows the archive as a read-only folder at MOUNTPOINT (an existing folder), so\n"
    "that any program can browse, read, grep or diff its entries in place. Linux\n"
    "only, through FUSE (/dev/fuse and fusermount3 from the fuse3 package).\n"
    "Unmount with: fusermount3 -u MOUNTPOINT (or Ctrl-C or SIGTERM with\n"
    "--foreground, or SIGTERM to the background process).\n"
    "\n"
    "  --foreground  stay in the foreground until unmounted (otherwise the command\n"
    "                returns once the folder is mounted and serves it in the\n"
    "                background)\n"
    "  --decompress  show entries stored RefPack-compressed with their unpacked\n"
    "                size and bytes\n"
    "\n"
    "The tree is what extract (without --flat or --overwrite) writes into an empty\n"
    "folder: both '\\' and '/' in names make folders, and the entries extract would\n"
    "skip are left out, each reported once on stderr: refused names, data outside\n"
    "the file, a component longer than 255 bytes, and where two entries make one\n"
    "path, the later one in index order (the tree shows the first, as extract\n"
    "keeps the first and skips the rest). Files are 0444, folders 0555, owned by\n"
    "the archive's owner, dated with the archive file's modification time.\n"
    "\n"
    "The entries are read from the archive file as it was when mounted. If it is\n"
    "changed or truncated in place while mounted (its size or modification time\n"
    "differ), reads fail with an I/O error (EIO), except of what the system has\n"
    "kept from earlier reads (the same bytes as before); the mount stays until it\n"
    "is unmounted. Replacing the archive by a rename (as the edits of this program\n"
    "do) leaves the mount on the old file, which stays readable.\n"
    "\n"
    "Exit status: 0 mounted (and, with --foreground, unmounted again); 2 bad\n"
    "usage, an archive that cannot be read, a MOUNTPOINT that is not a folder, or\n"
    "FUSE not available here.\n";

}  // namespace

int RunMount(const std::vector<std::string>& args)
{
    ParsedArguments parsed;
    int status = kExitOk;
    const std::vector<KnownOption> known = {{0, "foreground", false}, {0, "decompress", false}};
    if (!ParseSubcommand("mount", args, known, kHelp, parsed, status))
        return status;
    if (parsed.operands.size() != 2)
        return BadUsage("mount", "expects an ARCHIVE and a MOUNTPOINT", kHelp);
    MountRequest request;
    request.archive = parsed.operands[0];
    request.mountPoint = parsed.operands[1];
    request.foreground = parsed.Has("foreground");
    request.decompress = parsed.Has("decompress");
    request.report = [](const std::string& text) { cli::PrintError(text); };
    return ServeArchiveMount(request) ? kExitOk : kExitBadUsage;
}
