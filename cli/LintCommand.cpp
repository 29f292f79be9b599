// lint ARCHIVE...: the rules of engine/LintRules over each archive, a line per finding (or one
// JSON object), and a status that says whether any error was found.

#include "cli/CommandLine.h"
#include "cli/CommandArchive.h"
#include "cli/Commands.h"
#include "cli/ExitStatus.h"
#include "cli/JsonText.h"
#include "cli/Messages.h"
#include "engine/EntryText.h"
#include "engine/GameFolderLayers.h"
#include "engine/LintRules.h"

#include <cinttypes>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Passed to ParseSubcommand and to each BadUsage call below. The rule table in this text is
// written out by hand, while --list-rules prints LintRuleTable(), so a rule added, renamed or
// given another level in the table has to be changed here too.
const char kHelp[] =
    "Usage: tarnquil-cli lint [--json] [--disable RULE[,RULE...]] [--game-kind KIND]\n"
    "                         [--game DIR] ARCHIVE...\n"
    "       tarnquil-cli lint [OPTIONS] --game DIR [--base DIR]\n"
    "       tarnquil-cli lint --list-rules\n"
    "\n"
    "Checks each archive against named rules for what the games of the family stumble\n"
    "over, and prints one line per finding on stdout, then a summary per archive:\n"
    "  ARCHIVE: LEVEL: REASON [RULE]                 about the archive as a whole\n"
    "  ARCHIVE: entry N \"NAME\": LEVEL: REASON [RULE]  about one entry\n"
    "in the order of the archives given, then by entry index (the archive's own\n"
    "findings first), then by rule in the order --list-rules prints them. LEVEL is\n"
    "error, warning or note.\n"
    "\n"
    "Rules (--list-rules prints each with its level and what it checks):\n"
    "  game-signature        error    a signature the --game-kind games do not read\n"
    "  archive-in-subfolder  warning  the archive lies in a subfolder of --game DIR\n"
    "  file-size-word        warning  the word at 4 is not the file size (LE)\n"
    "  first-data-word       warning  the word at 12 is not first data - 1 (BE)\n"
    "  unsafe-name           error    a name extract refuses\n"
    "  same-name             error    names the game sees as one (case, '\\' or '/')\n"
    "  long-name             warning  a name longer than 259 bytes\n"
    "  mixed-separators      warning  '/' where the other names use '\\' (or back)\n"
    "  data-outside-file     error    data that lies outside the file\n"
    "  overlapping-data      error    data over the index or another entry's data\n"
    "  broken-stream         error    a compressed entry whose stream does not decode\n"
    "  nested-archive        warning  an entry that is an archive itself\n"
    "\n"
    "Names the game sees as one: the games look names up with '\\' and '/' alike and\n"
    "without regard to ASCII letter case, so only one of two such entries is used.\n"
    "Long names: the games keep file names in buffers of the Windows path limit,\n"
    "MAX_PATH (260 bytes with the ending 0), so a name of more than 259 bytes may be\n"
    "cut short or fail; a warning, since how each game fails is not described.\n"
    "\n"
    "  --json              one JSON object instead:\n"
    "                      {\"archives\": [{\"archive\": PATH, \"readable\": true,\n"
    "                        \"format\": \"BIGF\" or \"BIG4\", \"count\": N,\n"
    "                        \"findings\": [{\"rule\": RULE, \"level\": LEVEL,\n"
    "                          \"entry\": I or null, \"name\": NAME, \"reason\": TEXT}, ...]},\n"
    "                        ...],\n"
    "                       \"errors\": E, \"warnings\": W, \"notes\": N}\n"
    "                      an archive that cannot be read is {\"archive\": PATH,\n"
    "                      \"readable\": false}; NAME and \"name_hex\" as in list --json.\n"
    "  --disable RULE,...  rules not to run (the option may be repeated)\n"
    "  --game-kind KIND    run game-signature for KIND:\n"
    "                        generals  C&C Generals, Zero Hour: \"BIGF\" only\n"
    "                        bfme      The Battle for Middle-earth, II, Rise of the\n"
    "                                  Witch-king: \"BIGF\" and \"BIG4\"\n"
    "                        cnc3      C&C 3, Kane's Wrath, Red Alert 3: \"BIGF\" and \"BIG4\"\n"
    "  --game DIR          run archive-in-subfolder: DIR is the game's folder, whose\n"
    "                      subfolders the game searches for archives too. Without an\n"
    "                      ARCHIVE: every archive the game finds below DIR (and\n"
    "                      below --base DIR, the base game's folder), in the order\n"
    "                      the stack commands use (see resolve --help)\n"
    "  --list-rules        print each rule's name, level and what it checks\n"
    "\n"
    "Exit status: 0 no errors (warnings and notes only, or clean); 1 an error found;\n"
    "2 bad usage, or an archive that cannot be read (the others are still checked).\n";

// A tally of findings by level. PrintText keeps one for the archive at hand, and RunLint keeps one
// for the whole run, whose error count decides the exit status.
struct Counts
{
    size_t errors = 0;
    size_t warnings = 0;
    size_t notes = 0;

    // Takes the level of the rule, since a finding carries no level of its own. Whatever is
    // neither an error nor a warning lands in the notes.
    void Count(LintLevel level)
    {
        if (level == LintLevel::Error)
            ++errors;
        else if (level == LintLevel::Warning)
            ++warnings;
        else
            ++notes;
    }
};

// Prints the table in its own order, which the help promises as the order of findings within an
// entry. A rule that runs only with a further option gets that option named at the end of its
// line.
int ListRules()
{
    for (const LintRule& rule : LintRuleTable()) {
        std::string needs;
        if (rule.needs == LintNeeds::GameKind)
            needs = " (with --game-kind)";
        else if (rule.needs == LintNeeds::GameFolder)
            needs = " (with --game)";
        // The widths fit the longest texts: "archive-in-subfolder" has 20 characters and "warning"
        // has 7, so the columns stay aligned until a longer name joins the table.
        std::printf("%-21s %-8s %s%s\n", rule.name, LintLevelName(rule.level), rule.checks,
                    needs.c_str());
    }
    return kExitOk;
}

// --disable values, each a comma-separated list of rule names.
bool ParseDisabled(const std::vector<std::string>& values, std::vector<LintRuleId>& disabled,
                   std::string& error)
{
    // Values are taken in the order given and their ids appended to `disabled`. A rule named twice
    // is stored twice. The first unknown name stops the parse with `error` set, and the ids found
    // before it stay in the list.
    for (const std::string& value : values) {
        size_t start = 0;
        // The test is <= so that the piece after a last comma is looked at too. For "same-name,"
        // (10 characters) the first pass takes "same-name" and sets start to 10, and the second
        // looks up an empty name at 10 and sets start to 11, which ends the loop. An empty value
        // likewise gives one lookup of an empty name.
        while (start <= value.size()) {
            size_t end = value.find(',', start);
            if (end == std::string::npos)
                end = value.size();
            const std::string name = value.substr(start, end - start);
            const LintRule* rule = FindLintRule(name);
            if (!rule) {
                error = "unknown rule \"" + PrintableName(name) + "\" (--list-rules names them)";
                return false;
            }
            disabled.push_back(rule->id);
            start = end + 1;
        }
    }
    return true;
}

// Prints the findings in the order LintArchive returned them, then one summary line. The archive's
// own tally is kept apart because the summary speaks of this archive alone, and it is added to the
// run's tally at the end.
void PrintText(const std::string& path, const COpenedArchive& archive, const LintResult& result,
               Counts& counts)
{
    Counts here;
    for (const LintFinding& finding : result.findings) {
        const LintRule& rule = LintRuleOf(finding.rule);
        here.Count(rule.level);
        // A negative entry number marks a finding about the archive as a whole. It has no entry
        // label, so the level follows the path directly.
        const std::string where =
            finding.entry >= 0 ? EntryLabel(finding.entry, finding.name) + ": " : std::string();
        std::printf("%s: %s%s: %s [%s]\n", path.c_str(), where.c_str(), LintLevelName(rule.level),
                    finding.reason.c_str(), rule.name);
    }
    const auto counted = cli::Counted;
    const std::string entries = counted(static_cast<size_t>(archive.index.count), "entry", "entries");
    // "clean" depends on the list of findings, not on the error count: an archive with a single
    // note gets the line with the three counts.
    if (result.findings.empty())
        std::printf("%s: clean, %s\n", path.c_str(), entries.c_str());
    else
        std::printf("%s: %s, %s, %s in %s\n", path.c_str(), counted(here.errors, "error", "errors").c_str(),
                    counted(here.warnings, "warning", "warnings").c_str(), counted(here.notes, "note", "notes").c_str(),
                    entries.c_str());
    counts.errors += here.errors;
    counts.warnings += here.warnings;
    counts.notes += here.notes;
}

// Writes one element of the "archives" array. It puts no comma before the object and no line break
// after it, since RunLint writes the separators between archives. Unlike PrintText it counts
// straight into the run's tally, as the JSON has no summary per archive.
void PrintJson(const std::string& path, const COpenedArchive& archive, const LintResult& result,
               Counts& counts)
{
    std::printf("{\"archive\": %s, \"readable\": true, \"format\": \"%s\", \"count\": %" PRId32
                ", \"findings\": [",
                JsonString(path).c_str(), FormatSignature(archive.format), archive.index.count);
    // JSON allows no comma after the last element, so each finding but the first writes the comma
    // that parts it from the one before.
    bool first = true;
    for (const LintFinding& finding : result.findings) {
        const LintRule& rule = LintRuleOf(finding.rule);
        counts.Count(rule.level);
        std::printf("%s\n   {\"rule\": \"%s\", \"level\": \"%s\", ", first ? "" : ",", rule.name,
                    LintLevelName(rule.level));
        first = false;
        if (finding.entry >= 0) {
            std::printf("\"entry\": %" PRId32 ", \"name\": %s, ", finding.entry,
                        JsonString(finding.name).c_str());
            // JsonString can give two different names the same text: the single byte E9 and the
            // UTF-8 pair C3 A9 both come out as the character U+00E9. For names that are not UTF-8
            // the hexadecimal form keeps the exact bytes.
            if (!IsValidUtf8(finding.name))
                std::printf("\"name_hex\": \"%s\", ", HexBytes(finding.name).c_str());
        } else {
            std::printf("\"entry\": null, ");
        }
        std::printf("\"reason\": %s}", JsonString(finding.reason).c_str());
    }
    // With no findings the bracket closes on the same line, as []. Otherwise it goes on a line of
    // its own.
    std::printf("%s]}", result.findings.empty() ? "" : "\n  ");
}

}  // namespace

// Settles all the options first, so that bad usage ends the run before anything is written to
// stdout. Then it gathers the archive paths, lints them one by one, and works out the status last,
// when the output is known to have been written.
int RunLint(const std::vector<std::string>& args)
{
    ParsedArguments parsed;
    int status = kExitOk;
    // On false the run ends with the status the parser left in `status`.
    if (!ParseSubcommand("lint",
                         args,
                         {{0, "json", false},
                          {0, "disable", true},
                          {0, "game-kind", true},
                          {0, "game", true},
                          {0, "base", true},
                          {0, "list-rules", false}},
                         kHelp, parsed, status))
        return status;
    // Comes before the check for operands, because listing the rules needs no archive.
    if (parsed.Has("list-rules")) {
        if (!parsed.operands.empty())
            return BadUsage("lint", "--list-rules takes no ARCHIVE", kHelp);
        return ListRules();
    }
    if (parsed.operands.empty() && !parsed.Has("game"))
        return BadUsage("lint", "expects at least one ARCHIVE, or --game DIR", kHelp);
    // The base folder is used only where the archives are searched for below the game folder. With
    // archives named on the command line it would have no effect, so the combination is refused.
    if (parsed.Has("base") && (!parsed.Has("game") || !parsed.operands.empty()))
        return BadUsage("lint", "--base goes with --game and no ARCHIVE", kHelp);

    LintOptions options;
    std::string error;
    if (!ParseDisabled(parsed.Values("disable"), options.disabled, error))
        return BadUsage("lint", error, kHelp);
    // Without the option gameKind keeps its initial value. An unknown kind is refused here, so
    // LintArchive gets either that initial value or a kind that was found.
    if (parsed.Has("game-kind")) {
        options.gameKind = FindGameKind(parsed.Value("game-kind"));
        if (!options.gameKind)
            return BadUsage("lint",
                            "unknown game kind \"" + PrintableName(parsed.Value("game-kind")) +
                                "\" (generals, bfme or cnc3)",
                            kHelp);
    }
    if (parsed.Has("game")) {
        options.gameFolder = parsed.Value("game");
        if (options.gameFolder.empty())
            return BadUsage("lint", "--game needs a folder", kHelp);
    }

    // Archives named as operands are linted in the order given, and --game then only supplies the
    // folder in the options. The search below the folder happens just when no operand was given.
    std::vector<std::string> archives = parsed.operands;
    if (archives.empty()) {
        std::vector<LayerSource> layers;
        if (!AddGameFolderLayers(options.gameFolder, parsed.Value("base"), LayerOrder::Game,
                                 layers, error)) {
            cli::PrintError("lint: " + error);
            return kExitBadUsage;
        }
        // The layers may be folders of loose files as well as archives. Only archives can be
        // opened and linted, so the others are passed over, and the order of the rest is kept.
        for (const LayerSource& layer : layers)
            if (layer.kind == LayerKind::Archive)
                archives.push_back(layer.path);
    }

    const bool json = parsed.Has("json");
    // From here on stdout holds an unfinished JSON object. The loop therefore goes on past an
    // archive that cannot be opened, and the closing part is written after it in each case.
    if (json)
        std::printf("{\"archives\": [");
    Counts counts;
    bool unreadable = false;
    IOperationCallback quiet;
    for (size_t i = 0; i < archives.size(); ++i) {
        const std::string& path = archives[i];
        // Written before the archive is opened, because one that cannot be read also gets an
        // object in the array.
        if (json)
            std::printf("%s\n  ", i == 0 ? "" : ",");
        // Declared inside the loop, so each archive starts with a fresh object that is destroyed
        // before the next one is opened.
        COpenedArchive archive;
        if (!OpenArchiveOrReport(path, archive)) {
            // Remembered for the exit status only. The remaining archives are still checked, and
            // this one adds nothing to the counts.
            unreadable = true;
            if (json)
                std::printf("{\"archive\": %s, \"readable\": false}", JsonString(path).c_str());
            continue;
        }
        const LintResult result = LintArchive(path, archive, options, quiet);
        if (json)
            PrintJson(path, archive, result, counts);
        else
            PrintText(path, archive, result, counts);
    }
    if (json)
        std::printf("\n ], \"errors\": %zu, \"warnings\": %zu, \"notes\": %zu}\n", counts.errors,
                    counts.warnings, counts.notes);
    // Output is buffered, so a full disk may show only at the flush, while ferror tells of a write
    // that failed earlier. Either way the findings did not arrive whole, and the status must not
    // look like a result.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        cli::PrintError("lint: cannot write the findings");
        return kExitBadUsage;
    }
    // An archive that could not be read outranks the findings: with one such archive and three
    // errors in others the status is still kExitBadUsage.
    if (unreadable)
        return kExitBadUsage;
    // Warnings and notes leave the status at kExitOk, so a script can run lint as a check that
    // fails on errors alone.
    return counts.errors > 0 ? kExitSomeFailed : kExitOk;
}
