// verify ARCHIVE: everything the reader does not check, checked, one line per problem.

#include "cli/CommandLine.h"
#include "cli/CommandArchive.h"
#include "cli/Commands.h"
#include "cli/ExitStatus.h"
#include "cli/Messages.h"
#include "engine/EntryText.h"
#include "engine/VerifyArchive.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

const char kHelp[] =
    "Usage: tarnquil-cli verify ARCHIVE\n"
    "\n"
    "Checks what opening an archive does not: data that lies outside the file, data\n"
    "that overlaps the header and index or another entry's data, duplicate names\n"
    "(also names that differ only in letter case or in '\\' against '/', which are\n"
    "one file on Windows), unsafe names (the ones extract skips), name components\n"
    "longer than 255 bytes, and compressed entries (data that starts with a\n"
    "RefPack header) whose stream is broken: it is decoded whole, and the line\n"
    "says at which byte of the entry and why it breaks. Prints one line per\n"
    "problem on stdout, then a summary.\n"
    "\n"
    "Exit status: 0 clean; 1 problems found; 2 bad usage, or the archive cannot be\n"
    "read (not a \"BIGF\" or \"BIG4\" archive, or a broken index: the message says\n"
    "where).\n";

}  // namespace

int RunVerify(const std::vector<std::string>& args)
{
    ParsedArguments parsed;
    int status = kExitOk;
    if (!ParseSubcommand("verify", args, {}, kHelp, parsed, status))
        return status;
    if (parsed.operands.size() != 1)
        return BadUsage("verify", "expects exactly one ARCHIVE", kHelp);
    const std::string& path = parsed.operands[0];
    COpenedArchive archive;
    if (!OpenArchiveOrReport(path, archive))
        return kExitBadUsage;

    // Findings only: verify has never drawn a bar.
    IOperationCallback quiet;
    const VerifyResult result = VerifyArchive(archive, quiet);
    const ArchiveIndex& index = archive.index;
    for (const VerifyProblem& problem : result.problems)
        std::printf("%s: %s: %s\n", path.c_str(),
                    EntryLabel(problem.entry, index.entries[problem.entry].name).c_str(),
                    problem.text.c_str());
    const std::string entries = cli::Counted(static_cast<uint64_t>(index.count), "entry", "entries");
    if (result.problems.empty())
        std::printf("%s: clean, %s\n", path.c_str(), entries.c_str());
    else
        std::printf("%s: %s in %s\n", path.c_str(),
                    cli::Counted(result.problems.size(), "problem", "problems").c_str(), entries.c_str());
    std::fflush(stdout);
    return result.problems.empty() ? kExitOk : kExitSomeFailed;
}
