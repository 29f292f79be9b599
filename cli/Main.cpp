// tarnquil-cli: the command-line companion of Tarnquil, for listing, extracting, packing,
// checking, searching and linting "BIGF" and "BIG4" archives from scripts and shells, for
// editing them in place, and for mounting them as read-only folders (Linux).

#include "cli/Commands.h"
#include "cli/ExitStatus.h"
#include "cli/Messages.h"
#include "engine/EntryText.h"
#include "TarnquilVersion.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

// Goes to stdout when help was asked for and to stderr when no command was given. The list of
// commands is plain text, so a command added to the comparisons in main has to be added here too.
const char kUsage[] =
    "Usage: tarnquil-cli COMMAND [OPTIONS] ARGUMENTS\n"
    "\n"
    "Commands for \"BIGF\" and \"BIG4\" (HOG) archives:\n"
    "  list ARCHIVE                         a line per entry: size, offset, unpacked, name\n"
    "  info ARCHIVE                         format, header words, layout around the data\n"
    "  extract ARCHIVE [-C DIR] [PATTERN...] write entries out as files\n"
    "  create [--format bigf|big4] ARCHIVE PATH...\n"
    "                                       pack files and folders into a new archive\n"
    "  add ARCHIVE PATH... [--as NAME] [--prefix DIR]\n"
    "                                       add or replace entries in place\n"
    "  delete ARCHIVE PATTERN...            remove the entries that match\n"
    "  rename ARCHIVE OLD NEW               give an entry a new name\n"
    "  compact ARCHIVE                      write it anew without unused space\n"
    "  verify ARCHIVE                       check the index, data ranges and names\n"
    "  grep [-F] [-i] [-l|-c] PATTERN ARCHIVE...\n"
    "                                       the lines of entries that match\n"
    "  lint ARCHIVE...                      named rules for what the games stumble over\n"
    "  mount ARCHIVE MOUNTPOINT             show it as a read-only folder (Linux)\n"
    "  unmount MOUNTPOINT                   end such a mount\n"
    "\n"
    "Commands for a stack (archives and folders as a game sees them; --game DIR,\n"
    "--base DIR, --layer PATH, --order game|bytes|reverse):\n"
    "  resolve STACK NAME|PATTERN...        the copy that wins and those it shadows\n"
    "  conflicts STACK                      every name more than one layer holds\n"
    "  list STACK, extract STACK            what the game sees, with each layer\n"
    "  diff OLD NEW                         added, removed, changed and renamed names\n"
    "  patch OLD NEW -o PATCH               an archive of what NEW adds or changes\n"
    "\n"
    "tarnquil-cli COMMAND --help (or tarnquil-cli help COMMAND) tells more about each\n"
    "command.\n"
    "Exit status: 0 success, 1 some entries failed (verify: problems found;\n"
    "lint: an error found; delete: a pattern matched nothing; grep: no line matched),\n"
    "2 bad usage or an archive that cannot be read or made.\n";

}  // namespace

// Splits off the command word, answers help and version itself, and hands the remaining arguments
// to one Run function, whose return value becomes the exit status of the process.
int main(int argc, char** argv)
{
    // Skips the program's name and the command: for "tarnquil-cli list a.big" argc is 3 and args
    // holds only "a.big". Without a command the range starts at argv + argc and is empty, so the
    // constructor never starts past the end of the arguments.
    std::vector<std::string> args(argv + (argc > 1 ? 2 : argc), argv + argc);
    // Has to come before argv[1] is made into a string, because without a command that pointer is
    // null.
    if (argc < 2) {
        std::fputs(kUsage, stderr);
        return kExitBadUsage;
    }
    std::string command = argv[1];
    // "help" alone prints the general text, while "help list" goes on to the step below. The empty
    // case handled here is what makes args[0] valid there.
    if (command == "-h" || command == "--help" || (command == "help" && args.empty())) {
        std::fputs(kUsage, stdout);
        return kExitOk;
    }
    // help COMMAND is COMMAND --help, as git and others have it.
    if (command == "help") {
        // The command has to be copied out first, since the next line replaces the list that holds
        // it. Words after the command are dropped: "help list a.big" becomes "list --help".
        command = args[0];
        args = {"--help"};
    }
    if (command == "--version") {
        // The version is joined to the name by the compiler, so TARNQUIL_VERSION_TEXT must be a
        // string literal.
        std::puts("tarnquil-cli " TARNQUIL_VERSION_TEXT);
        return kExitOk;
    }

    // Running out of memory is the one exception turned into a message and a status here. Commands
    // have to handle their other failures themselves and report them through the value they
    // return.
    try {
        // Command names are compared exactly, letter case included. Each match returns at once, so
        // the code after the try block is reached only when no name fitted.
        if (command == "list")
            return RunList(args);
        if (command == "extract")
            return RunExtract(args);
        if (command == "create")
            return RunCreate(args);
        if (command == "verify")
            return RunVerify(args);
        if (command == "info")
            return RunInfo(args);
        if (command == "add")
            return RunAdd(args);
        if (command == "delete")
            return RunDelete(args);
        if (command == "compact")
            return RunCompact(args);
        if (command == "rename")
            return RunRename(args);
        if (command == "mount")
            return RunMount(args);
        if (command == "unmount")
            return RunUnmount(args);
        if (command == "resolve")
            return RunResolve(args);
        if (command == "conflicts")
            return RunConflicts(args);
        if (command == "grep")
            return RunGrep(args);
        if (command == "diff")
            return RunDiff(args);
        if (command == "patch")
            return RunPatch(args);
        if (command == "lint")
            return RunLint(args);
    } catch (const std::bad_alloc&) {
        cli::PrintError("out of memory");
        // Shares its value with bad usage, so a script cannot take a run that broke off for one
        // that only had some entries fail.
        return kExitBadUsage;
    }
    // The word comes straight from the command line, so it passes through PrintableName before it
    // is shown.
    cli::PrintError("unknown command \"" + PrintableName(command) + "\"");
    std::fputs("Try 'tarnquil-cli --help' for the commands.\n", stderr);
    return kExitBadUsage;
}
