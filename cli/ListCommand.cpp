// list ARCHIVE [--json]: the index as it is, one entry per line in index order; list STACK:
// what the game sees, each name's winning copy with its layer.

#include "cli/CommandLine.h"
#include "cli/CommandArchive.h"
#include "cli/CommandStack.h"
#include "cli/Commands.h"
#include "cli/ExitStatus.h"
#include "cli/JsonText.h"
#include "cli/Messages.h"
#include "cli/StackReport.h"
#include "engine/PackedEntry.h"

#include <cinttypes>
#include <cstdio>
#include <string>

namespace {

const char kHelp[] =
    "Usage: tarnquil-cli list [--json] ARCHIVE\n"
    "       tarnquil-cli list [--json] STACK OPTIONS [LAYER...]\n"
    "\n"
    "Prints one line per entry, in index order: the data size in bytes as stored,\n"
    "the data offset in the archive, the unpacked size of a compressed entry (\"-\"\n"
    "for one stored plain), then the name exactly as stored (bytes unchanged).\n"
    "\n"
    "An entry counts as compressed when its data starts with the header of the\n"
    "family's RefPack (QFS) stream, whose unpacked size the column shows; verify\n"
    "checks the stream behind it, extract --decompress writes it unpacked.\n"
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

const char kStatus[] =
    "\n"
    "Exit status: 0 listed; 1 listed, but entries lie outside the file (it is cut\n"
    "short: the count goes to stderr), or (a stack) some layer could not be read,\n"
    "and the rest was listed; 2 bad usage, or the archive cannot be opened, is not\n"
    "a \"BIGF\" or \"BIG4\" archive (an empty file is none), or its index is broken\n"
    "(the message says where), or no layer of the stack can be read.\n";

void PrintText(const COpenedArchive& archive)
{
    const ArchiveIndex& index = archive.index;
    for (int32_t i = 0; i < index.count; ++i) {
        const ArchiveEntry& entry = index.entries[i];
        RefPackHeader header;
        char unpacked[16] = "         -";
        if (ReadPackedHeader(archive, i, header))
            std::snprintf(unpacked, sizeof unpacked, "%10" PRIu32, header.unpackedSize);
        std::printf("%10" PRIu32 " %10" PRIu32 " %s %s\n", entry.size, entry.offset, unpacked,
                    entry.name);
    }
}

void PrintJson(const std::string& path, const COpenedArchive& archive)
{
    const ArchiveIndex& index = archive.index;
    std::printf("{\"archive\": %s, \"format\": \"%s\", \"count\": %" PRId32 ", \"entries\": [",
                JsonString(path).c_str(), FormatSignature(archive.format), index.count);
    for (int32_t i = 0; i < index.count; ++i) {
        const ArchiveEntry& entry = index.entries[i];
        const std::string name = entry.name;
        std::printf("%s\n  {\"index\": %" PRId32 ", \"name\": %s, ", i == 0 ? "" : ",", i,
                    JsonString(name).c_str());
        if (!IsValidUtf8(name))
            std::printf("\"name_hex\": \"%s\", ", HexBytes(name).c_str());
        RefPackHeader header;
        const bool compressed = ReadPackedHeader(archive, i, header);
        std::printf("\"size\": %" PRIu32 ", \"offset\": %" PRIu32
                    ", \"compressed\": %s, \"unpacked_size\": %" PRIu32 "}",
                    entry.size, entry.offset, compressed ? "true" : "false",
                    compressed ? header.unpackedSize : entry.size);
    }
    std::printf("%s]}\n", index.count > 0 ? "\n" : "");
}

// The winner's stored-plain or unpacked size: "-" for a loose file and a plain entry.
bool PackedHeaderOf(const StackLayer& layer, StackCopy copy, RefPackHeader& header)
{
    return layer.kind == LayerKind::Archive &&
           ReadPackedHeader(layer.archive, static_cast<int32_t>(copy.entry), header);
}

void PrintStackText(const CArchiveStack& stack)
{
    for (size_t name = 0; name < stack.NameCount(); ++name) {
        const StackCopy copy = stack.Winner(name);
        const StackLayer& layer = stack.Layer(copy.layer);
        char offset[16] = "         -";
        char unpacked[16] = "         -";
        RefPackHeader header;
        if (layer.kind == LayerKind::Archive)
            std::snprintf(offset, sizeof offset, "%10" PRIu32, layer.archive.index.entries[copy.entry].offset);
        if (PackedHeaderOf(layer, copy, header))
            std::snprintf(unpacked, sizeof unpacked, "%10" PRIu32, header.unpackedSize);
        std::printf("%10" PRIu64 " %s %s %s %s\n", stack.SizeOf(copy), offset, unpacked,
                    layer.path.c_str(), stack.NameOf(copy));
    }
}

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
        const std::string offset = layer.kind == LayerKind::Archive
                                       ? std::to_string(layer.archive.index.entries[copy.entry].offset)
                                       : std::string("null");
        RefPackHeader header;
        const bool compressed = PackedHeaderOf(layer, copy, header);
        std::printf("\"size\": %" PRIu64 ", \"offset\": %s, \"compressed\": %s, \"unpacked_size\": %" PRIu64 "}",
                    stack.SizeOf(copy), offset.c_str(), compressed ? "true" : "false",
                    compressed ? uint64_t(header.unpackedSize) : stack.SizeOf(copy));
    }
    std::printf("%s]}\n", stack.NameCount() > 0 ? "\n" : "");
}

bool Flushed()
{
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        cli::PrintError("list: cannot write the listing");
        return false;
    }
    return true;
}

}  // namespace

int RunList(const std::vector<std::string>& args)
{
    ParsedArguments parsed;
    int status = kExitOk;
    const std::string help = std::string(kHelp) + kStackOptionsHelp + kStatus;
    if (!ParseSubcommand("list", args, WithStackOptions({{0, "json", false}}), help.c_str(), parsed,
                         status))
        return status;
    if (HasStackOptions(parsed)) {
        CArchiveStack stack;
        bool allRead = true;
        if (!OpenStackOrReport("list", help.c_str(), parsed, parsed.operands, stack, allRead))
            return kExitBadUsage;
        if (parsed.Has("json"))
            PrintStackJson(stack);
        else
            PrintStackText(stack);
        if (!Flushed())
            return kExitBadUsage;
        return allRead ? kExitOk : kExitSomeFailed;
    }
    if (parsed.operands.size() != 1)
        return BadUsage("list", "expects exactly one ARCHIVE", help.c_str());

    const std::string& path = parsed.operands[0];
    COpenedArchive archive;
    if (!OpenArchiveOrReport(path, archive))
        return kExitBadUsage;
    if (parsed.Has("json"))
        PrintJson(path, archive);
    else
        PrintText(archive);
    if (!Flushed())
        return kExitBadUsage;
    // A file cut short lists whole, and says so.
    int32_t outside = 0;
    for (int32_t i = 0; i < archive.index.count; ++i)
        if (uint64_t(archive.index.entries[i].offset) + archive.index.entries[i].size > archive.mapping.Length())
            ++outside;
    if (outside == 0)
        return kExitOk;
    cli::PrintError("list: " + path + ": " + std::to_string(outside) + " of " +
                    cli::Counted(static_cast<uint64_t>(archive.index.count), "entry lies", "entries lie") +
                    " outside the file (" +
                    std::to_string(archive.mapping.Length()) + " bytes): it is cut short or damaged; verify names them");
    return kExitSomeFailed;
}
