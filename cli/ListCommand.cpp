// list ARCHIVE [--json]: the index as it is, one entry per line in index order.

#include "cli/CommandLine.h"
#include "cli/Commands.h"
#include "cli/ExitStatus.h"
#include "cli/JsonText.h"
#include "cli/Messages.h"
#include "cli/OpenedArchive.h"

#include <cinttypes>
#include <cstdio>
#include <string>

namespace {

const char kHelp[] =
    "Usage: tarnquil-cli list [--json] ARCHIVE\n"
    "\n"
    "Prints one line per entry, in index order: the data size in bytes, the data\n"
    "offset in the archive, then the name exactly as stored (bytes unchanged).\n"
    "\n"
    "  --json   one JSON object instead:\n"
    "           {\"archive\": PATH, \"format\": \"BIGF\" or \"BIG4\", \"count\": N,\n"
    "            \"entries\": [\n"
    "             {\"index\": I, \"name\": NAME, \"size\": S, \"offset\": O}, ...]}\n"
    "           NAME is the name as text: UTF-8 sequences as they are, any other\n"
    "           byte of 128 and above as the character of the same value (Latin-1).\n"
    "           Entries whose name is not UTF-8 also carry \"name_hex\", the exact\n"
    "           bytes in hexadecimal.\n"
    "\n"
    "Both signatures of the family are read: \"BIGF\" and \"BIG4\".\n"
    "\n"
    "Exit status: 0 listed; 2 bad usage, or the archive cannot be opened, is not a\n"
    "\"BIGF\" or \"BIG4\" archive, or its index is broken (the message says where).\n";

void PrintText(const ArchiveIndex& index)
{
    for (int32_t i = 0; i < index.count; ++i) {
        const ArchiveEntry& entry = index.entries[i];
        std::printf("%10" PRIu32 " %10" PRIu32 " %s\n", entry.size, entry.offset, entry.name);
    }
}

void PrintJson(const std::string& path, ArchiveFormat format, const ArchiveIndex& index)
{
    std::printf("{\"archive\": %s, \"format\": \"%s\", \"count\": %" PRId32 ", \"entries\": [",
                JsonString(path).c_str(), FormatSignature(format), index.count);
    for (int32_t i = 0; i < index.count; ++i) {
        const ArchiveEntry& entry = index.entries[i];
        const std::string name = entry.name;
        std::printf("%s\n  {\"index\": %" PRId32 ", \"name\": %s, ", i == 0 ? "" : ",", i,
                    JsonString(name).c_str());
        if (!IsValidUtf8(name))
            std::printf("\"name_hex\": \"%s\", ", HexBytes(name).c_str());
        std::printf("\"size\": %" PRIu32 ", \"offset\": %" PRIu32 "}", entry.size, entry.offset);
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
    if (!OpenArchiveForReading(path, archive))
        return kExitBadUsage;
    if (parsed.Has("json"))
        PrintJson(path, archive.format, archive.index);
    else
        PrintText(archive.index);
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        cli::PrintError("list: cannot write the listing");
        return kExitBadUsage;
    }
    return kExitOk;
}
