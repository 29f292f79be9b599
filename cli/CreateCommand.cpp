// create [--format bigf|big4] [--compress] ARCHIVE PATH...: packs files and folders into a new
// archive.

#include "cli/CommandLine.h"
#include "cli/Commands.h"
#include "cli/ConsoleReport.h"
#include "cli/ExitStatus.h"
#include "engine/CreateArchive.h"
#include "engine/EntryText.h"
#include "cli/Messages.h"

#include <cinttypes>
#include <cstdio>

#include <string>
#include <vector>

namespace {

const char kHelp[] =
    "Usage: tarnquil-cli create [--format bigf|big4] [--compress] [--overwrite] [-q]\n"
    "                           [--exclude PATTERN] [--no-default-excludes]\n"
    "                           ARCHIVE PATH...\n"
    "\n"
    "Packs each file PATH under its own name, and everything below each folder PATH\n"
    "under names relative to that folder (components joined with '\\'), into a new\n"
    "archive. Entries are sorted by the bytes of their names; an existing archive\n"
    "ARCHIVE is replaced, and is never packed into itself. Any other file there is\n"
    "left alone and nothing is written, unless --overwrite is given.\n"
    "\n"
    "  --format bigf   a \"BIGF\" archive, which the window program opens (default)\n"
    "  --format big4   a \"BIG4\" archive, for the tools that want that signature\n"
    "  --compress      store each file as a RefPack (QFS) stream where that makes it\n"
    "                  smaller, the others as they are (the window program writes\n"
    "                  entries out as stored; tarnquil-cli extract unpacks them).\n"
    "                  Files above 512 MiB are stored as they are.\n"
    "  --overwrite     replace ARCHIVE even when it is no archive\n"
    "  --exclude PATTERN\n"
    "                  leave out every file and folder whose own name, or whose\n"
    "                  name as it would be stored, matches PATTERN (shell-style as\n"
    "                  extract's, letter case left out); give it again for more\n"
    "  --no-default-excludes\n"
    "                  keep what is left out of folders by default: .git,\n"
    "                  Thumbs.db, desktop.ini and editors' backups (*~). When\n"
    "                  something was, create says how much on stderr.\n"
    "  -q, --quiet     print no line of what was written, no notes, no progress bar\n"
    "\n"
    "The header and the block between index and data are laid out as other tools\n"
    "write them: the file size little-endian at 4, the first data offset minus one\n"
    "at 12, and the 8 bytes \"L225\" (BIGF) or \"L253\" (BIG4) and four 0 bytes.\n"
    "\n"
    "Refused, with nothing written: names that extract would skip (\"..\", device\n"
    "names such as aux.c, ':' ...), file names holding a '\\', the same name twice,\n"
    "and an archive that would reach 4 GiB. Symbolic links to files are packed as\n"
    "their files; links to folders and special files are left out with a note.\n"
    "Empty folders cannot be stored.\n"
    "\n"
    "Says what it wrote: \"ARCHIVE: N entries (K compressed), BYTES bytes, BIGF\".\n"
    "\n"
    "Exit status: 0 created; 2 bad usage, or the archive could not be made (nothing\n"
    "is left behind).\n";

}  // namespace

bool ParseFormatOption(const std::string& value, ArchiveFormat& format)
{
    if (value == "bigf" || value == "BIGF")
        format = ArchiveFormat::Bigf;
    else if (value == "big4" || value == "BIG4")
        format = ArchiveFormat::Big4;
    else
        return false;
    return true;
}

int RunCreate(const std::vector<std::string>& args)
{
    ParsedArguments parsed;
    int status = kExitOk;
    const std::vector<KnownOption> known = {
        {0, "format", true}, {0, "compress", false}, {0, "overwrite", false},
        {0, "exclude", true}, {0, "no-default-excludes", false}, {'q', "quiet", false}};
    if (!ParseSubcommand("create", args, known, kHelp, parsed, status))
        return status;
    if (parsed.operands.size() < 2)
        return BadUsage("create", "expects an ARCHIVE and at least one PATH", kHelp);
    CreateRequest request;
    if (parsed.Has("format") && !ParseFormatOption(parsed.Value("format"), request.format))
        return BadUsage("create", "--format takes bigf or big4, not \"" +
                                      PrintableName(parsed.Value("format")) + "\"", kHelp);
    request.target = parsed.operands[0];
    request.sources.assign(parsed.operands.begin() + 1, parsed.operands.end());
    request.compress = parsed.Has("compress");
    request.exclude = parsed.Values("exclude");
    request.defaultExclusions = !parsed.Has("no-default-excludes");
    if (!parsed.Has("overwrite") && IsFileOtherThanArchive(request.target)) {
        cli::PrintError("create: " + request.target + ": exists and is no archive; not written (--overwrite replaces it)");
        return kExitBadUsage;
    }
    CConsoleReport report("create: ", request.target);
    const bool quiet = parsed.Has("quiet");
    if (quiet)
        report.BeQuiet();
    CreatedArchive created;
    if (CreateArchive(request, report, &created) != OperationStatus::Done)
        return kExitBadUsage;
    if (quiet)
        return kExitOk;
    // As the edits say what they did.
    std::printf("%s: %s", request.target.c_str(), cli::Counted(created.entries, "entry", "entries").c_str());
    if (request.compress)
        std::printf(" (%zu compressed)", created.packed);
    std::printf(", %" PRIu64 " bytes, %s\n", created.bytes, request.format == ArchiveFormat::Big4 ? "BIG4" : "BIGF");
    std::fflush(stdout);
    if (created.excludedByDefault > 0)
        cli::PrintError("create: left out " +
                        cli::Counted(created.excludedByDefault, "file or folder", "files and folders") +
                        " by default (.git, Thumbs.db, desktop.ini, *~); --no-default-excludes keeps them");
    return kExitOk;
}
