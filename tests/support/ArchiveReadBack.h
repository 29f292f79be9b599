#pragma once

// Reads archive images back for the tests, written from the format's description alone and
// sharing nothing with the programs' reader, so that what it gives can judge theirs: the
// signature, the header's words, and each record's name, offset, size and stored bytes; and
// RefPack streams unpacked. Anything out of place (a record or data past the end, a stream
// that does not decode to its declared size) is a failure with a reason, never a guess.
//
//   ArchiveImage image;
//   std::string why;
//   if (!ReadArchiveImage(bytes, image, why)) ...
//   std::map<std::string, std::string> files;  // name -> the bytes a user gets out
//   if (!UnpackedContents(image, files, why)) ...

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct ArchiveImageEntry
{
    std::string name;
    uint32_t offset = 0;
    uint32_t size = 0;
    std::string stored;  // the entry's bytes as the archive holds them
};

struct ArchiveImage
{
    std::string signature;
    uint32_t lengthWord = 0;     // at 4, little-endian: the archive's length as written
    uint32_t firstDataWord = 0;  // at 12, big-endian
    size_t indexEnd = 0;         // the first byte after the last record
    std::vector<ArchiveImageEntry> entries;
};

namespace archive_read_back {

inline uint32_t BigEndian(const std::string& bytes, size_t at)
{
    return uint32_t(uint8_t(bytes[at])) << 24 | uint32_t(uint8_t(bytes[at + 1])) << 16 |
           uint32_t(uint8_t(bytes[at + 2])) << 8 | uint32_t(uint8_t(bytes[at + 3]));
}

inline uint32_t LittleEndian(const std::string& bytes, size_t at)
{
    return uint32_t(uint8_t(bytes[at])) | uint32_t(uint8_t(bytes[at + 1])) << 8 |
           uint32_t(uint8_t(bytes[at + 2])) << 16 | uint32_t(uint8_t(bytes[at + 3])) << 24;
}

}  // namespace archive_read_back

inline bool ReadArchiveImage(const std::string& bytes, ArchiveImage& image, std::string& why)
{
    using archive_read_back::BigEndian;
    image = ArchiveImage();
    if (bytes.size() < 16) {
        why = "shorter than a header";
        return false;
    }
    image.signature = bytes.substr(0, 4);
    if (image.signature != "BIGF" && image.signature != "BIG4") {
        why = "signature " + image.signature;
        return false;
    }
    image.lengthWord = archive_read_back::LittleEndian(bytes, 4);
    image.firstDataWord = BigEndian(bytes, 12);
    const uint32_t count = BigEndian(bytes, 8);
    size_t at = 16;
    for (uint32_t i = 0; i < count; ++i) {
        ArchiveImageEntry entry;
        if (at + 8 > bytes.size()) {
            why = "record " + std::to_string(i) + " past the end";
            return false;
        }
        entry.offset = BigEndian(bytes, at);
        entry.size = BigEndian(bytes, at + 4);
        const size_t end = bytes.find('\0', at + 8);
        if (end == std::string::npos) {
            why = "record " + std::to_string(i) + ": its name runs past the end";
            return false;
        }
        entry.name = bytes.substr(at + 8, end - at - 8);
        at = end + 1;
        if (uint64_t(entry.offset) + entry.size > bytes.size()) {
            why = entry.name + ": data past the end";
            return false;
        }
        entry.stored = bytes.substr(entry.offset, entry.size);
        image.entries.push_back(std::move(entry));
    }
    image.indexEnd = at;
    return true;
}

// True when `stored` starts as a RefPack stream does: flags 0x10 (with 0x80, 0x40 and 0x01
// allowed beside it) and 0xFB.
inline bool LooksLikeRefPack(const std::string& stored)
{
    return stored.size() >= 5 && (uint8_t(stored[0]) & ~0xC1u) == 0x10 && uint8_t(stored[1]) == 0xFB;
}

// Unpacks a RefPack stream: the header (flags, 0xFB, a packed size when flag 0x01 says so, the
// unpacked size, 3 bytes each or 4 with flag 0x80, big-endian), then commands of literals and
// copies of earlier output until a command 0xFC..0xFF. False unless it comes to exactly the
// declared size without reading or copying outside what it has.
inline bool UnpackRefPack(const std::string& stream, std::string& out, std::string& why)
{
    out.clear();
    const auto byte = [&](size_t at) { return uint32_t(uint8_t(stream[at])); };
    if (!LooksLikeRefPack(stream)) {
        why = "no RefPack header";
        return false;
    }
    const size_t width = (byte(0) & 0x80) ? 4 : 3;
    size_t at = 2 + ((byte(0) & 0x01) ? width : 0);
    if (at + width > stream.size()) {
        why = "RefPack header cut short";
        return false;
    }
    uint32_t size = 0;
    for (size_t i = 0; i < width; ++i)
        size = size << 8 | byte(at + i);
    at += width;
    if (size > (64u << 20)) {
        why = "RefPack stream of " + std::to_string(size) + " bytes: more than a test makes";
        return false;
    }
    out.reserve(size);
    for (;;) {
        if (at >= stream.size()) {
            why = "RefPack stream ends without its last command";
            return false;
        }
        const uint32_t b0 = byte(at);
        size_t commandSize = 1, literals = 0, copy = 0, distance = 0;
        bool last = false;
        if (b0 < 0x80) {
            commandSize = 2;
        } else if (b0 < 0xC0) {
            commandSize = 3;
        } else if (b0 < 0xE0) {
            commandSize = 4;
        }
        if (at + commandSize > stream.size()) {
            why = "RefPack command cut short";
            return false;
        }
        if (b0 < 0x80) {
            const uint32_t b1 = byte(at + 1);
            literals = b0 & 3;
            copy = ((b0 >> 2) & 7) + 3;
            distance = ((b0 & 0x60) << 3) + b1 + 1;
        } else if (b0 < 0xC0) {
            const uint32_t b1 = byte(at + 1), b2 = byte(at + 2);
            literals = b1 >> 6;
            copy = (b0 & 0x3F) + 4;
            distance = ((b1 & 0x3F) << 8) + b2 + 1;
        } else if (b0 < 0xE0) {
            const uint32_t b1 = byte(at + 1), b2 = byte(at + 2), b3 = byte(at + 3);
            literals = b0 & 3;
            copy = ((b0 & 0x0C) << 6) + b3 + 5;
            distance = ((b0 & 0x10) << 12) + (b1 << 8) + b2 + 1;
        } else if (b0 < 0xFC) {
            literals = ((b0 & 0x1F) + 1) * 4;
        } else {
            literals = b0 & 3;
            last = true;
        }
        at += commandSize;
        if (at + literals > stream.size() || out.size() + literals > size) {
            why = "RefPack literals past the stream or the declared size";
            return false;
        }
        out.append(stream, at, literals);
        at += literals;
        if (copy > 0) {
            if (distance > out.size() || out.size() + copy > size) {
                why = "RefPack copy from before the start or past the declared size";
                return false;
            }
            for (size_t i = 0; i < copy; ++i)
                out.push_back(out[out.size() - distance]);
        }
        if (last)
            break;
    }
    if (out.size() != size) {
        why = "RefPack stream gives " + std::to_string(out.size()) + " bytes, declares " + std::to_string(size);
        return false;
    }
    return true;
}

// Name -> the bytes a user gets out: a stored RefPack stream unpacked, anything else as stored.
// False for two entries of one name, or a stream that does not unpack.
inline bool UnpackedContents(const ArchiveImage& image, std::map<std::string, std::string>& files,
                             std::string& why)
{
    files.clear();
    for (const ArchiveImageEntry& entry : image.entries) {
        std::string bytes = entry.stored;
        if (LooksLikeRefPack(entry.stored) && !UnpackRefPack(entry.stored, bytes, why)) {
            why = entry.name + ": " + why;
            return false;
        }
        if (!files.emplace(entry.name, std::move(bytes)).second) {
            why = entry.name + ": two entries of that name";
            return false;
        }
    }
    return true;
}
