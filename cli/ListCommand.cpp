// list ARCHIVE [--json] [-H] [PATTERN...]: the index as it is, one entry per line in index
// order; list STACK: what the game sees, each name's winning copy with its layer.

#include "cli/CommandLine.h"
#include "cli/CommandArchive.h"
#include "cli/CommandStack.h"
#include "cli/Commands.h"
#include "cli/ExitStatus.h"
#include "cli/JsonText.h"
#include "cli/Messages.h"
#include "cli/StackReport.h"
#include "engine/CopyContent.h"
#include "engine/PackedEntry.h"

#include <cinttypes>
#include <cstdio>
#include <string>

namespace {

// Only the first part of the help. RunList joins it with kStackOptionsHelp and kStatus, so it ends
// in an empty line that parts it from what follows.
const char kHelp[] =
    "Usage: tarnquil-cli list [--json | -H] [--exact] ARCHIVE [PATTERN...]\n"
    "       tarnquil-cli list [--json | -H] STACK OPTIONS [LAYER...]\n"
    "\n"
    "Prints one line per entry, in index order: the data size in bytes as stored,\n"
    "the data offset in the archive, the unpacked size of a compressed entry (\"-\"\n"
    "for one stored plain), then the name exactly as stored (bytes unchanged).\n"
    "With PATTERNs, only the entries whose names match one (shell-style, letter\n"
    "case left out as the game compares names; see extract).\n"
    "\n"
    "  -H, --human-readable\n"
    "           sizes as \"512 B\", \"1.5 KiB\", \"2.0 MiB\", and a last line with the\n"
    "           totals: \"N entries, S stored, U unpacked\"\n"
    "  --exact  patterns match names byte for byte, letter case counting\n"
    "\n"
    "An entry counts as compressed when its data starts with the header of the\n"
    "family's RefPack (QFS) stream, whose unpacked size the column shows; verify\n"
    "checks the stream behind it, extract writes it unpacked.\n"
    "\n"
    "  --json   one JSON object instead:\n"
    "           {\"archive\": PATH, \"format\": \"BIGF\" or \"BIG4\", \"count\": N,\n"
    "            \"entries\": [\n"
    "             {\"index\": I, \"name\": NAME, \"size\": S, \"offset\": O,\n"
    "              \"compressed\": true or false, \"unpacked_size\": U}, ...]}\n"
    "           S is the size as stored, U the unpacked size (S when not compressed).\n"
    "           NAME is the name as text: UTF-8 sequences as they are, any other\n"
    "           byte of 128 and above as the character of the same value (Latin-1).\n"
    "           Entries whose name is not UTF-8 also carry \"name_hex\", the exact\n"
    "           bytes in hexadecimal.\n"
    "\n"
    "Both signatures of the family are read: \"BIGF\" and \"BIG4\".\n"
    "\n"
    "With stack options (operands are then LAYERs too, as --layer gives them) the\n"
    "list is what a game sees: one line per name, its winning copy only, in\n"
    "the order of the layers and within each as stored, with the layer's path\n"
    "before the name: SIZE OFFSET UNPACKED LAYER NAME (a loose file shows \"-\" for\n"
    "its offset and unpacked size). --json then prints\n"
    "  {\"layers\": [{\"index\": L, \"path\": PATH, \"kind\": \"archive\" or \"folder\",\n"
    "    \"readable\": B}, ...], \"count\": N, \"entries\": [\n"
    "   {\"layer\": PATH, \"layer_index\": L, \"index\": I, \"name\": NAME, \"size\": S,\n"
    "    \"offset\": O or null, \"compressed\": B, \"unpacked_size\": U}, ...]}\n"
    "with I the entry's number in its layer (a folder's files counted in name\n"
    "order), and \"name_hex\" as above.\n"
    "\n";

// Kept apart from kHelp so that the stack options, which come from a shared text, can stand before
// the exit status.
const char kStatus[] =
    "\n"
    "Exit status: 0 listed; 1 listed, but entries lie outside the file (it is cut\n"
    "short: the count goes to stderr), or a PATTERN matched nothing, or (a stack)\n"
    "some layer could not be read, and the rest was listed; 2 bad usage, or the archive cannot be opened, is not\n"
    "a \"BIGF\" or \"BIG4\" archive (an empty file is none), or its index is broken\n"
    "(the message says where), or no layer of the stack can be read.\n";

// A size column, ten wide: the number, or with -H the size for people.
std::string SizeColumn(uint64_t bytes, bool human)
{
    // The longest 64-bit number has 20 digits, which fits with room to spare. Ten is a minimum
    // width: a size of 11 digits is printed whole and pushes the rest of its line to the right.
    char text[32];
    if (human)
        std::snprintf(text, sizeof text, "%10s", cli::HumanSize(bytes).c_str());
    else
        std::snprintf(text, sizeof text, "%10" PRIu64, bytes);
    return text;
}

// What the listed entries add up to: with -H, the last line.
struct ListTotals
{
    uint64_t entries = 0;
    uint64_t stored = 0;
    uint64_t unpacked = 0;

    // For an entry stored plain the callers pass the stored size twice, so the unpacked total
    // covers the whole listing and not just its compressed entries.
    void Add(uint64_t storedSize, uint64_t unpackedSize)
    {
        ++entries;
        stored += storedSize;
        unpacked += unpackedSize;
    }
    // The totals are gathered with or without -H, but the callers print them only with it. Plain
    // output thus has nothing but entry lines, which suits scripts.
    void Print() const
    {
        std::printf("%s, %s stored, %s unpacked\n", cli::Counted(entries, "entry", "entries").c_str(),
                    cli::HumanSize(stored).c_str(), cli::HumanSize(unpacked).c_str());
    }
};

// `entries` holds positions in archive.index, as SelectEntries chose them, so the listing follows
// the order of that list. Each line comes from the index and, for the unpacked size, from the
// header at the start of the entry's data.
void PrintText(const COpenedArchive& archive, const std::vector<int32_t>& entries, bool human)
{
    ListTotals totals;
    for (int32_t i : entries) {
        const ArchiveEntry& entry = archive.index.entries[i];
        RefPackHeader header;
        // The header may be used only when this returns true, and so each use below asks `packed`
        // first.
        const bool packed = ReadPackedHeader(archive, i, header);
        // The dash is padded to ten characters, the width SizeColumn gives, so that the names
        // after it stay aligned.
        const std::string unpacked = packed ? SizeColumn(header.unpackedSize, human) : "         -";
        std::printf("%s %10" PRIu32 " %s %s\n", SizeColumn(entry.size, human).c_str(), entry.offset,
                    unpacked.c_str(), entry.name);
        // A compressed entry of 1000 bytes that unpacks to 3000 and a plain one of 500 add up to
        // 1500 stored and 3500 unpacked.
        totals.Add(entry.size, packed ? header.unpackedSize : entry.size);
    }
    if (human)
        totals.Print();
}

// "count" is the number of entries listed, so with patterns it is smaller than the archive's own
// count when some entries do not match. "index" remains the position in the archive.
void PrintJson(const std::string& path, const COpenedArchive& archive, const std::vector<int32_t>& entries)
{
    const ArchiveIndex& index = archive.index;
    std::printf("{\"archive\": %s, \"format\": \"%s\", \"count\": %zu, \"entries\": [",
                JsonString(path).c_str(), FormatSignature(archive.format), entries.size());
    for (int32_t i : entries) {
        const ArchiveEntry& entry = index.entries[i];
        const std::string name = entry.name;
        // The comma is left out when the index equals the first in the list. This holds as long as
        // no index appears twice in `entries`.
        std::printf("%s\n  {\"index\": %" PRId32 ", \"name\": %s, ", i == entries.front() ? "" : ",", i,
                    JsonString(name).c_str());
        if (!IsValidUtf8(name))
            std::printf("\"name_hex\": \"%s\", ", HexBytes(name).c_str());
        RefPackHeader header;
        const bool compressed = ReadPackedHeader(archive, i, header);
        // A plain entry reports its stored size as the unpacked size too, so a reader can add up
        // the field without looking at "compressed".
        std::printf("\"size\": %" PRIu32 ", \"offset\": %" PRIu32
                    ", \"compressed\": %s, \"unpacked_size\": %" PRIu32 "}",
                    entry.size, entry.offset, compressed ? "true" : "false",
                    compressed ? header.unpackedSize : entry.size);
    }
    std::printf("%s]}\n", entries.empty() ? "" : "\n");
}

// Goes through the names of the stack, not through the entries of its layers: Winner gives the one
// copy a game would use, as a layer number and an entry number within that layer. Shadowed copies
// therefore appear neither in the lines nor in the totals.
void PrintStackText(const CArchiveStack& stack, bool human)
{
    ListTotals totals;
    for (size_t name = 0; name < stack.NameCount(); ++name) {
        const StackCopy copy = stack.Winner(name);
        const StackLayer& layer = stack.Layer(copy.layer);
        // A file in a folder has no offset, so the dash stands unless the layer is an archive. The
        // buffer takes the ten digits of the largest 32-bit offset and the ending 0.
        char offset[16] = "         -";
        RefPackHeader header;
        // Only for an archive layer is copy.entry used as a position in layer.archive.index, so
        // the kind has to be checked before the index is read.
        if (layer.kind == LayerKind::Archive)
            std::snprintf(offset, sizeof offset, "%10" PRIu32, layer.archive.index.entries[copy.entry].offset);
        const bool packed = PackedHeaderOfCopy(stack, copy, header);
        const std::string unpacked = packed ? SizeColumn(header.unpackedSize, human) : "         -";
        std::printf("%s %s %s %s %s\n", SizeColumn(stack.SizeOf(copy), human).c_str(), offset,
                    unpacked.c_str(), layer.path.c_str(), stack.NameOf(copy));
        totals.Add(stack.SizeOf(copy), packed ? header.unpackedSize : stack.SizeOf(copy));
    }
    if (human)
        totals.Print();
}

// Describes the layers first, through LayersJson, and then gives each name's winning copy.
// "layer_index" and "index" together identify the copy, even where two layers were given with the
// same path.
void PrintStackJson(const CArchiveStack& stack)
{
    std::printf("{%s, \"count\": %zu, \"entries\": [", LayersJson(stack).c_str(), stack.NameCount());
    for (size_t name = 0; name < stack.NameCount(); ++name) {
        const StackCopy copy = stack.Winner(name);
        const StackLayer& layer = stack.Layer(copy.layer);
        const std::string text = stack.NameOf(copy);
        std::printf("%s\n  {\"layer\": %s, \"layer_index\": %" PRIu32 ", \"index\": %" PRIu32
                    ", \"name\": %s, ",
                    name == 0 ? "" : ",", JsonString(layer.path).c_str(), copy.layer, copy.entry,
                    JsonString(text).c_str());
        if (!IsValidUtf8(text))
            std::printf("\"name_hex\": \"%s\", ", HexBytes(text).c_str());
        // Built as text because the field is either a number or the bare word null, which one
        // numeric printf format could not give.
        const std::string offset = layer.kind == LayerKind::Archive
                                       ? std::to_string(layer.archive.index.entries[copy.entry].offset)
                                       : std::string("null");
        RefPackHeader header;
        const bool compressed = PackedHeaderOfCopy(stack, copy, header);
        // The header's size is widened so that the value passed matches the 64-bit format
        // whichever branch is taken.
        std::printf("\"size\": %" PRIu64 ", \"offset\": %s, \"compressed\": %s, \"unpacked_size\": %" PRIu64 "}",
                    stack.SizeOf(copy), offset.c_str(), compressed ? "true" : "false",
                    compressed ? uint64_t(header.unpackedSize) : stack.SizeOf(copy));
    }
    std::printf("%s]}\n", stack.NameCount() > 0 ? "\n" : "");
}

// Called after the last line of a listing and before any status is returned. The flush brings out
// errors that buffering has held back, and ferror remembers those of earlier writes.
bool Flushed()
{
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        cli::PrintError("list: cannot write the listing");
        return false;
    }
    return true;
}

}  // namespace

// Lists either a stack or a single archive, and the stack options decide which. In both cases the
// listing is flushed before the status is chosen, so a failed write outranks a partial success.
int RunList(const std::vector<std::string>& args)
{
    ParsedArguments parsed;
    int status = kExitOk;
    // The parser and BadUsage are handed pointers into this string, so it has to live until the
    // function returns.
    const std::string help = std::string(kHelp) + kStackOptionsHelp + kStatus;
    const std::vector<KnownOption> known = {
        {0, "json", false}, {'H', "human-readable", false}, {0, "exact", false}};
    if (!ParseSubcommand("list", args, WithStackOptions(known), help.c_str(), parsed, status))
        return status;
    const bool human = parsed.Has("human-readable");
    // JSON gives sizes as plain numbers of bytes, which leaves -H nothing to change.
    if (human && parsed.Has("json"))
        return BadUsage("list", "-H and --json do not go together", help.c_str());
    // Comes before the check for an ARCHIVE, since a stack can be given by options alone and its
    // operands are further layers.
    if (HasStackOptions(parsed)) {
        CArchiveStack stack;
        bool allRead = true;
        if (!OpenStackOrReport("list", help.c_str(), parsed, parsed.operands, stack, allRead))
            return kExitBadUsage;
        if (parsed.Has("json"))
            PrintStackJson(stack);
        else
            PrintStackText(stack, human);
        if (!Flushed())
            return kExitBadUsage;
        // A layer that could not be read does not stop the listing of the others, but it lowers
        // the result to kExitSomeFailed.
        return allRead ? kExitOk : kExitSomeFailed;
    }
    if (parsed.operands.empty())
        return BadUsage("list", "expects an ARCHIVE", help.c_str());

    // The check above ensures a first operand. It is the archive, and the ones after it are
    // patterns, so `patterns` is empty when only the archive was given.
    const std::string& path = parsed.operands[0];
    const std::vector<std::string> patterns(parsed.operands.begin() + 1, parsed.operands.end());
    COpenedArchive archive;
    if (!OpenArchiveOrReport(path, archive))
        return kExitBadUsage;
    const EntrySelection selection = SelectEntries(
        archive.index, patterns, parsed.Has("exact") ? NameMatching::Exact : NameMatching::Game);
    if (parsed.Has("json"))
        PrintJson(path, archive, selection.entries);
    else
        PrintText(archive, selection.entries, human);
    if (!Flushed())
        return kExitBadUsage;
    // Done before the ranges are looked at, so that unmatched patterns are reported for a file cut
    // short as well.
    const bool allMatched = ReportUnmatchedPatterns(path, selection);
    // A file cut short lists whole, and says so.
    int32_t outside = 0;
    // Looks at the whole index, not just the entries selected. The sum is made in 64 bits: offset
    // 4294967290 with size 10 gives 4294967300, where 32 bits would wrap round to 4 and the entry
    // would seem to lie inside. Data that ends exactly at the file's length counts as inside.
    for (int32_t i = 0; i < archive.index.count; ++i)
        if (uint64_t(archive.index.entries[i].offset) + archive.index.entries[i].size > archive.mapping.Length())
            ++outside;
    if (outside == 0)
        return allMatched ? kExitOk : kExitSomeFailed;
    // Goes to stderr after the flushed listing, so stdout holds only the entries. The status is
    // the same as for an unmatched pattern, and the messages tell the two apart.
    cli::PrintError("list: " + path + ": " + std::to_string(outside) + " of " +
                    cli::Counted(static_cast<uint64_t>(archive.index.count), "entry lies", "entries lie") +
                    " outside the file (" +
                    std::to_string(archive.mapping.Length()) + " bytes): it is cut short or damaged; verify names them");
    return kExitSomeFailed;
}
