#include "engine/EntryText.h"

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

std::string EntryLabel(int64_t index, const std::string& name)
{
    return "entry " + std::to_string(index) + " \"" + PrintableName(name) + "\"";
}

std::string EntryMessage(const std::string& archive, int64_t index, const std::string& name,
                         const std::string& reason)
{
    return archive + ": " + EntryLabel(index, name) + ": " + reason;
}

std::string DataOutsideFileText(uint64_t offset, uint64_t size, uint64_t fileLength)
{
    return "data at offset " + std::to_string(offset) + " of size " + std::to_string(size) +
           " lies outside the file (" + std::to_string(fileLength) + " bytes)";
}
