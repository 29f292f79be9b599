// unmount MOUNTPOINT: ends a mount that tarnquil-cli mount made.

#include "cli/CommandLine.h"
#include "cli/Commands.h"
#include "cli/ExitStatus.h"
#include "cli/Messages.h"
#include "fuse/Unmount.h"

#include <string>
#include <vector>

namespace {

const char kHelp[] =
    "Usage: tarnquil-cli unmount MOUNTPOINT\n"
    "\n"
    "Unmounts the folder that tarnquil-cli mount shows an archive at, as\n"
    "fusermount3 -u MOUNTPOINT does (it is run for it); the mount's process then\n"
    "ends. Linux only.\n"
    "\n"
    "Exit status: 0 unmounted; 2 bad usage, or nothing of ours is mounted there\n"
    "(the reason is given).\n";

}  // namespace

int RunUnmount(const std::vector<std::string>& args)
{
    ParsedArguments parsed;
    int status = kExitOk;
    if (!ParseSubcommand("unmount", args, {}, kHelp, parsed, status))
        return status;
    if (parsed.operands.size() != 1)
        return BadUsage("unmount", "expects one MOUNTPOINT", kHelp);
    std::string error;
    if (!UnmountFolder(parsed.operands[0], error)) {
        cli::PrintError("unmount: " + parsed.operands[0] + ": " + error);
        return kExitBadUsage;
    }
    return kExitOk;
}
