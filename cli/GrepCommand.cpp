// grep [-F] [-i] [-v] [-w] [-l | -c] [--include P] [--json] PATTERN ARCHIVE...: the lines of every entry that match;
// grep ... PATTERN STACK: the lines of what the game sees, each name's winning copy.

#include "cli/CommandArchive.h"
#include "cli/CommandLine.h"
#include "cli/CommandStack.h"
#include "cli/Commands.h"
#include "cli/ConsoleReport.h"
#include "cli/ExitStatus.h"
#include "cli/JsonText.h"
#include "cli/Messages.h"
#include "engine/ArchiveSearchList.h"
#include "engine/EntryText.h"
#include "engine/FilteredSearchList.h"
#include "engine/SearchEntries.h"
#include "engine/StackSearchList.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The limits in this text are plain literals. A change to kMaxSearchWorkers has to be repeated
// here and in RunGrep's message about -j.
const char kHelp[] =
    "Usage: tarnquil-cli grep [-F] [-i] [-v] [-w] [-l | -c] [--include PATTERN]\n"
    "                         [--json] [-j N] PATTERN ARCHIVE...\n"
    "       tarnquil-cli grep [OPTIONS] PATTERN STACK OPTIONS [LAYER...]\n"
    "\n"
    "Prints the lines of every entry that match PATTERN, as grep -n does for files:\n"
    "ENTRY:LINE:TEXT, in index order. With several archives each line starts with\n"
    "the archive too: ARCHIVE:ENTRY:LINE:TEXT. Compressed entries (RefPack, see\n"
    "list) are searched decoded; lines end at '\\n' or \"\\r\\n\" (as INI files\n"
    "written on Windows end them), '$' matches before either, and lines are\n"
    "printed without it.\n"
    "\n"
    "  -F, --fixed-strings    PATTERN is a string of bytes, no operators\n"
    "  -i, --ignore-case      ASCII letters match either case\n"
    "  -v, --invert-match     the lines that do not match (-l, -c: those lines)\n"
    "  -w, --word-regexp      only matches that are whole words: at the line's\n"
    "                         start or after a byte that is not a letter, digit\n"
    "                         or '_', and at its end or before such a byte\n"
    "  --include PATTERN      search only entries whose names match PATTERN\n"
    "                         (shell-style as extract's, letter case and '\\' or\n"
    "                         '/' alike, as the game compares names); give it\n"
    "                         again for more\n"
    "  -l, --files-with-matches\n"
    "                         the names of the entries that match, one a line\n"
    "  -c, --count            ENTRY:N for every entry: how many lines match\n"
    "  --json                 one JSON object a line instead:\n"
    "                         {\"archive\": PATH, \"index\": I, \"entry\": NAME,\n"
    "                          \"line\": N, \"text\": TEXT} for each line;\n"
    "                         with -c \"count\": N in place of line and text,\n"
    "                         with -l neither, and {..., \"binary\": true} for\n"
    "                         a binary entry that matches. Names and texts as in\n"
    "                         list --json (\"entry_hex\", \"text_hex\" when not UTF-8).\n"
    "  -n, --line-number      accepted for habit: line numbers are always shown\n"
    "  -j, --jobs N           search on N threads (default: one per core, at most 16);\n"
    "                         the output is the same for every N\n"
    "\n"
    "PATTERN is a regular expression over bytes, POSIX ERE-like: literals, '.' (any\n"
    "byte but a line break), [abc] [a-z] [^a-z] [[:alpha:]] (also alnum digit\n"
    "upper lower space blank punct xdigit print graph cntrl), ^ and $ (line start\n"
    "and end), * + ? and counts {m} {m,} {,n} {m,n} (up to 1000), | and ( ).\n"
    "Escapes: \\d \\D \\w \\W \\s \\S \\t \\r \\f \\v, and '\\' before punctuation for the\n"
    "character itself, inside brackets too. Not supported: back-references, word\n"
    "boundaries, lazy repeats. At most 8192 bytes, and at most 20000 steps once\n"
    "counts are expanded (a{1000}{30} is too large). The search takes time linear\n"
    "in the bytes searched whatever the pattern.\n"
    "\n"
    "An entry that holds a NUL byte is binary, as GNU grep sees files: when it\n"
    "matches, stderr gets \"ENTRY: binary file matches\" in place of its lines (-l,\n"
    "-c and --json report it as usual). An entry that cannot be read (data outside\n"
    "the file, a broken compressed stream) is reported on stderr and the rest is\n"
    "searched.\n"
    "\n"
    "With stack options (operands after PATTERN are then LAYERs too, as --layer\n"
    "gives them) grep searches what a game sees: each name's winning copy, loose\n"
    "files included, in the order list gives them; a shadowed copy is not searched.\n"
    "Every line names the winner's layer first: LAYER:ENTRY:LINE:TEXT (-l\n"
    "LAYER:ENTRY, -c LAYER:ENTRY:N), and --json gives \"layer\": PATH,\n"
    "\"layer_index\": L in place of \"archive\", with \"index\" the entry's number in\n"
    "its layer (a folder's files counted in name order).\n"
    "\n";

// Kept apart from kHelp because RunGrep puts the help on stack options between the two.
const char kStatus[] =
    "\n"
    "Exit status: 0 some line matched; 1 none did; 2 bad usage, a bad PATTERN, or an\n"
    "archive, layer or entry that could not be read (even when something matched).\n";

// Prints each entry's findings as they arrive, in the list's order.
class CGrepPrinter : public ISearchSink
{
public:
    // Prepares what is the same for each line of one archive. For "a.big" the text prefix is
    // "a.big:", or empty when showArchive is false. The JSON prefix is an object left open just
    // where the index number goes.
    CGrepPrinter(const std::string& archive, bool showArchive, SearchMode mode, bool json)
        : m_mode(mode), m_bJson(json)
    {
        if (showArchive)
            m_prefix = archive + ":";
        if (json)
            m_jsonArchive = "{\"archive\": " + JsonString(archive) + ", \"index\": ";
    }

    // The list searched is some of the entries of the one the printer was made for.
    void SearchesWithin(const CFilteredSearchList& filtered) { m_pFiltered = &filtered; }

    // Each line names the winner's layer in place of the archive.
    void ShowLayers(const CArchiveStack& stack, const CStackSearchList& list)
    {
        // Only the address is kept, so the list must outlive the printer. GrepStack declares it
        // first for that reason.
        m_pStackList = &list;
        // Prefixes are built once per layer and stored in layer order, because OnEntryMatches uses
        // the layer number directly as an index into both vectors.
        for (size_t layer = 0; layer < stack.LayerCount(); ++layer) {
            const std::string& path = stack.Layer(layer).path;
            m_layerPrefixes.push_back(path + ":");
            m_layerJson.push_back("{\"layer\": " + JsonString(path) +
                                  ", \"layer_index\": " + std::to_string(layer) + ", \"index\": ");
        }
    }

    // Picks the prefixes for the entry, then hands over to the text or JSON form. The item number
    // in matches counts within `list`, the list that was searched, which is the filtered one when
    // --include was given.
    void OnEntryMatches(const ISearchList& list, const EntryMatches& matches) override
    {
        const std::string name = list.Name(matches.item);
        if (m_pStackList) {
            // The stack list knows only its own numbering, so a filtered number is translated
            // first: if Underlying(1) is 7, the layer comes from Copy(7). Without this step lines
            // could name the wrong layer.
            const size_t item = m_pFiltered ? m_pFiltered->Underlying(matches.item) : matches.item;
            const uint32_t layer = m_pStackList->Copy(item).layer;
            // Replaced for each entry, since neighbouring entries may come from different layers.
            m_prefix = m_layerPrefixes[layer];
            m_jsonArchive = m_layerJson[layer];
        }
        if (m_bJson)
            PrintJson(name, list.Index(matches.item), matches);
        else
            PrintText(name, matches);
    }

private:
    // Writes by length, so NUL bytes and '%' in names or lines go out unchanged. The result is not
    // looked at here: stdout remembers an error, and RunGrep asks for it at the end.
    void Put(const std::string& text) { std::fwrite(text.data(), 1, text.size(), stdout); }

    // The order of the cases matters. Count comes before the test for zero, so an entry without
    // matches still prints "name:0", while the other modes print nothing for it. Names comes
    // before binary, so -l lists a binary entry like any other.
    void PrintText(const std::string& name, const EntryMatches& matches)
    {
        if (m_mode == SearchMode::Count) {
            Put(m_prefix + name + ":" + std::to_string(matches.count) + "\n");
        } else if (matches.count == 0) {
        } else if (m_mode == SearchMode::Names) {
            Put(m_prefix + name + "\n");
        } else if (matches.binary) {
            // The notice goes to stderr, so the matches buffered for stdout are pushed out first.
            // On a terminal showing both, the notice then appears in its place between the
            // entries.
            std::fflush(stdout);
            // The name is made printable for the message, while names on stdout are written as
            // their raw bytes.
            cli::PrintError(m_prefix + PrintableName(name) + ": binary file matches");
        } else {
            const std::string head = m_prefix + name + ":";
            for (const MatchedLine& line : matches.lines) {
                m_line = head;
                m_line += std::to_string(line.number);
                m_line += ':';
                m_line += line.text;
                m_line += '\n';
                Put(m_line);
            }
        }
    }

    // Takes the cases in the same order as PrintText. The head is shared and still open, so each
    // branch has to add its own closing brace and newline to leave one whole object on a line.
    void PrintJson(const std::string& name, int32_t index, const EntryMatches& matches)
    {
        std::string head = m_jsonArchive + std::to_string(index) + ", \"entry\": " + JsonString(name);
        // JsonString turns bytes that are not UTF-8 into Latin-1 characters, so "entry" alone no
        // longer tells the exact name. The hex form keeps it.
        if (!IsValidUtf8(name))
            head += ", \"entry_hex\": \"" + HexBytes(name) + "\"";
        if (m_mode == SearchMode::Count) {
            Put(head + ", \"count\": " + std::to_string(matches.count) + "}\n");
        } else if (matches.count == 0) {
        } else if (m_mode == SearchMode::Names) {
            Put(head + "}\n");
        } else if (matches.binary) {
            // Unlike the text form, this stays on stdout, where a program reading the objects
            // finds it.
            Put(head + ", \"binary\": true}\n");
        } else {
            for (const MatchedLine& line : matches.lines) {
                // A finished line looks like {"archive": "a.big", "index": 3, "entry": "x.ini",
                // "line": 2, "text": "hp=5"}.
                m_line = head + ", \"line\": " + std::to_string(line.number) +
                         ", \"text\": " + JsonString(line.text);
                if (!IsValidUtf8(line.text))
                    m_line += ", \"text_hex\": \"" + HexBytes(line.text) + "\"";
                m_line += "}\n";
                Put(m_line);
            }
        }
    }

    const SearchMode m_mode;
    const bool m_bJson;
    // Set once by the constructor for an archive, but rewritten for each entry over a stack. The
    // same holds for m_jsonArchive.
    std::string m_prefix;
    std::string m_jsonArchive;
    // Scratch space for the line being built; its contents mean nothing between lines.
    std::string m_line;
    // Null unless ShowLayers was called; its presence is what switches the output from archive to
    // layer names. Not owned.
    const CStackSearchList* m_pStackList = nullptr;
    // Null when there is no --include, and then item numbers need no translation. Not owned.
    const CFilteredSearchList* m_pFiltered = nullptr;
    std::vector<std::string> m_layerPrefixes;
    std::vector<std::string> m_layerJson;
};

// Entry failures as every command prints them, but no bar: the matches go to the terminal.
class CGrepReport : public CConsoleReport
{
public:
    explicit CGrepReport(const std::string& archive) : CConsoleReport("grep: ", archive) {}
    void OnStageBegin(OperationStage, uint64_t, uint64_t) override {}
    void OnProgress(uint64_t, uint64_t) override {}
    void OnStageEnd(OperationStage) override {}
};

// Accepts a decimal number from 1 to kMaxSearchWorkers and leaves jobs alone otherwise. "4x" fails
// because end stops at the 'x', "0" is below the range, and a number too large for strtoul comes
// back as ULONG_MAX, which is above it.
bool ParseJobs(const std::string& text, unsigned& jobs)
{
    char* end = nullptr;
    const unsigned long value = std::strtoul(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || value < 1 || value > kMaxSearchWorkers)
        return false;
    jobs = unsigned(value);
    return true;
}


// What the searches came to: something matched, something could not be read.
struct GrepOutcome
{
    bool matched = false;
    bool trouble = false;
};

// Adds one search to the outcome. Both flags can only go from false to true, so a later archive
// without matches or failures does not hide an earlier one.
void Searched(const SearchResult& result, GrepOutcome& outcome)
{
    outcome.matched = outcome.matched || result.matchingEntries > 0;
    outcome.trouble = outcome.trouble || result.failures > 0;
}

// What to search and how to print it, beside the pattern.
struct GrepRequest
{
    SearchOptions options;
    std::vector<std::string> includes;  // entry-name patterns; every entry when empty
    bool json = false;
};

// Searches `list`, or the entries of it that `request` includes.
void SearchIncluded(const ISearchList& list, const CRegexProgram& program, const GrepRequest& request,
                    CGrepPrinter& printer, CGrepReport& report, GrepOutcome& outcome)
{
    if (request.includes.empty()) {
        Searched(SearchEntries(list, program, request.options, printer, report), outcome);
        return;
    }
    // Lives only until this function returns, while the printer keeps its address. A printer used
    // here with includes must therefore not serve another search afterwards; GrepArchives makes a
    // new one for each archive.
    const CFilteredSearchList included(list, request.includes);
    // Has to come before SearchEntries, whose findings already carry the filtered numbers.
    printer.SearchesWithin(included);
    Searched(SearchEntries(included, program, request.options, printer, report), outcome);
}

// Searches the archives one after another in the order given. One that cannot be opened is noted
// as trouble and skipped, so the others are still searched.
void GrepArchives(const std::vector<std::string>& archives, const CRegexProgram& program,
                  const GrepRequest& request, GrepOutcome& outcome)
{
    for (const std::string& path : archives) {
        // Declared ahead of the list and the printer, so it is destroyed after them at the end of
        // each round.
        COpenedArchive archive;
        if (!OpenArchiveOrReport(path, archive)) {
            outcome.trouble = true;
            continue;
        }
        const CArchiveSearchList list(archive);
        // Whether the archive is named depends on how many were asked for, not on how many open:
        // with two operands the prefix appears even if one of them is unreadable.
        CGrepPrinter printer(path, archives.size() > 1, request.options.mode, request.json);
        CGrepReport report(path);
        SearchIncluded(list, program, request, printer, report, outcome);
    }
}

void GrepStack(const CArchiveStack& stack, const CRegexProgram& program, const GrepRequest& request,
               GrepOutcome& outcome)
{
    const CStackSearchList list(stack);
    const std::string noArchive;
    // The name passed here does not reach the output, because ShowLayers makes OnEntryMatches
    // replace both prefixes before it prints an entry.
    CGrepPrinter printer(noArchive, true, request.options.mode, request.json);
    printer.ShowLayers(stack, list);
    CGrepReport report(noArchive);
    SearchIncluded(list, program, request, printer, report, outcome);
}

}  // namespace

// Checks the arguments and compiles the pattern before opening anything, so a mistake in either is
// reported without reading an archive. The result combines all searches into one exit status.
int RunGrep(const std::vector<std::string>& args)
{
    const std::string help = std::string(kHelp) + kStackOptionsHelp + kStatus;
    ParsedArguments parsed;
    int status = kExitOk;
    // Each option gives its short letter (0 for none), its long name and whether it takes a value.
    // The code below asks by the long name, so the two spellings must agree; "line-number" is
    // accepted but not asked for.
    const std::vector<KnownOption> known = WithStackOptions({
        {'F', "fixed-strings", false}, {'i', "ignore-case", false},
        {'v', "invert-match", false}, {'w', "word-regexp", false}, {0, "include", true},
        {'l', "files-with-matches", false}, {'c', "count", false}, {0, "json", false},
        {'j', "jobs", true}, {'n', "line-number", false}});
    if (!ParseSubcommand("grep", args, known, help.c_str(), parsed, status))
        return status;
    // Decides how the operands after the pattern are read: as layers when a stack option is
    // present, as archives otherwise.
    const bool overStack = HasStackOptions(parsed);
    // Over a stack the layers can come from the options, so the pattern alone is enough. Without
    // one, at least one archive must follow it.
    if (parsed.operands.size() < (overStack ? 1u : 2u))
        return BadUsage("grep", "expects a PATTERN and an ARCHIVE", help.c_str());
    if (parsed.Has("count") && parsed.Has("files-with-matches"))
        return BadUsage("grep", "-c and -l do not go together", help.c_str());
    GrepRequest request;
    SearchOptions& options = request.options;
    // Without -j the number of workers keeps the default from SearchOptions.
    if (parsed.Has("jobs") && !ParseJobs(parsed.Value("jobs"), options.workers))
        return BadUsage("grep", "-j needs a number of threads from 1 to 16", help.c_str());
    options.mode = parsed.Has("count")                ? SearchMode::Count
                   : parsed.Has("files-with-matches") ? SearchMode::Names
                                                      : SearchMode::Lines;
    options.invert = parsed.Has("invert-match");
    request.includes = parsed.Values("include");
    request.json = parsed.Has("json");
    PatternSyntax syntax;
    syntax.fixed = parsed.Has("fixed-strings");
    syntax.ignoreCase = parsed.Has("ignore-case");
    syntax.wholeWords = parsed.Has("word-regexp");
    const std::string& pattern = parsed.operands[0];
    CRegexProgram program;
    std::string error;
    // A bad pattern must not end with status 1, which would look like a search that found nothing.
    if (!CompileRegex(pattern, syntax, program, error)) {
        cli::PrintError("grep: \"" + PrintableName(pattern) + "\": " + error);
        return kExitBadUsage;
    }

    // The first operand is the pattern. The count checked above guarantees that it exists, so
    // begin() + 1 is within range.
    const std::vector<std::string> operands(parsed.operands.begin() + 1, parsed.operands.end());
    GrepOutcome outcome;
    if (overStack) {
        CArchiveStack stack;
        bool allRead = true;
        // Two degrees of failure: a false result ends the command, while a cleared allRead lets
        // the search go on over the layers that were read and is counted as trouble.
        if (!OpenStackOrReport("grep", help.c_str(), parsed, operands, stack, allRead))
            return kExitBadUsage;
        outcome.trouble = !allRead;
        GrepStack(stack, program, request, outcome);
    } else {
        GrepArchives(operands, program, request, outcome);
    }
    // The flush brings out errors still hidden in the buffer, and ferror reports those from
    // earlier writes, which Put does not check.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        cli::PrintError("grep: cannot write the matches");
        return kExitBadUsage;
    }
    // Tested before matched, so trouble wins: with three archives, two matching and one
    // unreadable, the status is 2.
    if (outcome.trouble)
        return kExitBadUsage;
    // A search without matches uses kExitSomeFailed, the status 1 that kStatus describes.
    return outcome.matched ? kExitOk : kExitSomeFailed;
}
