// The RefPack decoder. Every command is checked against both ends before a byte moves: the
// literal bytes against the end of the input, the copy against the start of the output, and
// both against the declared size. Inside those checks the common short commands copy fixed
// 4- or 16-byte blocks where both buffers have room, which the compiler turns into a few
// moves; the bytes written past the command's end lie inside the output and are overwritten
// by the commands that follow.

#include "archive/RefPackDecoder.h"

#include <cstring>

bool ReadRefPackHeader(const uint8_t* data, size_t size, RefPackHeader& header)
{
    if (size < 2 || data[1] != kRefPackMagic)
        return false;
    const uint8_t flags = data[0];
    const uint8_t known = kRefPackFlagWideSizes | kRefPackFlagPackedSize | kRefPackFlagWriterBit;
    if ((flags & ~known) != kRefPackFlagAlways)
        return false;
    const size_t width = (flags & kRefPackFlagWideSizes) ? 4 : 3;
    const size_t fields = (flags & kRefPackFlagPackedSize) ? 2 : 1;
    const size_t headerSize = 2 + width * fields;
    if (size < headerSize)
        return false;
    uint32_t unpacked = 0;
    for (size_t i = headerSize - width; i < headerSize; ++i)
        unpacked = (unpacked << 8) | data[i];
    header.unpackedSize = unpacked;
    header.headerSize = headerSize;
    return true;
}

namespace {

RefPackDecodeResult Broken(size_t position, std::string problem)
{
    RefPackDecodeResult result;
    result.position = position;
    result.problem = std::move(problem);
    return result;
}

std::string TooMuch(size_t outputSize)
{
    return "the stream produces more than the declared " + std::to_string(outputSize) + " bytes";
}

// Copies `length` bytes from `distance` back; the caller has checked both bounds.
inline void CopyMatch(uint8_t* output, size_t op, size_t outputSize, uint32_t length,
                      uint32_t distance)
{
    uint8_t* to = output + op;
    const uint8_t* from = to - distance;
    if (length <= 16 && distance >= 16 && outputSize - op >= 16) {
        std::memcpy(to, from, 16);
    } else if (distance >= length) {
        std::memcpy(to, from, length);
    } else if (distance == 1) {
        std::memset(to, *from, length);
    } else {
        // The copy reads bytes it has just written: a repeat of the last `distance` bytes.
        for (uint32_t i = 0; i < length; ++i)
            to[i] = from[i];
    }
}

}  // namespace

RefPackDecodeResult DecodeRefPack(const uint8_t* data, size_t size, uint8_t* output,
                                  size_t outputSize)
{
    RefPackHeader header;
    if (!ReadRefPackHeader(data, size, header))
        return Broken(0, "no RefPack header (flags, 0xFB, sizes)");
    if (header.unpackedSize != outputSize)
        return Broken(0, "the output holds " + std::to_string(outputSize) +
                             " bytes, the header declares " + std::to_string(header.unpackedSize));

    size_t ip = header.headerSize;
    size_t op = 0;
    for (;;) {
        if (ip >= size)
            return Broken(ip, "the stream ends without an end command, after " + std::to_string(op) +
                                  " of " + std::to_string(outputSize) + " bytes");
        const size_t at = ip;
        const uint32_t b0 = data[ip];
        uint32_t literal = 0;
        uint32_t length = 0;
        uint32_t distance = 0;
        size_t commandSize = 1;
        if (b0 < 0x80) {
            commandSize = 2;
        } else if (b0 < 0xC0) {
            commandSize = 3;
        } else if (b0 < 0xE0) {
            commandSize = 4;
        }
        if (commandSize > size - ip)
            return Broken(at, "a " + std::to_string(commandSize) +
                                  "-byte command is cut off by the end of the stream");
        if (b0 < 0x80) {
            const uint32_t b1 = data[ip + 1];
            literal = b0 & 0x03;
            length = ((b0 >> 2) & 0x07) + 3;
            distance = ((b0 & 0x60) << 3) + b1 + 1;
        } else if (b0 < 0xC0) {
            const uint32_t b1 = data[ip + 1];
            const uint32_t b2 = data[ip + 2];
            literal = b1 >> 6;
            length = (b0 & 0x3F) + 4;
            distance = ((b1 & 0x3F) << 8) + b2 + 1;
        } else if (b0 < 0xE0) {
            const uint32_t b1 = data[ip + 1];
            const uint32_t b2 = data[ip + 2];
            const uint32_t b3 = data[ip + 3];
            literal = b0 & 0x03;
            length = ((b0 & 0x0C) << 6) + b3 + 5;
            distance = ((b0 & 0x10) << 12) + (b1 << 8) + b2 + 1;
        } else if (b0 < 0xFC) {
            literal = ((b0 & 0x1F) + 1) * 4;
        } else {
            literal = b0 & 0x03;
        }
        ip += commandSize;

        if (literal > size - ip)
            return Broken(at, std::to_string(literal) + " literal bytes run past the end of the stream");
        if (literal > outputSize - op)
            return Broken(at, TooMuch(outputSize));
        if (literal <= 4 && size - ip >= 4 && outputSize - op >= 4)
            std::memcpy(output + op, data + ip, 4);
        else if (literal != 0)
            std::memcpy(output + op, data + ip, literal);
        ip += literal;
        op += literal;

        if (b0 >= 0xFC) {
            if (op != outputSize)
                return Broken(at, "the stream ends after " + std::to_string(op) + " of the declared " +
                                      std::to_string(outputSize) + " bytes");
            RefPackDecodeResult done;
            done.ok = true;
            done.position = ip;
            return done;
        }
        if (length == 0)
            continue;
        if (distance > op)
            return Broken(at, "a copy from " + std::to_string(distance - op) +
                                  " bytes before the start of the output");
        if (length > outputSize - op)
            return Broken(at, TooMuch(outputSize));
        CopyMatch(output, op, outputSize, length, distance);
        op += length;
    }
}

RefPackDecodeResult DecodeRefPack(const uint8_t* data, size_t size, std::vector<uint8_t>& output)
{
    output.clear();
    RefPackHeader header;
    if (!ReadRefPackHeader(data, size, header))
        return Broken(0, "no RefPack header (flags, 0xFB, sizes)");
    if (header.unpackedSize > kRefPackMaxUnpackedSize)
        return Broken(header.headerSize, "the declared size " + std::to_string(header.unpackedSize) +
                                             " is above the limit of " +
                                             std::to_string(kRefPackMaxUnpackedSize) + " bytes");
    const uint64_t streamBytes = size - header.headerSize;
    if (header.unpackedSize > streamBytes * kRefPackMaxExpansion)
        return Broken(header.headerSize,
                      "the declared size " + std::to_string(header.unpackedSize) +
                          " cannot come from " + std::to_string(streamBytes) + " bytes of stream");
    output.resize(header.unpackedSize);
    RefPackDecodeResult result = DecodeRefPack(data, size, output.data(), output.size());
    if (!result.ok)
        output.clear();
    return result;
}
