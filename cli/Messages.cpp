#include "cli/Messages.h"

#include "cli/ProgressBar.h"

#include <cstdio>
#include <string>

namespace cli {

namespace {

CProgressBar* g_pBar = nullptr;

}  // namespace

std::string PrintableName(const std::string& name)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(name.size());
    for (const char c : name) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F || byte == '"') {
            out += "\\x";
            out += kHex[byte >> 4];
            out += kHex[byte & 15];
        } else {
            out += c;
        }
    }
    return out;
}

std::string DataOutsideFileText(uint64_t offset, uint64_t size, uint64_t fileLength)
{
    return "data at offset " + std::to_string(offset) + " of size " + std::to_string(size) +
           " lies outside the file (" + std::to_string(fileLength) + " bytes)";
}

void SetProgressBarForMessages(CProgressBar* bar)
{
    g_pBar = bar;
}

void PrintError(const std::string& text)
{
    if (g_pBar)
        g_pBar->Clear();
    std::fflush(stdout);
    std::fprintf(stderr, "tarnquil-cli: %s\n", text.c_str());
}

void PrintArchiveError(const std::string& archive, const std::string& reason)
{
    PrintError(archive + ": " + reason);
}

void PrintEntryError(const std::string& archive, int64_t index, const std::string& name,
                     const std::string& reason)
{
    PrintError(EntryErrorText(archive, index, name, reason));
}

std::string EntryErrorText(const std::string& archive, int64_t index, const std::string& name,
                           const std::string& reason)
{
    return archive + ": entry " + std::to_string(index) + " \"" + PrintableName(name) + "\": " + reason;
}

}  // namespace cli
