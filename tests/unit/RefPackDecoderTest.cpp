// The RefPack decoder on streams written out by hand: each command form with the bits that
// carry its length, distance and literal count set to their extremes, each header variant,
// and each way a stream can be broken, with the byte where the decoder must stop.

#include "archive/RefPackDecoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

Bytes Text(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

Bytes Header(uint32_t unpacked)
{
    return {0x10, 0xFB, uint8_t(unpacked >> 16), uint8_t(unpacked >> 8), uint8_t(unpacked)};
}

// `count` (a multiple of 4) bytes 0, 1, 2, ... as literal-run commands of up to 112 bytes.
Bytes LiteralRuns(size_t count, std::string* produced)
{
    Bytes stream;
    size_t made = 0;
    while (made < count) {
        const size_t run = std::min<size_t>(112, count - made);
        stream.push_back(uint8_t(0xE0 + run / 4 - 1));
        for (size_t i = 0; i < run; ++i, ++made) {
            stream.push_back(uint8_t(made * 7 + made / 251));
            produced->push_back(char(stream.back()));
        }
    }
    return stream;
}

Bytes ShortCopy(uint32_t literal, uint32_t length, uint32_t distance)
{
    const uint32_t d = distance - 1;
    return {uint8_t(((d >> 3) & 0x60) | ((length - 3) << 2) | literal), uint8_t(d)};
}

Bytes MediumCopy(uint32_t literal, uint32_t length, uint32_t distance)
{
    const uint32_t d = distance - 1;
    return {uint8_t(0x80 | (length - 4)), uint8_t((literal << 6) | (d >> 8)), uint8_t(d)};
}

Bytes LongCopy(uint32_t literal, uint32_t length, uint32_t distance)
{
    const uint32_t d = distance - 1;
    const uint32_t l = length - 5;
    return {uint8_t(0xC0 | ((d >> 12) & 0x10) | ((l >> 6) & 0x0C) | literal), uint8_t(d >> 8),
            uint8_t(d), uint8_t(l)};
}

std::string Repeat(const std::string& earlier, uint32_t length, uint32_t distance)
{
    std::string out = earlier;
    for (uint32_t i = 0; i < length; ++i)
        out.push_back(out[out.size() - distance]);
    return out.substr(earlier.size());
}

std::string Decode(const Bytes& stream, RefPackDecodeResult* result = nullptr)
{
    std::vector<uint8_t> out;
    const RefPackDecodeResult r = DecodeRefPack(stream.data(), stream.size(), out);
    if (result)
        *result = r;
    EXPECT_TRUE(r.ok) << "at " << r.position << ": " << r.problem;
    return std::string(out.begin(), out.end());
}

TEST(RefPackDecoder, EmptyAndLiteralOnlyStreams)
{
    EXPECT_EQ(Decode(Cat({Header(0), {0xFC}})), "");
    EXPECT_EQ(Decode(Cat({Header(3), {0xFF}, Text("xyz")})), "xyz");
    EXPECT_EQ(Decode(Cat({Header(6), {0xE0}, Text("abcd"), {0xFE}, Text("ef")})), "abcdef");
    std::string run;
    const Bytes longest = LiteralRuns(112, &run);
    ASSERT_EQ(longest[0], 0xFB);
    EXPECT_EQ(Decode(Cat({Header(112), longest, {0xFC}})), run);
}

// Each copy form at both ends of its length and distance ranges, with 0 and 3 literals:
// the prefix of literal runs gives every distance something to reach.
TEST(RefPackDecoder, EveryCopyFormAtTheEndsOfItsRanges)
{
    struct Case
    {
        Bytes (*form)(uint32_t, uint32_t, uint32_t);
        uint32_t length;
        uint32_t distance;
    };
    const Case cases[] = {
        {ShortCopy, 3, 1},     {ShortCopy, 10, 1024},   {ShortCopy, 7, 513},
        {MediumCopy, 4, 1},    {MediumCopy, 67, 16384}, {MediumCopy, 30, 8193},
        {LongCopy, 5, 1},      {LongCopy, 1028, 131072}, {LongCopy, 261, 65537},
        {LongCopy, 772, 256},
    };
    for (const Case& c : cases) {
        for (const uint32_t literal : {0u, 3u}) {
            std::string expected;
            const Bytes prefix = LiteralRuns((c.distance + 3) / 4 * 4, &expected);
            const std::string literals = std::string("LIT").substr(0, literal);
            expected += literals;
            expected += Repeat(expected, c.length, c.distance);
            const Bytes stream = Cat({Header(uint32_t(expected.size())), prefix,
                                      c.form(literal, c.length, c.distance), Text(literals), {0xFC}});
            EXPECT_EQ(Decode(stream), expected) << "length " << c.length << " distance "
                                                << c.distance << " literal " << literal;
        }
    }
}

TEST(RefPackDecoder, OverlappingCopiesRepeatTheLastBytes)
{
    // "ab" then 10 from 2 back, "xyz" then 67 from 3 back, one byte then 1028 from 1 back.
    const std::string expected = "ab" + std::string("ababababab") + "xyz" +
                                 Repeat("ababababababxyz", 67, 3) + "q" + std::string(1028, 'q');
    const Bytes stream = Cat({Header(uint32_t(expected.size())), ShortCopy(2, 10, 2), Text("ab"),
                              MediumCopy(3, 67, 3), Text("xyz"), LongCopy(1, 1028, 1), Text("q"),
                              {0xFC}});
    EXPECT_EQ(Decode(stream), expected);
}

TEST(RefPackDecoder, HeaderVariants)
{
    const Bytes body = Cat({{0xFE}, Text("hi")});
    struct Case
    {
        Bytes header;
        const char* what;
    };
    const Case cases[] = {
        {{0x10, 0xFB, 0, 0, 2}, "3-byte size"},
        {{0x90, 0xFB, 0, 0, 0, 2}, "4-byte size"},
        {{0x11, 0xFB, 0, 0, 7, 0, 0, 2}, "3-byte packed size, then the size"},
        {{0x91, 0xFB, 0, 0, 0, 8, 0, 0, 0, 2}, "4-byte packed size, then the size"},
        {{0x50, 0xFB, 0, 0, 2}, "the writer's bit"},
    };
    for (const Case& c : cases) {
        RefPackHeader header;
        const Bytes stream = Cat({c.header, body});
        ASSERT_TRUE(ReadRefPackHeader(stream.data(), stream.size(), header)) << c.what;
        EXPECT_EQ(header.headerSize, c.header.size()) << c.what;
        EXPECT_EQ(Decode(stream), "hi") << c.what;
    }
    for (const Bytes& notHeader : {Bytes{0x10, 0xFA, 0, 0, 2}, Bytes{0x00, 0xFB, 0, 0, 2},
                                   Bytes{0x12, 0xFB, 0, 0, 2}, Bytes{0x30, 0xFB, 0, 0, 2},
                                   Bytes{0x10, 0xFB, 0, 0}, Bytes{0x91, 0xFB, 0, 0, 0, 8, 0, 0, 0},
                                   Bytes{0x10}}) {
        RefPackHeader header;
        EXPECT_FALSE(ReadRefPackHeader(notHeader.data(), notHeader.size(), header));
    }
}

// Every broken stream stops at the command that breaks it (or the header), with the reason.
TEST(RefPackDecoder, BrokenStreamsNameTheByteAndTheReason)
{
    struct Case
    {
        const char* what;
        Bytes stream;
        size_t position;
        const char* problem;
    };
    const Case cases[] = {
        {"header cut off", {0x10, 0xFB, 0x00}, 0, "no RefPack header"},
        {"copy before the start", Cat({Header(3), ShortCopy(0, 3, 1), {0xFC}}), 5,
         "a copy from 1 bytes before the start of the output"},
        {"long copy before the start", Cat({Header(9), {0xE0}, Text("abcd"), LongCopy(0, 5, 70000)}),
         10, "a copy from 69996 bytes before the start of the output"},
        {"copy past the declared size", Cat({Header(6), {0xE0}, Text("abcd"), ShortCopy(0, 3, 4)}),
         10, "the stream produces more than the declared 6 bytes"},
        {"literals past the declared size", Cat({Header(2), {0xE0}, Text("abcd"), {0xFC}}), 5,
         "the stream produces more than the declared 2 bytes"},
        {"end literals past the declared size", Cat({Header(1), {0xFE}, Text("ab")}), 5,
         "the stream produces more than the declared 1 bytes"},
        {"command cut off", Cat({Header(5), {0xE0}, Text("abcd"), {0xC0, 0x00, 0x00}}), 10,
         "a 4-byte command is cut off by the end of the stream"},
        {"literal run cut off", Cat({Header(8), {0xE1}, Text("abcde")}), 5,
         "8 literal bytes run past the end of the stream"},
        {"copy's literals cut off", Cat({Header(8), MediumCopy(3, 4, 1), Text("a")}), 5,
         "3 literal bytes run past the end of the stream"},
        {"no end command", Cat({Header(4), {0xE0}, Text("abcd")}), 10,
         "the stream ends without an end command, after 4 of 4 bytes"},
        {"no commands at all", Header(0), 5,
         "the stream ends without an end command, after 0 of 0 bytes"},
        {"ends short of the declared size", Cat({Header(10), {0xE0}, Text("abcd"), {0xFC}}), 10,
         "the stream ends after 4 of the declared 10 bytes"},
        {"declared size above the limit", {0x90, 0xFB, 0x20, 0x00, 0x00, 0x01, 0xFC}, 6,
         "the declared size 536870913 is above the limit of 536870912 bytes"},
        {"declared size no stream can make", {0x10, 0xFB, 0x00, 0x04, 0x03, 0xFC}, 5,
         "the declared size 1027 cannot come from 1 bytes of stream"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> out(3, 'x');
        const RefPackDecodeResult r = DecodeRefPack(c.stream.data(), c.stream.size(), out);
        EXPECT_FALSE(r.ok) << c.what;
        EXPECT_EQ(r.position, c.position) << c.what;
        EXPECT_EQ(r.problem.rfind(c.problem, 0), 0u) << c.what << ": " << r.problem;
        EXPECT_TRUE(out.empty()) << c.what;
    }
}

TEST(RefPackDecoder, BufferMustHoldExactlyTheDeclaredSize)
{
    const Bytes stream = Cat({Header(2), {0xFE}, Text("hi")});
    uint8_t small[1];
    uint8_t large[3];
    EXPECT_FALSE(DecodeRefPack(stream.data(), stream.size(), small, sizeof small).ok);
    EXPECT_FALSE(DecodeRefPack(stream.data(), stream.size(), large, sizeof large).ok);
    // Bytes after the end command are the container's business, not the stream's.
    const Bytes padded = Cat({stream, {0, 0, 0}});
    RefPackDecodeResult r;
    EXPECT_EQ(Decode(padded, &r), "hi");
    EXPECT_EQ(r.position, stream.size());
}

// The largest honest expansion, 257 bytes a stream byte, is still accepted.
TEST(RefPackDecoder, DenseStreamAtTheExpansionBound)
{
    // Four literals, then long copies that each make 1028 bytes of 4 stream bytes.
    Bytes copies;
    std::string expected = "abca";
    for (int i = 0; i < 60; ++i) {
        const Bytes copy = LongCopy(0, 1028, 4);
        copies.insert(copies.end(), copy.begin(), copy.end());
        expected += Repeat(expected, 1028, 4);
    }
    const Bytes stream =
        Cat({Header(uint32_t(expected.size())), {0xE0}, Text("abca"), copies, {0xFC}});
    EXPECT_EQ(Decode(stream), expected);
}

}  // namespace
