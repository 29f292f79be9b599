// extract ARCHIVE [-C DIR] [--flat] [--overwrite] [--decompress] [PATTERN...]: entries out as files.
//
// Every entry is handled on its own: a refused name, data outside the file, an existing file
// or a write that fails is reported with the entry and the reason, and the next entry goes on.

#include "cli/CommandLine.h"
#include "cli/Commands.h"
#include "cli/EntryNameRules.h"
#include "cli/ExitStatus.h"
#include "cli/FileSystem.h"
#include "cli/Messages.h"
#include "cli/OpenedArchive.h"
#include "cli/OutputTree.h"
#include "cli/PackedEntry.h"
#include "cli/PatternMatch.h"
#include "cli/ProgressBar.h"
#include "cli/RangeCopy.h"
#include "operations/OutputPath.h"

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

bool IsSameFile(const std::string& path, const cli::PathInfo& other)
{
    if (other.kind != cli::PathKind::File)
        return false;
    cli::PathInfo info;
    std::string ignored;
    return cli::QueryPath(path, info, ignored) && info.kind == cli::PathKind::File &&
           info.volume == other.volume && info.fileId == other.fileId;
}

bool WriteUnpacked(cli::COutputFile& file, const std::vector<uint8_t>& bytes, uint32_t storedSize,
                   CProgressBar& bar, std::string& error)
{
    if (!file.Write(bytes.data(), bytes.size(), error))
        return false;
    bar.Advance(storedSize, 0);
    return true;
}

}  // namespace

int RunExtract(const std::vector<std::string>& args)
{
    ParsedArguments parsed;
    std::string error;
    const std::vector<KnownOption> known = {
        {'C', "directory", true}, {0, "flat", false}, {0, "overwrite", false},
        {0, "decompress", false}};
    if (!ParseArguments(args, known, parsed, error)) {
        cli::PrintError("extract: " + error);
        std::fputs(kHelp, stderr);
        return kExitBadUsage;
    }
    if (parsed.help) {
        std::fputs(kHelp, stdout);
        return kExitOk;
    }
    if (parsed.operands.empty()) {
        cli::PrintError("extract: expects an ARCHIVE");
        std::fputs(kHelp, stderr);
        return kExitBadUsage;
    }
    std::string folder = parsed.Has("directory") ? parsed.Value("directory") : std::string(".");
    if (folder.empty()) {
        cli::PrintError("extract: -C needs a folder");
        return kExitBadUsage;
    }
    const bool overwrite = parsed.Has("overwrite");
    const bool decompress = parsed.Has("decompress");
    const std::string& path = parsed.operands[0];
    const std::vector<std::string> patterns(parsed.operands.begin() + 1, parsed.operands.end());

    COpenedArchive archive;
    if (!OpenArchiveForReading(path, archive))
        return kExitBadUsage;
    const ArchiveIndex& index = archive.index;
    const uint64_t fileLength = archive.mapping.Length();

    // Selection first, so the bar knows the whole amount.
    std::vector<int32_t> selected;
    std::vector<bool> patternUsed(patterns.size(), false);
    uint64_t totalBytes = 0;
    for (int32_t i = 0; i < index.count; ++i) {
        const ArchiveEntry& entry = index.entries[i];
        bool wanted = patterns.empty();
        for (size_t p = 0; p < patterns.size(); ++p) {
            if (MatchesPattern(patterns[p].c_str(), entry.name)) {
                wanted = true;
                patternUsed[p] = true;
            }
        }
        if (wanted) {
            selected.push_back(i);
            if (EntryDataFits(entry.offset, entry.size, fileLength))
                totalBytes += entry.size;
        }
    }

    // With --overwrite an entry could name the archive itself; truncating it would pull the
    // bytes out from under the mapping.
    cli::PathInfo archiveIdentity;
    if (!cli::QueryPath(path, archiveIdentity, error))
        archiveIdentity = cli::PathInfo();

    COutputTree tree(folder, parsed.Has("flat"));
    if (!tree.MakeRoot(error)) {
        cli::PrintArchiveError(path, "cannot make the output folder " + error);
        return kExitBadUsage;
    }

    int failures = 0;
    std::vector<uint8_t> unpacked;
    CProgressBar bar(totalBytes, selected.size(), cli::StderrIsTerminal());
    cli::SetProgressBarForMessages(&bar);
    for (const int32_t i : selected) {
        const ArchiveEntry& entry = index.entries[i];
        const std::string refusal = EntryNameRefusal(entry.name);
        if (!refusal.empty()) {
            cli::PrintEntryError(path, i, entry.name, "skipped: " + refusal);
            ++failures;
            bar.Advance(0, 1);
            continue;
        }
        if (!EntryDataFits(entry.offset, entry.size, fileLength)) {
            cli::PrintEntryError(path, i, entry.name,
                                 "skipped: " + cli::DataOutsideFileText(entry.offset, entry.size, fileLength));
            ++failures;
            bar.Advance(0, 1);
            continue;
        }

        std::string output;
        if (!tree.PathFor(entry.name, output, error)) {
            cli::PrintEntryError(path, i, entry.name, "skipped: " + error);
            ++failures;
            bar.Advance(entry.size, 1);
            continue;
        }
        if (overwrite && IsSameFile(output, archiveIdentity)) {
            cli::PrintEntryError(path, i, entry.name, "skipped: " + output + " is the archive itself");
            ++failures;
            bar.Advance(entry.size, 1);
            continue;
        }
        // Decoded before the file is made, so a broken stream leaves no file behind.
        RefPackHeader header;
        const bool unpack = decompress && ReadPackedHeader(archive, i, header);
        if (unpack && !UnpackEntry(archive, i, unpacked, error)) {
            cli::PrintEntryError(path, i, entry.name, "skipped: " + error);
            ++failures;
            bar.Advance(entry.size, 1);
            continue;
        }
        cli::COutputFile file;
        const cli::COutputFile::CreateResult created = file.Create(output, overwrite, error);
        if (created == cli::COutputFile::CreateResult::Exists) {
            cli::PrintEntryError(path, i, entry.name,
                                 "skipped: " + output + " exists (--overwrite replaces it)");
            ++failures;
            bar.Advance(entry.size, 0);
        } else if (created == cli::COutputFile::CreateResult::Failed) {
            cli::PrintEntryError(path, i, entry.name, "cannot create " + output + ": " + error);
            ++failures;
            bar.Advance(entry.size, 0);
        } else if (!(unpack ? WriteUnpacked(file, unpacked, entry.size, bar, error)
                            : CopyArchiveRange(file, archive.mapping, entry.offset, entry.size, bar,
                                               error)) ||
                   !file.Close(error)) {
            cli::PrintEntryError(path, i, entry.name, "cannot write " + output + ": " + error);
            file.Close(error);
            cli::RemoveFileQuietly(output);
            ++failures;
        }
        bar.Advance(0, 1);
    }
    bar.Clear();
    cli::SetProgressBarForMessages(nullptr);

    for (size_t p = 0; p < patterns.size(); ++p) {
        if (!patternUsed[p]) {
            cli::PrintArchiveError(path, "no entry matches \"" + cli::PrintableName(patterns[p]) + "\"");
            ++failures;
        }
    }
    return failures == 0 ? kExitOk : kExitSomeFailed;
}
