// extract ARCHIVE [-C DIR] [--flat] [--overwrite] [--decompress] [PATTERN...]: entries out as files.

#include "cli/CommandLine.h"
#include "cli/CommandArchive.h"
#include "cli/Commands.h"
#include "cli/ConsoleReport.h"
#include "cli/ExitStatus.h"
#include "cli/Messages.h"
#include "engine/ExtractEntries.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

const char kHelp[] =
    "Usage: tarnquil-cli extract [-C DIR] [--flat] [--overwrite] [--decompress]\n"
    "                            ARCHIVE [PATTERN...]\n"
    "\n"
    "Writes every entry, or only those whose names match a PATTERN, as files below\n"
    "DIR (default: the current folder; made if missing), in index order.\n"
    "\n"
    "  -C, --directory DIR  output folder\n"
    "  --flat               make no folders: DIR, a separator and the name as\n"
    "                       stored, as the window program does. On Linux a '\\' is\n"
    "                       then an ordinary byte of the file's name, and a '/'\n"
    "                       only reaches folders that exist already.\n"
    "  --overwrite          replace existing files (otherwise they are skipped)\n"
    "  --decompress         write compressed entries (RefPack, see list) unpacked;\n"
    "                       without it every entry is written byte for byte as\n"
    "                       stored. A stream that is broken fails that entry\n"
    "                       alone, and no file is made for it.\n"
    "\n"
    "Without --flat, both '\\' and '/' in names make folders below DIR; empty and\n"
    "\".\" components are dropped. Name bytes are used unchanged (on Linux: no code\n"
    "page conversion).\n"
    "\n"
    "Patterns are shell-style: '*' any run of characters, and it does cross\n"
    "separators (\"*.wav\" matches \"sounds\\step.wav\"); '?' any one character; [abc],\n"
    "[a-z], [!a-z] one character of a set. '\\' and '/' match each other, '\\' is no\n"
    "escape (use [*] for a literal '*'), and letter case counts. Quote patterns so\n"
    "the shell leaves them alone.\n"
    "\n"
    "Skipped with an error each, while the rest goes on: names that are empty,\n"
    "absolute (\\x, /x), with a drive letter or another ':', with a \"..\" component,\n"
    "Windows device names (CON, NUL, COM1, ...), names ending in a separator; data\n"
    "that lies outside the archive file; existing files without --overwrite; files\n"
    "that cannot be written. A progress bar is shown on stderr when it is a\n"
    "terminal and the work takes a while.\n"
    "\n"
    "Exit status: 0 every selected entry written; 1 some entries skipped or failed,\n"
    "or a PATTERN matched nothing; 2 bad usage, or the archive cannot be read.\n";

}  // namespace

int RunExtract(const std::vector<std::string>& args)
{
    ParsedArguments parsed;
    int status = kExitOk;
    const std::vector<KnownOption> known = {
        {'C', "directory", true}, {0, "flat", false}, {0, "overwrite", false},
        {0, "decompress", false}};
    if (!ParseSubcommand("extract", args, known, kHelp, parsed, status))
        return status;
    if (parsed.operands.empty())
        return BadUsage("extract", "expects an ARCHIVE", kHelp);
    ExtractOptions options;
    options.folder = parsed.Has("directory") ? parsed.Value("directory") : std::string(".");
    if (options.folder.empty()) {
        cli::PrintError("extract: -C needs a folder");
        return kExitBadUsage;
    }
    options.flat = parsed.Has("flat");
    options.overwrite = parsed.Has("overwrite");
    options.decompress = parsed.Has("decompress");
    const std::string& path = parsed.operands[0];
    const std::vector<std::string> patterns(parsed.operands.begin() + 1, parsed.operands.end());

    COpenedArchive archive;
    if (!OpenArchiveOrReport(path, archive))
        return kExitBadUsage;
    const EntrySelection selection = SelectEntries(archive.index, patterns);
    CConsoleReport report("", path);
    const ExtractResult result = ExtractEntries(path, archive, selection.entries, options, report);
    if (result.status == OperationStatus::Failed) {
        cli::PrintArchiveError(path, result.problem);
        return kExitBadUsage;
    }
    const bool allMatched = ReportUnmatchedPatterns(path, selection);
    return result.failures == 0 && allMatched ? kExitOk : kExitSomeFailed;
}
