#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// What a RIFF WAVE file holds, read from its chunks without decoding any sample.
struct WavInfo
{
    uint16_t formatTag = 0;  // 1 PCM, 2 Microsoft ADPCM, 0x11 IMA ADPCM, 3 IEEE float, ...
                             // (for 0xFFFE, extensible, the sub-format's tag)
    uint16_t channels = 0;
    uint32_t samplesPerSecond = 0;
    uint32_t bytesPerSecond = 0;
    uint16_t blockAlign = 0;
    uint16_t bitsPerSample = 0;
    uint64_t dataOffset = 0;  // where the "data" chunk's bytes start in the file
    uint64_t dataSize = 0;    // its length, cut to what the file holds
    double seconds = 0;       // the sound's length: PCM from its frames, others from the
                              // "fact" chunk's sample count or else the bytes per second
    std::string format;       // as a phrase: "PCM, 16-bit, stereo, 22050 Hz"
};

// Reads the "fmt " and "data" chunks of a WAVE file. False, with the reason in `problem`, when
// it is not one or its chunks are broken. Reads only data[0..size).
bool ReadWavInfo(const uint8_t* data, size_t size, WavInfo& info, std::string& problem);
