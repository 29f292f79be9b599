// The texts and the summary line that add, delete and rename share.

#include "cli/EditCommandText.h"

#include "cli/Messages.h"

#include <cstdio>

namespace {

const char kNameRules[] =
    "Names compare as their stored bytes, with '\\' and '/' taken as one, so\n"
    "\"data/a.ini\" and \"data\\a.ini\" are the same entry; letter case counts, but\n"
    "for add, which by default replaces as the game looks names up (--names), and\n"
    "for delete's patterns, which leave it out as the game does (--exact). Names\n"
    "that extract would refuse (\"..\", absolute, ':', device names such as aux.c,\n"
    "...) are refused, as create refuses them.\n";

const char kEditEnd[] =
    "The edited archive keeps its signature (\"BIGF\" or \"BIG4\"), its entries' order\n"
    "and bytes, and its block between index and data. The edit is made in place:\n"
    "entries that stay keep their bytes where they are, new data goes into unused\n"
    "space (where replaced and deleted entries were) or at the end, entries in the\n"
    "way of a longer index move to the end, and only the changed parts of the\n"
    "header and index are written. Before its first byte changes, the bytes the\n"
    "edit overwrites go into ARCHIVE.journal, on the disk; the journal goes when the\n"
    "edit is complete. On any failure, or Ctrl-C, the edit is rolled back at once;\n"
    "one cut short by a crash, a power failure or kill -9 is rolled back by the\n"
    "next command that opens the archive. The archive is then as it was.\n"
    "\n"
    "  --rewrite       write the archive anew instead: its data back to back in\n"
    "                  index order, no unused space, its own block kept (up to 4096\n"
    "                  bytes; a longer gap becomes the block create writes), the\n"
    "                  header words as create writes them; written beside the\n"
    "                  archive, flushed, and renamed over it when complete\n"
    "  -q, --quiet     print no line of what changed (errors are still printed)\n"
    "\n"
    "An edit that would leave more than a quarter of the archive unused is written\n"
    "anew as --rewrite asks (compact does that alone). Archives stay under 4 GiB.\n";

const char kEditStatus[] =
    "\n"
    "Prints what changed on stdout. Exit status: 0 done; 2 bad usage, a refused\n"
    "name, or the archive could not be read or written (it is then unchanged).\n";

const char kDeleteStatus[] =
    "\n"
    "Prints what changed on stdout. Exit status: 0 done; 1 a PATTERN matched\n"
    "nothing; 2 bad usage, or the archive could not be read or written (it is then\n"
    "unchanged).\n";

std::string Count(int64_t count, const char* what)
{
    return std::to_string(count) + " " + what;
}

}  // namespace

std::string EditCommandHelp(const char* usage, EditStatusText status)
{
    return std::string(usage) + kNameRules + "\n" + kEditEnd +
           (status == EditStatusText::Delete ? kDeleteStatus : kEditStatus);
}

void PrintEditSummary(const std::string& path, const EditResult& result)
{
    std::string summary;
    const auto part = [&summary](int64_t count, const char* what) {
        if (count > 0)
            summary += (summary.empty() ? "" : ", ") + Count(count, what);
    };
    part(result.added, "added");
    part(result.replaced, "replaced");
    part(result.deleted, "deleted");
    part(result.renamed, "renamed");
    std::printf("%s: %s, %s\n", path.c_str(), summary.empty() ? "unchanged" : summary.c_str(),
                cli::Counted(result.entries, "entry", "entries").c_str());
    std::fflush(stdout);
}

int EditExitStatus(const EditResult& result)
{
    return result.status == OperationStatus::Done ? kExitOk : kExitBadUsage;
}
