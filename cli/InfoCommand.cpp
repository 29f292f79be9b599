// info ARCHIVE: what the archive is made of around its entries: the signature, the size, the
// header words as stored and what they mean, the block between index and data, and the
// orders that edits go by.

#include "archive/ArchiveLayout.h"
#include "archive/ArchiveShape.h"
#include "archive/InPlacePlan.h"
#include "cli/CommandLine.h"
#include "cli/CommandArchive.h"
#include "cli/Commands.h"
#include "cli/ExitStatus.h"
#include "cli/JsonText.h"
#include "cli/Messages.h"
#include "engine/EntryText.h"

#include <cinttypes>
#include <cstdio>
#include <string>

namespace {

const char kHelp[] =
    "Usage: tarnquil-cli info ARCHIVE\n"
    "\n"
    "Describes a \"BIGF\" or \"BIG4\" archive, one fact a line: the signature, the\n"
    "file size, the entry count, the header words at 4 and 12 as stored (hex bytes)\n"
    "and what they mean (other tools write the file size little-endian at 4 and the\n"
    "first data offset minus one big-endian at 12), where the index ends, the bytes\n"
    "between the index and the first data (at most 64 shown), whether the data lies\n"
    "in index order, whether the names are sorted (edits keep a sorted archive\n"
    "sorted), and the unused bytes: in no entry's data, and not the header, index\n"
    "or block (what edits in place leave where entries were replaced or deleted, or\n"
    "an index was longer; compact removes them).\n"
    "\n"
    "Exit status: 0 described; 2 bad usage, or the archive cannot be read.\n";

// The help text names this limit as a literal 64, so the two have to change together.
constexpr uint64_t kMaxBlockShown = 64;

// Shows four bytes in the order they are stored, without reading them as a number: 00 00 01 2c
// gives "0000012c". The explicit length keeps zero bytes from ending the string, and p must have
// four readable bytes.
std::string StoredWord(const unsigned char* p)
{
    return HexBytes(std::string(reinterpret_cast<const char*>(p), 4));
}

std::string YesNo(bool value)
{
    return value ? "yes" : "no";
}

}  // namespace

// Works out the shape, the header words and the block first and prints afterwards, so an archive
// that cannot be opened leaves no half description on stdout.
int RunInfo(const std::vector<std::string>& args)
{
    ParsedArguments parsed;
    int status = kExitOk;
    if (!ParseSubcommand("info", args, {}, kHelp, parsed, status))
        return status;
    if (parsed.operands.size() != 1)
        return BadUsage("info", "expects exactly one ARCHIVE", kHelp);
    const std::string& path = parsed.operands[0];
    COpenedArchive archive;
    if (!OpenArchiveOrReport(path, archive))
        return kExitBadUsage;

    // Points into the mapping, so it can be used only while archive is alive.
    const unsigned char* view = archive.mapping.Data();
    const uint64_t length = archive.mapping.Length();
    const ArchiveShape shape = DescribeArchiveShape(view, length, archive.index);

    const HeaderWords words = ReadHeaderWords(view, length, shape);
    // When the stored word does not match, the number it does give is printed, so the reader can
    // see what another tool put there.
    const std::string sizeMeaning =
        words.fileSizeMatches
            ? "the file size, little-endian"
            : "not the file size (little-endian it reads " + std::to_string(words.fileSize) + ")";
    const std::string dataMeaning =
        words.firstDataMatches
            ? "the first data offset minus one, big-endian"
            : "not the first data offset minus one (big-endian it reads " +
                  std::to_string(words.firstDataMinusOne) + ")";
    // Both values are unsigned, so this relies on firstData not lying before indexEnd. An index
    // that ends at 120 with data from 128 on gives a block of 8 bytes.
    const uint64_t blockSize = shape.firstData - shape.indexEnd;
    // Copies at most kMaxBlockShown bytes: of a block of 200 bytes 64 are shown and "..." follows,
    // while the size printed is still 200.
    const std::string shown(reinterpret_cast<const char*>(view + shape.indexEnd),
                            static_cast<size_t>(blockSize < kMaxBlockShown ? blockSize : kMaxBlockShown));
    std::string block = std::to_string(blockSize) + " bytes";
    // The bytes appear twice, as exact hex and as printable text, because the block may hold
    // anything. An empty block gives just "0 bytes".
    if (blockSize > 0)
        block += ": " + HexBytes(shown) + " \"" + PrintableName(shown) + "\"" +
                 (blockSize > kMaxBlockShown ? "..." : "");

    std::printf("archive: %s\n", path.c_str());
    std::printf("format: %s\n", FormatSignature(archive.format));
    std::printf("size: %" PRIu64 " bytes\n", length);
    std::printf("entries: %" PRId32 "\n", archive.index.count);
    std::printf("word at 4: %s, %s\n", StoredWord(view + kFileSizeWordOffset).c_str(), sizeMeaning.c_str());
    std::printf("word at 12: %s, %s\n", StoredWord(view + kFirstDataWordOffset).c_str(), dataMeaning.c_str());
    std::printf("index: bytes 16 to %" PRIu64 "\n", shape.indexEnd);
    std::printf("first data: byte %" PRIu64 "\n", shape.firstData);
    std::printf("between index and data: %s\n", block.c_str());
    std::printf("data in index order: %s\n", YesNo(shape.dataInIndexOrder).c_str());
    std::printf("names sorted: %s\n", YesNo(shape.namesSorted).c_str());
    std::printf("unused: %" PRIu64 " bytes\n", UnusedArchiveBytes(view, length, archive.index));
    // The printf results are not checked one by one. Flushing and then asking ferror catches a
    // failure in any of them.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        cli::PrintError("info: cannot write the description");
        return kExitBadUsage;
    }
    return kExitOk;
}
