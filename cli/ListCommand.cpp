// list ARCHIVE [--json]: the index as it is, one entry per line in index order.

#include "cli/CommandLine.h"
#include "cli/CommandArchive.h"
#include "cli/Commands.h"
#include "cli/ExitStatus.h"
#include "cli/JsonText.h"
#include "cli/Messages.h"
#include "engine/PackedEntry.h"

#include <cinttypes>
#include <cstdio>
#include <string>

namespace {

const char kHelp[] =
    "Usage: tarnquil-cli list [--json] ARCHIVE\n"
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
    "Exit status: 0 listed; 2 bad usage, or the archive cannot be opened, is not a\n"
    "\"BIGF\" or \"BIG4\" archive, or its index is broken (the message says where).\n";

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

}  // namespace

int RunList(const std::vector<std::string>& args)
{
    ParsedArguments parsed;
    int status = kExitOk;
    if (!ParseSubcommand("list", args, {{0, "json", false}}, kHelp, parsed, status))
        return status;
    if (parsed.operands.size() != 1)
        return BadUsage("list", "expects exactly one ARCHIVE", kHelp);

    const std::string& path = parsed.operands[0];
    COpenedArchive archive;
    if (!OpenArchiveOrReport(path, archive))
        return kExitBadUsage;
    if (parsed.Has("json"))
        PrintJson(path, archive);
    else
        PrintText(archive);
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        cli::PrintError("list: cannot write the listing");
        return kExitBadUsage;
    }
    return kExitOk;
}
