// extract ARCHIVE [-C DIR] [--flat] [--overwrite] [--stored] [PATTERN...]: entries out as files;
// extract STACK OPTIONS [PATTERN...]: what the game sees, each name's winning copy; -O: their
// bytes on standard output instead.

#include "cli/CommandLine.h"
#include "cli/CommandArchive.h"
#include "cli/CommandStack.h"
#include "cli/Commands.h"
#include "cli/ConsoleReport.h"
#include "cli/ExitStatus.h"
#include "cli/Messages.h"
#include "cli/Terminal.h"
#include "engine/ArchiveSearchList.h"
#include "engine/CopyContent.h"
#include "engine/ExtractEntries.h"
#include "engine/ExtractStack.h"
#include "engine/EntryText.h"
#include "engine/NamePatterns.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

const char kHelp[] =
    "Usage: tarnquil-cli extract [-C DIR] [--flat] [--overwrite] [--stored] [--exact]\n"
    "                            [-v | -q] ARCHIVE [PATTERN...]\n"
    "       tarnquil-cli extract -O [--stored] [--exact] ARCHIVE [PATTERN...]\n"
    "       tarnquil-cli extract [OPTIONS] STACK OPTIONS [PATTERN...]\n"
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
    "  --stored             write every entry byte for byte as stored: compressed\n"
    "                       ones (RefPack, see list) as their streams. Without it\n"
    "                       they are written unpacked, the files the game reads,\n"
    "                       and a stream that is broken fails that entry alone,\n"
    "                       with no file made for it.\n"
    "  --decompress         the default: compressed entries unpacked (kept for\n"
    "                       scripts written before it was)\n"
    "  -O, --to-stdout      write the entries' bytes one after another on standard\n"
    "                       output, in index order, and make no files (as tar -O)\n"
    "  --exact              patterns match names byte for byte, letter case counting\n"
    "  -v, --verbose        name each file on stdout as it is written\n"
    "  -q, --quiet          no progress bar and no notes; errors are still printed\n"
    "\n"
    "Without --flat, both '\\' and '/' in names make folders below DIR; empty and\n"
    "\".\" components are dropped. Name bytes are used unchanged (on Linux: no code\n"
    "page conversion).\n"
    "\n"
    "Patterns are shell-style: '*' any run of characters, and it does cross\n"
    "separators (\"*.wav\" matches \"sounds\\step.wav\"); '?' any one character; [abc],\n"
    "[a-z], [!a-z] one character of a set. '\\' and '/' match each other, '\\' is no\n"
    "escape (use [*] for a literal '*'), and letter case is left out, as the game\n"
    "compares names (\"data/ini/*.INI\" matches \"Data\\INI\\GameData.ini\"); with\n"
    "--exact it counts. Quote patterns so the shell leaves them alone.\n"
    "\n"
    "Skipped with an error each, while the rest goes on: names that are empty,\n"
    "absolute (\\x, /x), with a drive letter or another ':', with a \"..\" component,\n"
    "Windows device names (CON, NUL, COM1, ...), names ending in a separator; data\n"
    "that lies outside the archive file; existing files without --overwrite; files\n"
    "that cannot be written. A progress bar is shown on stderr when it is a\n"
    "terminal and the work takes a while.\n"
    "\n"
    "With stack options, what a game sees is written: each name's winning copy,\n"
    "entries from their archives and loose files as they are, layer by layer; the\n"
    "operands are all PATTERNs, and an entry that fails is named with its layer.\n"
    "\n";

const char kStatus[] =
    "\n"
    "Exit status: 0 every selected entry written; 1 some entries skipped or failed,\n"
    "or a PATTERN matched nothing, or a layer of the stack could not be read; 2 bad\n"
    "usage, or the archive (or every layer of the stack) cannot be read.\n";

// The winners of a stack whose names match any of the patterns (all of them without one).
std::vector<StackCopy> SelectWinners(const CArchiveStack& stack, const std::vector<std::string>& patterns,
                                     NameMatching matching, bool& allMatched)
{
    CNamePatterns prepared(patterns, matching);
    std::vector<bool> matched(patterns.size(), false);
    std::vector<StackCopy> winners;
    for (size_t name = 0; name < stack.NameCount(); ++name) {
        const StackCopy winner = stack.Winner(name);
        bool wanted = patterns.empty();
        for (size_t i = 0; i < prepared.Count(); ++i) {
            if (prepared.Matches(i, stack.NameOf(winner))) {
                matched[i] = true;
                wanted = true;
            }
        }
        if (wanted)
            winners.push_back(winner);
    }
    allMatched = true;
    for (size_t i = 0; i < patterns.size(); ++i) {
        if (!matched[i]) {
            cli::PrintError("extract: no layer holds a name matching \"" + PrintableName(patterns[i]) + "\"");
            allMatched = false;
        }
    }
    return winners;
}

// -O: the bytes on standard output, which writes them unchanged on every system.
bool PutOut(const uint8_t* data, size_t size)
{
    return size == 0 || std::fwrite(data, 1, size, stdout) == size;
}

// The status of an extract -O that wrote what it could: 2 when standard output failed.
int WrittenOutStatus(bool allWritten)
{
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        cli::PrintError("extract: cannot write to standard output");
        return kExitBadUsage;
    }
    return allWritten ? kExitOk : kExitSomeFailed;
}

int ExtractToStandardOutput(const std::string& path, const COpenedArchive& archive,
                            const std::vector<int32_t>& entries, bool unpack, bool allMatched)
{
    bool allWritten = allMatched;
    std::vector<uint8_t> scratch;
    for (int32_t i : entries) {
        const uint8_t* data = nullptr;
        size_t size = 0;
        std::string error;
        const bool read = unpack ? ReadArchiveEntry(archive, uint32_t(i), scratch, data, size, error)
                                 : ReadStoredArchiveEntry(archive, uint32_t(i), data, size, error);
        if (!read) {
            std::fflush(stdout);
            cli::PrintError(EntryMessage(path, i, archive.index.entries[i].name, error));
            allWritten = false;
        } else if (!PutOut(data, size)) {
            break;
        }
    }
    return WrittenOutStatus(allWritten);
}

int ExtractStackToStandardOutput(const CArchiveStack& stack, const std::vector<StackCopy>& winners,
                                 CopyView view, bool allMatched)
{
    bool allWritten = allMatched;
    CCopyContent content;
    for (const StackCopy& winner : winners) {
        std::string problem;
        if (!content.Open(stack, winner, view, problem)) {
            std::fflush(stdout);
            cli::PrintError("extract: " + problem);
            allWritten = false;
        } else if (!PutOut(content.Data(), content.Size())) {
            break;
        }
    }
    return WrittenOutStatus(allWritten);
}

}  // namespace

int RunExtract(const std::vector<std::string>& args)
{
    ParsedArguments parsed;
    int status = kExitOk;
    const std::vector<KnownOption> known = {
        {'C', "directory", true}, {0, "flat", false}, {0, "overwrite", false},
        {0, "decompress", false}, {0, "stored", false}, {'O', "to-stdout", false},
        {0, "exact", false}, {'v', "verbose", false}, {'q', "quiet", false}};
    const std::string help = std::string(kHelp) + kStackOptionsHelp + kStatus;
    if (!ParseSubcommand("extract", args, WithStackOptions(known), help.c_str(), parsed, status))
        return status;
    const bool stacked = HasStackOptions(parsed);
    if (parsed.operands.empty() && !stacked)
        return BadUsage("extract", "expects an ARCHIVE", help.c_str());
    ExtractOptions options;
    options.folder = parsed.Has("directory") ? parsed.Value("directory") : std::string(".");
    if (options.folder.empty()) {
        cli::PrintError("extract: -C needs a folder");
        return kExitBadUsage;
    }
    options.flat = parsed.Has("flat");
    options.overwrite = parsed.Has("overwrite");
    if (parsed.Has("stored") && parsed.Has("decompress"))
        return BadUsage("extract", "--stored and --decompress ask for opposite things", help.c_str());
    options.decompress = !parsed.Has("stored");
    const bool toStandardOutput = parsed.Has("to-stdout");
    if (toStandardOutput && (parsed.Has("directory") || options.flat || options.overwrite))
        return BadUsage("extract", "-O makes no files: -C, --flat and --overwrite do not go with it",
                        help.c_str());
    if (toStandardOutput)
        MakeStdoutBinary();
    const NameMatching matching = parsed.Has("exact") ? NameMatching::Exact : NameMatching::Game;
    if (parsed.Has("verbose") && (parsed.Has("quiet") || toStandardOutput))
        return BadUsage("extract", "-v names the files written: not with -q or -O", help.c_str());
    // The report of every way of extracting to files.
    const auto reportAsAsked = [&parsed](CConsoleReport& report) {
        if (parsed.Has("verbose"))
            report.NameEachEntryDone();
        if (parsed.Has("quiet"))
            report.BeQuiet();
    };
    if (stacked) {
        CArchiveStack stack;
        bool allRead = true;
        if (!OpenStackOrReport("extract", help.c_str(), parsed, {}, stack, allRead))
            return kExitBadUsage;
        bool allMatched = true;
        const std::vector<StackCopy> winners =
            SelectWinners(stack, parsed.operands, matching, allMatched);
        if (toStandardOutput)
            return ExtractStackToStandardOutput(
                stack, winners, options.decompress ? CopyView::Contents : CopyView::Stored,
                allMatched && allRead);
        CConsoleReport report("", "");
        reportAsAsked(report);
        const ExtractResult result = ExtractFromStack(stack, winners, options, report);
        if (result.status == OperationStatus::Failed) {
            cli::PrintError("extract: " + result.problem);
            return kExitBadUsage;
        }
        return result.failures == 0 && allMatched && allRead ? kExitOk : kExitSomeFailed;
    }
    const std::string& path = parsed.operands[0];
    const std::vector<std::string> patterns(parsed.operands.begin() + 1, parsed.operands.end());

    COpenedArchive archive;
    if (!OpenArchiveOrReport(path, archive))
        return kExitBadUsage;
    const EntrySelection selection = SelectEntries(archive.index, patterns, matching);
    if (toStandardOutput)
        return ExtractToStandardOutput(path, archive, selection.entries, options.decompress,
                                       ReportUnmatchedPatterns(path, selection));
    CConsoleReport report("", path);
    reportAsAsked(report);
    const ExtractResult result = ExtractEntries(path, archive, selection.entries, options, report);
    if (result.status == OperationStatus::Failed) {
        cli::PrintArchiveError(path, result.problem);
        return kExitBadUsage;
    }
    const bool allMatched = ReportUnmatchedPatterns(path, selection);
    return result.failures == 0 && allMatched ? kExitOk : kExitSomeFailed;
}
