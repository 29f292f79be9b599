// The RefPack encoder, read back by the decoder: inputs that put each command form, the
// window's edge, the literal counts and the header's two size widths to work; the exact sizes
// of a few inputs whose cheapest stream is known; and the same bytes on every platform.

#include "archive/RefPackDecoder.h"
#include "archive/RefPackEncoder.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Bytes from a fixed linear congruential sequence: no repeats longer than chance makes.
Bytes Noise(size_t size, uint32_t seed)
{
    Bytes bytes(size);
    for (uint8_t& b : bytes) {
        seed = seed * 1664525u + 1013904223u;
        b = static_cast<uint8_t>(seed >> 24);
    }
    return bytes;
}

// Words picked by the same sequence: text with short repeats at every distance.
Bytes Prose(size_t size, uint32_t seed)
{
    static const char* const kWords[] = {"the ", "archive ", "of ", "entries ", "and ",
                                         "its ", "index ", "holds ", "names ", "a ",
                                         "stream ", "copy ", "from ", "back ", "window\n"};
    std::string text;
    while (text.size() < size) {
        seed = seed * 1664525u + 1013904223u;
        text += kWords[(seed >> 16) % (sizeof(kWords) / sizeof(kWords[0]))];
    }
    text.resize(size);
    return Bytes(text.begin(), text.end());
}

// `noise` random bytes whose first `length` come again `distance` bytes later.
Bytes RepeatAt(uint32_t distance, uint32_t length)
{
    Bytes bytes = Noise(distance + length + 64, distance);
    for (uint32_t i = 0; i < length; ++i)
        bytes[distance + i] = bytes[i];
    return bytes;
}

Bytes Encode(const Bytes& input)
{
    return EncodeRefPack(input.data(), input.size());
}

// Encodes `input` and checks that the decoder gives it back.
Bytes RoundTrip(const Bytes& input)
{
    const Bytes stream = Encode(input);
    Bytes output;
    const RefPackDecodeResult result = DecodeRefPack(stream.data(), stream.size(), output);
    EXPECT_TRUE(result.ok) << result.problem << " at byte " << result.position;
    EXPECT_TRUE(output == input) << "decoded " << output.size() << " of " << input.size();
    return stream;
}

// Literal runs cost one byte per 112, the header 5 and the end command 1.
size_t MostForLiterals(size_t size)
{
    return 5 + size + (size + kRefPackMaxLiteralRun - 1) / kRefPackMaxLiteralRun + 1;
}

TEST(RefPackEncoder, RoundTripsThroughTheDecoder)
{
    const struct
    {
        const char* what;
        Bytes input;
    } cases[] = {
        {"empty", {}},
        {"one byte", {0x41}},
        {"two bytes", {0x00, 0xFF}},
        {"three bytes", {0xFB, 0x10, 0xFC}},
        {"run of one byte beyond a longest copy", Bytes(5000, 0x7E)},
        {"run of three bytes beyond a longest copy", [] {
             Bytes b;
             while (b.size() < 3 * kRefPackLongMaxLength + 7)
                 b.insert(b.end(), {1, 2, 3});
             return b;
         }()},
        {"prose across segments and the window", Prose(300000, 7)},
        {"noise", Noise(100000, 11)},
        {"noise, then prose, then the noise again", [] {
             Bytes b = Noise(40000, 3);
             const Bytes p = Prose(50000, 5);
             b.insert(b.end(), p.begin(), p.end());
             const Bytes again = Noise(40000, 3);
             b.insert(b.end(), again.begin(), again.end());
             return b;
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RoundTrip(c.input);
    }
}

// A repeat at the greatest distance of each form is found and read back; one byte further
// needs the next form, and past the window it cannot be copied at all.
TEST(RefPackEncoder, CopiesAtTheEdgesOfEachFormsDistance)
{
    const struct
    {
        uint32_t distance;
        uint32_t length;
        bool copied;
    } cases[] = {
        {1, 40, true},
        {kRefPackShortMaxDistance, kRefPackShortMaxLength, true},
        {kRefPackShortMaxDistance + 1, kRefPackShortMaxLength, true},
        {kRefPackMediumMaxDistance, kRefPackMediumMaxLength, true},
        {kRefPackMediumMaxDistance + 1, kRefPackMediumMaxLength, true},
        {kRefPackLongMaxDistance, kRefPackLongMaxLength, true},
        {kRefPackLongMaxDistance, 3000, true},
        {kRefPackLongMaxDistance + 1, 64, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("distance " + std::to_string(c.distance) + ", length " +
                     std::to_string(c.length));
        const Bytes input = RepeatAt(c.distance, c.length);
        const Bytes stream = RoundTrip(input);
        // Noise costs its size and the runs; the repeat, when copied, 4 bytes per 1028 and
        // a run split in two.
        const size_t noise = input.size() - c.length;
        const size_t copies = c.length / kRefPackLongMaxLength + 1;
        if (c.copied)
            EXPECT_LE(stream.size(), MostForLiterals(noise) + 4 * copies + 1);
        else
            EXPECT_GE(stream.size(), input.size());
    }
}

// Inputs whose cheapest stream is known, to the byte: literals that a copy or the end carries
// cost nothing beyond themselves, and runs of literals one byte per 4 to 112.
TEST(RefPackEncoder, KnownCheapestSizes)
{
    const auto distinct = [](size_t size) {
        Bytes b(size);
        for (size_t i = 0; i < size; ++i)
            b[i] = static_cast<uint8_t>(i);
        return b;
    };
    const struct
    {
        const char* what;
        Bytes input;
        size_t size;
    } cases[] = {
        {"nothing: header and end", {}, 6},
        {"three literals in the end command", distinct(3), 5 + 1 + 3},
        {"four literals need a run", distinct(4), 5 + 1 + 4 + 1},
        {"a run of 112 and 1 in the end", distinct(113), 5 + 1 + 112 + 1 + 1},
        {"runs of 112 and 4", distinct(116), 5 + 1 + 112 + 1 + 4 + 1},
        {"three literals carried by a short copy", Bytes{'a', 'b', 'c', 'a', 'b', 'c', 'a', 'b',
                                                         'c', 'a', 'b', 'c'},
         5 + 2 + 3 + 1},
        {"one literal, then two longest copies", Bytes(2000, 'x'), 5 + 4 + 1 + 4 + 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(RoundTrip(c.input).size(), c.size);
    }
}

TEST(RefPackEncoder, IncompressibleInputGrowsOnlyByTheLiteralRuns)
{
    for (const size_t size : {size_t{1}, size_t{111}, size_t{4096}, size_t{262147}}) {
        SCOPED_TRACE(size);
        EXPECT_LE(RoundTrip(Noise(size, 99)).size(), MostForLiterals(size));
    }
}

// The three-byte size holds up to 0xFFFFFF; one more needs the four-byte one.
// Records what a watched encoding reports, and stops it after `stopAfter` reports (0: never).
class RecordingWatcher : public IRefPackEncodeWatcher
{
public:
    explicit RecordingWatcher(size_t stopAfter = 0) : m_stopAfter(stopAfter) {}
    bool OnEncoded(size_t encodedBytes, size_t streamBytes) override
    {
        reports.push_back({encodedBytes, streamBytes});
        return m_stopAfter == 0 || reports.size() < m_stopAfter;
    }
    std::vector<std::pair<size_t, size_t>> reports;

private:
    size_t m_stopAfter;
};

// A watcher hears the input's bytes encoded climb to the whole of it, and the stream's length
// so far, part by part; the stream is the one an unwatched encoding gives. Stopped, it gives
// nothing.
TEST(RefPackEncoder, AWatcherHearsEachPartAndCanStopTheEncoding)
{
    const Bytes input = Prose(300000, 7);
    RecordingWatcher watcher;
    const Bytes watched = EncodeRefPack(input.data(), input.size(), watcher);
    EXPECT_TRUE(watched == Encode(input));
    ASSERT_GE(watcher.reports.size(), 3u) << "a part is at most some tens of KiB";
    for (size_t i = 1; i < watcher.reports.size(); ++i) {
        EXPECT_GE(watcher.reports[i].first, watcher.reports[i - 1].first);
        EXPECT_GT(watcher.reports[i].second, watcher.reports[i - 1].second);
    }
    EXPECT_EQ(watcher.reports.back(), std::make_pair(input.size(), watched.size()));
    EXPECT_LT(watcher.reports.front().first, input.size());

    RecordingWatcher stopping(2);
    EXPECT_TRUE(EncodeRefPack(input.data(), input.size(), stopping).empty());
    EXPECT_EQ(stopping.reports.size(), 2u);

    RecordingWatcher empty;
    EXPECT_EQ(EncodeRefPack(input.data(), 0, empty), Encode(Bytes()));
    EXPECT_EQ(empty.reports, (std::vector<std::pair<size_t, size_t>>{{0, Encode(Bytes()).size()}}));
}

TEST(RefPackEncoder, HeaderWidensAboveThreeByteSizes)
{
    for (const uint32_t size : {0xFFFFFFu, 0x1000000u}) {
        SCOPED_TRACE(size);
        Bytes input(size, 0);
        input[size / 2] = 0x5A;
        const Bytes stream = RoundTrip(input);
        ASSERT_GE(stream.size(), 6u);
        EXPECT_EQ(stream[1], kRefPackMagic);
        if (size <= 0xFFFFFF) {
            EXPECT_EQ(stream[0], kRefPackFlagAlways);
            EXPECT_EQ(Bytes(stream.begin() + 2, stream.begin() + 5), (Bytes{0xFF, 0xFF, 0xFF}));
        } else {
            EXPECT_EQ(stream[0], kRefPackFlagAlways | kRefPackFlagWideSizes);
            EXPECT_EQ(Bytes(stream.begin() + 2, stream.begin() + 6), (Bytes{1, 0, 0, 0}));
        }
    }
}

TEST(RefPackEncoder, RefusesMoreThanTheDecoderAccepts)
{
    const uint8_t byte = 0;
    EXPECT_THROW(EncodeRefPack(&byte, size_t{kRefPackMaxUnpackedSize} + 1), std::length_error);
}

// FNV-1a: a digest of the whole stream.
uint32_t Digest(const Bytes& bytes)
{
    uint32_t hash = 2166136261u;
    for (const uint8_t b : bytes)
        hash = (hash ^ b) * 16777619u;
    return hash;
}

// The same input gives the same stream in every run and in every build (32- and 64-bit,
// Linux and Windows). The digest changes only when the parse is changed on purpose.
TEST(RefPackEncoder, SameBytesEverywhere)
{
    Bytes input = Prose(200000, 42);
    const Bytes noise = Noise(30000, 42);
    input.insert(input.begin() + 100000, noise.begin(), noise.end());
    const Bytes stream = RoundTrip(input);
    EXPECT_EQ(Encode(input), stream);
    EXPECT_EQ(stream.size(), 67655u);
    EXPECT_EQ(Digest(stream), 2052216280u);
}

}  // namespace
