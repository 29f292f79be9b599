// add, delete and rename: edits of an archive in place, each keeping the archive's format.
//
// Each one reads the index, plans the new archive (PlanEdit: which entries stay, which come
// in, their order and offsets), and writes it beside the old one with the untouched entries
// copied from the old file in the kernel where it can; the old archive is replaced only once
// the new one is complete and on the disk.

#include "archive/EditPlan.h"
#include "cli/ArchiveOutput.h"
#include "cli/CommandLine.h"
#include "cli/Commands.h"
#include "cli/EntryNameRules.h"
#include "cli/ExitStatus.h"
#include "cli/FileSystem.h"
#include "cli/Messages.h"
#include "cli/OpenedArchive.h"
#include "cli/PatternMatch.h"
#include "cli/SourceFiles.h"
#include "cli/SourcePacker.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

const char kNameRules[] =
    "Names compare as their stored bytes, with '\\' and '/' taken as one, so\n"
    "\"data/a.ini\" and \"data\\a.ini\" are the same entry; letter case counts. Names\n"
    "that extract would refuse (\"..\", absolute, ':', device names such as aux.c,\n"
    "...) are refused, as create refuses them.\n";

const char kEditEnd[] =
    "The edited archive keeps its signature (\"BIGF\" or \"BIG4\"), its entries' order\n"
    "and bytes, and its own block between index and data (up to 4096 bytes; a\n"
    "longer gap becomes the block create writes). Its data is laid out back to back\n"
    "in index order and the header words are rewritten as create writes them. The\n"
    "new archive is written beside the old one, flushed, and renamed over it only\n"
    "when complete: on any failure, or Ctrl-C, the archive is unchanged and no\n"
    "temporary file is left. Archives stay under 4 GiB.\n";

const char kAddHelp[] =
    "Usage: tarnquil-cli add ARCHIVE PATH... [--as NAME] [--prefix DIR] [--compress]\n"
    "\n"
    "Adds each file PATH under its own name, and everything below each folder PATH\n"
    "under names relative to that folder (components joined with '\\'), replacing\n"
    "the entries of the same name in place. New entries go in name order when the\n"
    "archive's names are sorted by their bytes (as create sorts them), otherwise at\n"
    "the end, in name order.\n"
    "\n"
    "  --as NAME       store the one file PATH under NAME\n"
    "  --prefix DIR    put DIR and a '\\' before every name added\n"
    "  --compress      store each file added as a RefPack (QFS) stream where that\n"
    "                  makes it smaller (see create --help); entries already in\n"
    "                  the archive keep their bytes\n"
    "\n";

const char kDeleteHelp[] =
    "Usage: tarnquil-cli delete ARCHIVE PATTERN...\n"
    "\n"
    "Removes every entry whose name matches a PATTERN. Patterns are extract's: '*'\n"
    "any run of characters, separators included; '?' one character; [a-z], [!a-z]\n"
    "one of a set; '\\' and '/' match each other; letter case counts. A PATTERN that\n"
    "matches nothing is reported, and the entries the others match are still\n"
    "removed; when nothing matches at all, the archive is not rewritten.\n"
    "\n";

const char kRenameHelp[] =
    "Usage: tarnquil-cli rename ARCHIVE OLD NEW\n"
    "\n"
    "Gives the entry named OLD the name NEW, stored as given. Refused when no entry\n"
    "or more than one is named OLD, or another entry is named NEW. In an archive\n"
    "sorted by name the entry moves to NEW's place in that order.\n"
    "\n";

const char kEditStatus[] =
    "\n"
    "Prints what changed on stdout. Exit status: 0 done; 2 bad usage, a refused\n"
    "name, or the archive could not be read or written (it is then unchanged).\n";

const char kDeleteStatus[] =
    "\n"
    "Prints what changed on stdout. Exit status: 0 done; 1 a PATTERN matched\n"
    "nothing; 2 bad usage, or the archive could not be read or written (it is then\n"
    "unchanged).\n";

std::string Help(const char* first, const char* status = kEditStatus)
{
    return std::string(first) + kNameRules + "\n" + kEditEnd + status;
}

std::string Count(int64_t count, const char* what)
{
    return std::to_string(count) + " " + what;
}

// Plans `edit` of the open archive and writes it over `path`; the additions' bytes come
// from `additions` (its files in the order of edit.additions; null when there are none).
int ApplyEdit(const char* command, const std::string& path, COpenedArchive& archive,
              const ArchiveEdit& edit, const CSourcePacker* additions = nullptr)
{
    const std::string name = command;
    EditLayout layout;
    std::string problem;
    const EditVerdict verdict = PlanEdit(archive.mapping.Data(), archive.mapping.Length(),
                                         archive.index, archive.format, edit, layout, problem);
    if (verdict != EditVerdict::Planned) {
        cli::PrintError(name + ": " + path + ": " + problem + "; not changed");
        return kExitBadUsage;
    }
    // Entries that lie back to back in the old file and stay so go as one range: one in-kernel
    // copy for all the untouched entries before a change, not one per entry.
    std::vector<DataPiece> pieces;
    for (const EditedEntry& entry : layout.entries) {
        if (entry.fromArchive && !pieces.empty() && !pieces.back().path &&
            pieces.back().offset + pieces.back().size == entry.sourceOffset) {
            pieces.back().size += entry.size;
            continue;
        }
        DataPiece piece;
        if (entry.fromArchive) {
            piece.offset = entry.sourceOffset;
            piece.size = entry.size;
        } else {
            piece = additions->PieceFor(static_cast<size_t>(entry.source));
        }
        pieces.push_back(piece);
    }
    if (!WriteArchiveBeside(command, path, layout.plan, pieces, &archive.mapping))
        return kExitBadUsage;
    std::string summary;
    const auto part = [&summary](int64_t count, const char* what) {
        if (count > 0)
            summary += (summary.empty() ? "" : ", ") + Count(count, what);
    };
    part(layout.added, "added");
    part(layout.replaced, "replaced");
    part(layout.deleted, "deleted");
    part(layout.renamed, "renamed");
    std::printf("%s: %s, %zu entries\n", path.c_str(), summary.empty() ? "unchanged" : summary.c_str(),
                layout.entries.size());
    std::fflush(stdout);
    return kExitOk;
}

std::string WithoutTrailingSeparators(std::string text)
{
    while (!text.empty() && (text.back() == '\\' || text.back() == '/'))
        text.pop_back();
    return text;
}

}  // namespace

int RunAdd(const std::vector<std::string>& args)
{
    const std::string help = Help(kAddHelp);
    ParsedArguments parsed;
    int status = kExitOk;
    if (!ParseSubcommand("add", args, {{0, "as", true}, {0, "prefix", true}, {0, "compress", false}},
                         help.c_str(), parsed, status))
        return status;
    if (parsed.operands.size() < 2)
        return BadUsage("add", "expects an ARCHIVE and at least one PATH", help.c_str());
    const std::string as = parsed.Value("as");
    if (parsed.Has("as") && (as.empty() || parsed.operands.size() != 2))
        return BadUsage("add", "--as takes a NAME and goes with exactly one file PATH", help.c_str());
    const std::string prefix = WithoutTrailingSeparators(parsed.Value("prefix"));
    if (parsed.Has("prefix") && prefix.empty())
        return BadUsage("add", "--prefix takes a folder name", help.c_str());
    const std::string& path = parsed.operands[0];

    COpenedArchive archive;
    if (!OpenArchiveForReading(path, archive))
        return kExitBadUsage;
    cli::PathInfo target;
    std::string error;
    if (!cli::QueryPath(path, target, error)) {
        cli::PrintError("add: " + path + ": " + error);
        return kExitBadUsage;
    }
    CSourceCollector collector("add", target);
    for (size_t i = 1; i < parsed.operands.size(); ++i)
        collector.AddOperand(parsed.operands[i], prefix, as);
    if (!collector.Finish()) {
        cli::PrintError("add: " + path + ": not changed");
        return kExitBadUsage;
    }
    const std::vector<SourceFile>& files = collector.Files();
    CSourcePacker sources("add", files);
    if (parsed.Has("compress") && !sources.Pack()) {
        cli::PrintError("add: " + path + ": not changed");
        return kExitBadUsage;
    }
    ArchiveEdit edit;
    for (size_t i = 0; i < files.size(); ++i)
        edit.additions.push_back({files[i].name, sources.StoredSize(i)});
    return ApplyEdit("add", path, archive, edit, &sources);
}

int RunDelete(const std::vector<std::string>& args)
{
    const std::string help = Help(kDeleteHelp, kDeleteStatus);
    ParsedArguments parsed;
    int status = kExitOk;
    if (!ParseSubcommand("delete", args, {}, help.c_str(), parsed, status))
        return status;
    if (parsed.operands.size() < 2)
        return BadUsage("delete", "expects an ARCHIVE and at least one PATTERN", help.c_str());
    const std::string& path = parsed.operands[0];
    const std::vector<std::string> patterns(parsed.operands.begin() + 1, parsed.operands.end());

    COpenedArchive archive;
    if (!OpenArchiveForReading(path, archive))
        return kExitBadUsage;
    ArchiveEdit edit;
    std::vector<bool> used(patterns.size(), false);
    for (int32_t i = 0; i < archive.index.count; ++i) {
        bool matched = false;
        for (size_t p = 0; p < patterns.size(); ++p) {
            if (MatchesPattern(patterns[p].c_str(), archive.index.entries[i].name)) {
                used[p] = true;
                matched = true;
            }
        }
        if (matched)
            edit.deletions.push_back(i);
    }
    int result = kExitOk;
    for (size_t p = 0; p < patterns.size(); ++p) {
        if (!used[p]) {
            cli::PrintArchiveError(path, "no entry matches \"" + cli::PrintableName(patterns[p]) + "\"");
            result = kExitSomeFailed;
        }
    }
    if (edit.deletions.empty()) {
        cli::PrintError("delete: " + path + ": nothing to delete; not changed");
        return result;
    }
    const int written = ApplyEdit("delete", path, archive, edit);
    return written == kExitOk ? result : written;
}

int RunRename(const std::vector<std::string>& args)
{
    const std::string help = Help(kRenameHelp);
    ParsedArguments parsed;
    int status = kExitOk;
    if (!ParseSubcommand("rename", args, {}, help.c_str(), parsed, status))
        return status;
    if (parsed.operands.size() != 3)
        return BadUsage("rename", "expects an ARCHIVE, an OLD and a NEW name", help.c_str());
    const std::string& path = parsed.operands[0];
    const std::string& oldName = parsed.operands[1];
    const std::string& newName = parsed.operands[2];
    const std::string refusal = EntryNameRefusal(newName.c_str());
    if (!refusal.empty()) {
        cli::PrintError("rename: " + path + ": name \"" + cli::PrintableName(newName) +
                        "\" refused: " + refusal + "; not changed");
        return kExitBadUsage;
    }

    COpenedArchive archive;
    if (!OpenArchiveForReading(path, archive))
        return kExitBadUsage;
    std::vector<int32_t> holders;
    for (int32_t i = 0; i < archive.index.count; ++i)
        if (SameEntryName(archive.index.entries[i].name, oldName))
            holders.push_back(i);
    if (holders.size() != 1) {
        cli::PrintError("rename: " + path + ": " +
                        (holders.empty() ? std::string("no entry") : std::to_string(holders.size()) + " entries") +
                        " named \"" + cli::PrintableName(oldName) + "\"; not changed");
        return kExitBadUsage;
    }
    ArchiveEdit edit;
    edit.renames.push_back({holders[0], newName});
    return ApplyEdit("rename", path, archive, edit);
}
