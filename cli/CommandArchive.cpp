#include "cli/CommandArchive.h"

#include "cli/ConsoleReport.h"
#include "cli/Messages.h"
#include "engine/EntryText.h"

bool OpenArchiveOrReport(const std::string& path, COpenedArchive& archive)
{
    std::string reason;
    // What recovery puts right beside the archive is said before anything else.
    CConsoleReport report("", path);
    if (OpenArchiveForReading(path, archive, reason, &report))
        return true;
    cli::PrintArchiveError(path, reason);
    return false;
}

bool ReportUnmatchedPatterns(const std::string& path, const EntrySelection& selection)
{
    for (const std::string& pattern : selection.unmatched)
        cli::PrintArchiveError(path, "no entry matches \"" + PrintableName(pattern) + "\"");
    return selection.unmatched.empty();
}
