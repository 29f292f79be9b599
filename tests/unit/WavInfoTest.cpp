// What ReadWavInfo finds in WAVE files written out by hand: the format and its phrase, the
// data chunk and the length, whatever chunks stand around them, and each way a file can be
// broken.

#include "preview/WavInfo.h"

#include "PreviewBytes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using namespace preview_test;

// Assembles RIFF files chunk by chunk and checks what ReadWavInfo reports for them. Chunk() puts
// an id and a size before a body, Fmt() builds the format body and passes it to Chunk(), Wave()
// joins chunks behind the RIFF header, and Read() runs the reader. Chunk() writes the body's real
// size and pads an odd body to an even length, unless a declared size is given: that is written as
// it stands, without padding. 0xFFFFFFFF means "not given" and so cannot itself be declared.
Bytes Chunk(const char* id, const Bytes& body, uint32_t declared = 0xFFFFFFFF)
{
    Bytes chunk;
    PutText(chunk, id);
    PutLe32(chunk, declared != 0xFFFFFFFF ? declared : static_cast<uint32_t>(body.size()));
    Append(chunk, body);
    if (body.size() % 2 == 1 && declared == 0xFFFFFFFF)
        chunk.push_back(0);
    return chunk;
}

// The fields make a body of 16 bytes, or 24 with the chunk's id and size; extra follows for
// formats that need more. Rates and block size are taken as passed and not worked out from one
// another, so a case may give 0 for them.
Bytes Fmt(uint16_t tag, uint16_t channels, uint32_t rate, uint32_t bytesPerSecond,
          uint16_t blockAlign, uint16_t bits, const Bytes& extra = {})
{
    Bytes body;
    PutLe16(body, tag);
    PutLe16(body, channels);
    PutLe32(body, rate);
    PutLe32(body, bytesPerSecond);
    PutLe16(body, blockAlign);
    PutLe16(body, bits);
    Append(body, extra);
    return Chunk("fmt ", body);
}

// Puts 12 bytes before the chunks and keeps the order given, which lets a test place data before
// fmt.
Bytes Wave(std::initializer_list<Bytes> chunks)
{
    Bytes file;
    PutText(file, "RIFF");
    PutLe32(file, 0);  // not read
    PutText(file, "WAVE");
    for (const Bytes& chunk : chunks)
        Append(file, chunk);
    return file;
}

bool Read(const Bytes& file, WavInfo& info, std::string& problem)
{
    // The copy is built at its final length, without the spare capacity that appending can leave,
    // so a memory checker has a better chance of noticing a read past the end.
    const Bytes exact(file.begin(), file.end());
    return ReadWavInfo(exact.data(), exact.size(), info, problem);
}

TEST(WavInfo, PcmGivesItsFormatAndLengthFromTheDataChunk)
{
    // One second of 16-bit stereo at 22050 Hz, behind an odd-sized chunk and its pad byte.
    const Bytes file = Wave({Chunk("LIST", Bytes(5, 'x')), Fmt(1, 2, 22050, 88200, 4, 16),
                             Chunk("data", Bytes(88200, 0))});
    WavInfo info;
    std::string problem;
    ASSERT_TRUE(Read(file, info, problem)) << problem;
    EXPECT_EQ(info.formatTag, 1);
    EXPECT_EQ(info.channels, 2);
    EXPECT_EQ(info.samplesPerSecond, 22050u);
    EXPECT_EQ(info.bytesPerSecond, 88200u);
    EXPECT_EQ(info.blockAlign, 4);
    EXPECT_EQ(info.bitsPerSample, 16);
    // The RIFF header takes 12 bytes, LIST 8 + 5 + 1 pad = 14, fmt 8 + 16 = 24, and the data
    // chunk's own id and size 8. Without counting the pad byte the reader would look for fmt one
    // byte early.
    EXPECT_EQ(info.dataOffset, 12u + 14 + 24 + 8);
    EXPECT_EQ(info.dataSize, 88200u);
    EXPECT_DOUBLE_EQ(info.seconds, 1.0);
    EXPECT_EQ(info.format, "PCM, 16-bit, stereo, 22050 Hz");
}

TEST(WavInfo, OtherFormatsAndChunkOrders)
{
    struct Case
    {
        const char* name;
        Bytes file;
        double seconds;
        uint64_t dataSize;
        const char* format;
    };
    Bytes extensiblePcm = {22, 0, 16, 0, 3, 0, 0, 0, 1, 0};  // extra size, bits, mask, PCM GUID
    // Fills up to the 2-byte size field plus the 22 bytes it declares. The rest of the GUID stays
    // zero, so PCM has to be recognised from the two bytes 1, 0 that begin it.
    extensiblePcm.resize(24, 0);
    Bytes factSamples;
    PutLe32(factSamples, 44100);
    // With a fact chunk, samples over rate give the length: 44100 / 22050 = 2 seconds, where 1000
    // / 11100 would give about 0.09. Otherwise it is data size over bytes per second, as in 250 /
    // 500 = 0.5. A size declared past the end counts only the 50 bytes present, and a rate of 0
    // bytes per second gives a length of 0.
    const Case cases[] = {
        {"IMA ADPCM: the length from the fact chunk",
         Wave({Fmt(0x11, 1, 22050, 11100, 512, 4, {2, 0, 0xF9, 0x03}), Chunk("fact", factSamples),
               Chunk("data", Bytes(1000, 0))}),
         2.0, 1000, "IMA ADPCM, 4-bit, mono, 22050 Hz"},
        {"without a fact chunk: from the bytes per second",
         Wave({Fmt(2, 2, 44100, 500, 1024, 4), Chunk("data", Bytes(250, 0))}), 0.5, 250,
         "Microsoft ADPCM, 4-bit, stereo, 44100 Hz"},
        {"extensible PCM", Wave({Fmt(0xFFFE, 6, 48000, 576000, 12, 16, extensiblePcm),
                                 Chunk("data", Bytes(1200, 0))}),
         100.0 / 48000, 1200, "PCM, 16-bit, 6 channels, 48000 Hz"},
        {"data before fmt", Wave({Chunk("data", Bytes(100, 0)), Fmt(1, 1, 100, 100, 1, 8)}), 1.0,
         100, "PCM, 8-bit, mono, 100 Hz"},
        {"data declared past the end: cut to the file",
         Wave({Fmt(1, 1, 100, 100, 1, 8), Chunk("data", Bytes(50, 0), 100000)}), 0.5, 50,
         "PCM, 8-bit, mono, 100 Hz"},
        {"unknown format", Wave({Fmt(0x1234, 1, 8000, 0, 0, 0), Chunk("data", Bytes(8, 0))}), 0,
         8, "format 0x1234, mono, 8000 Hz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WavInfo info;
        std::string problem;
        ASSERT_TRUE(Read(c.file, info, problem)) << problem;
        EXPECT_DOUBLE_EQ(info.seconds, c.seconds);
        EXPECT_EQ(info.dataSize, c.dataSize);
        EXPECT_EQ(info.format, c.format);
    }
}

TEST(WavInfo, BrokenFilesAreRefusedWithTheirReason)
{
    const Bytes fmt = Fmt(1, 1, 8000, 8000, 1, 8);
    const Bytes data = Chunk("data", Bytes(4, 0));
    Bytes riffOnly;
    PutText(riffOnly, "RIFF");
    // Declares 400 bytes where 16 are present, hence the 384 in the expected message.
    Bytes fmtPastTheEnd = Wave({Chunk("fmt ", Bytes(16, 1), 400)});
    // Several cases keep the other chunk valid, so the refusal comes from the spoiled one. Byte 8
    // is the W of WAVE, so changing it leaves the RIFF mark intact. The junk chunk's size,
    // 0xFFFFFFF0, reaches beyond the file: the data chunk behind it must not be found, as it would
    // be if the position wrapped round in 32 bits.
    const std::vector<Refusal> refusals = {
        {"empty", {}, "not a RIFF file"},
        {"RIFF cut", riffOnly, "not a RIFF file"},
        {"another RIFF form", [] { Bytes b = Wave({}); b[8] = 'A'; return b; }(),
         "a RIFF file but not WAVE"},
        {"no fmt", Wave({data}), "no fmt chunk"},
        {"no data", Wave({fmt}), "no data chunk"},
        {"short fmt", Wave({Chunk("fmt ", Bytes(14, 1)), data}), "fmt chunk of 14 bytes"},
        {"fmt past the end", fmtPastTheEnd, "fmt chunk ends 384 bytes past the file"},
        {"a chunk whose size jumps past everything",
         Wave({fmt, Chunk("junk", {}, 0xFFFFFFF0), data}), "no data chunk"},
        {"0 channels", Wave({Fmt(1, 0, 8000, 8000, 1, 8), data}), "0 channels"},
        {"0 Hz", Wave({Fmt(1, 1, 0, 8000, 1, 8), data}), "0 samples per second"},
    };
    for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(refusal.name);
        WavInfo info;
        info.channels = 9;
        std::string problem;
        EXPECT_FALSE(Read(refusal.input, info, problem));
        // The words need only occur somewhere in the message, so its wording around them may
        // change.
        EXPECT_THAT(problem, ::testing::HasSubstr(refusal.words));
        EXPECT_TRUE(info.format.empty());
    }
}

}  // namespace
