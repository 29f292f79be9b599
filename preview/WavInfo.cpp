// RIFF WAVE, as its public description lays it out. All fields little-endian:
//
//   offset size  field
//        0    4  "RIFF"
//        4    4  size of what follows (not trusted: the chunks are walked within the file)
//        8    4  "WAVE"
//       12       chunks: id (4), size (4), the bytes, one pad byte after an odd size
//   "fmt " (16 bytes or more): format tag (2), channels (2), samples per second (4), bytes per
//          second (4), block align (2), bits per sample (2), then for WAVE_FORMAT_EXTENSIBLE
//          (0xFFFE) extra size (2), valid bits (2), channel mask (4), sub-format GUID whose
//          first two bytes are the real format tag
//   "fact" (4 bytes or more): the number of samples, for compressed formats
//   "data": the samples

#include "preview/WavInfo.h"

#include "preview/HexDigits.h"
#include "preview/LittleEndian.h"

#include <cstring>
#include <utility>

namespace {

constexpr size_t kRiffHeaderSize = 12;
constexpr size_t kChunkHeaderSize = 8;
constexpr uint32_t kFmtSize = 16;
constexpr size_t kExtensibleTagOffset = 24;  // in "fmt ": the sub-format's first two bytes
constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatExtensible = 0xFFFE;

bool Fail(std::string& problem, std::string text)
{
    problem = std::move(text);
    return false;
}

std::string FormatName(uint16_t tag)
{
    switch (tag) {
    case 0x0001: return "PCM";
    case 0x0002: return "Microsoft ADPCM";
    case 0x0003: return "IEEE float";
    case 0x0006: return "A-law";
    case 0x0007: return "mu-law";
    case 0x0011: return "IMA ADPCM";
    case 0x0055: return "MPEG layer 3";
    default: break;
    }
    std::string name = "format 0x";
    AppendHexDigits(name, tag, 4);
    return name;
}

std::string ChannelsText(uint16_t channels)
{
    if (channels == 1)
        return "mono";
    if (channels == 2)
        return "stereo";
    return std::to_string(channels) + " channels";
}

std::string FormatPhrase(const WavInfo& info)
{
    std::string phrase = FormatName(info.formatTag);
    if (info.bitsPerSample != 0)
        phrase += ", " + std::to_string(info.bitsPerSample) + "-bit";
    phrase += ", " + ChannelsText(info.channels) + ", " +
              std::to_string(info.samplesPerSecond) + " Hz";
    return phrase;
}

void ReadFmt(const uint8_t* fmt, uint32_t length, WavInfo& info)
{
    info.formatTag = ReadLe16(fmt);
    info.channels = ReadLe16(fmt + 2);
    info.samplesPerSecond = ReadLe32(fmt + 4);
    info.bytesPerSecond = ReadLe32(fmt + 8);
    info.blockAlign = ReadLe16(fmt + 12);
    info.bitsPerSample = ReadLe16(fmt + 14);
    if (info.formatTag == kFormatExtensible && length >= kExtensibleTagOffset + 2)
        info.formatTag = ReadLe16(fmt + kExtensibleTagOffset);
}

}  // namespace

bool ReadWavInfo(const uint8_t* data, size_t size, WavInfo& info, std::string& problem)
{
    info = WavInfo();
    problem.clear();
    if (size < kRiffHeaderSize || std::memcmp(data, "RIFF", 4) != 0)
        return Fail(problem, "not a RIFF file");
    if (std::memcmp(data + 8, "WAVE", 4) != 0)
        return Fail(problem, "a RIFF file but not WAVE");

    bool haveFmt = false;
    bool haveData = false;
    bool haveFact = false;
    uint32_t factSamples = 0;
    // Each step moves at least one chunk header on, so the walk ends within size / 8 steps.
    uint64_t offset = kRiffHeaderSize;
    while (offset + kChunkHeaderSize <= size && !(haveFmt && haveData)) {
        const uint8_t* chunk = data + offset;
        const uint32_t length = ReadLe32(chunk + 4);
        const uint64_t bodyOffset = offset + kChunkHeaderSize;
        const uint64_t available = size - bodyOffset;
        if (std::memcmp(chunk, "fmt ", 4) == 0 && !haveFmt) {
            if (length < kFmtSize)
                return Fail(problem, "fmt chunk of " + std::to_string(length) +
                                         " bytes (at least 16)");
            if (length > available)
                return Fail(problem, "fmt chunk ends " + std::to_string(length - available) +
                                         " bytes past the file");
            ReadFmt(data + bodyOffset, length, info);
            haveFmt = true;
        } else if (std::memcmp(chunk, "fact", 4) == 0 && length >= 4 && length <= available) {
            factSamples = ReadLe32(data + bodyOffset);
            haveFact = true;
        } else if (std::memcmp(chunk, "data", 4) == 0 && !haveData) {
            info.dataOffset = bodyOffset;
            info.dataSize = length < available ? length : available;
            haveData = true;
        }
        offset = bodyOffset + length + (length & 1u);
    }
    if (!haveFmt)
        return Fail(problem, "no fmt chunk");
    if (!haveData)
        return Fail(problem, "no data chunk");
    if (info.channels == 0)
        return Fail(problem, "0 channels");
    if (info.samplesPerSecond == 0)
        return Fail(problem, "0 samples per second");

    if (info.formatTag == kFormatPcm && info.blockAlign != 0)
        info.seconds = static_cast<double>(info.dataSize / info.blockAlign) /
                       info.samplesPerSecond;
    else if (haveFact)
        info.seconds = static_cast<double>(factSamples) / info.samplesPerSecond;
    else if (info.bytesPerSecond != 0)
        info.seconds = static_cast<double>(info.dataSize) / info.bytesPerSecond;
    info.format = FormatPhrase(info);
    return true;
}
