// libFuzzer entry point for the RefPack encoder: whatever the bytes, the stream it writes
// decodes to exactly them, grows the input by no more than the literal runs can, and is the
// same when written again, or written with a watcher, which hears the encoded bytes and the
// stream's length climb to the whole.
//
// The first byte picks the form: even, the rest is the input; odd, the rest is laid out 2 to
// 5 times (bits 1 and 2), with a byte changed in each and a gap between the copies (some
// noise, then a run, which packs fast) as long as the next byte says, so that repeats sit far
// apart, up to beyond the window, and the parse crosses its segments.

#include "archive/RefPackDecoder.h"
#include "archive/RefPackEncoder.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

// Larger inputs only slow the search down.
constexpr size_t kMaxInput = 1 << 16;
constexpr size_t kMaxStretched = 150000;
constexpr size_t kGapNoise = 1024;

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

class CClimbingWatcher : public IRefPackEncodeWatcher
{
public:
    bool OnEncoded(size_t encodedBytes, size_t streamBytes) override
    {
        Check(encodedBytes >= encoded && streamBytes > stream);
        encoded = encodedBytes;
        stream = streamBytes;
        return true;
    }
    size_t encoded = 0;
    size_t stream = 0;
};

std::vector<uint8_t> Stretch(size_t copies, const uint8_t* data, size_t size)
{
    std::vector<uint8_t> input;
    if (size < 2)
        return input;
    // Gaps of up to 255 * 540 bytes: none to beyond the window.
    const size_t gap = size_t{data[0]} * 540;
    uint32_t seed = data[0];
    const uint8_t* body = data + 1;
    const size_t bodySize = size - 1;
    for (size_t copy = 0; copy < copies && input.size() + bodySize <= kMaxStretched; ++copy) {
        const size_t at = input.size();
        input.insert(input.end(), body, body + bodySize);
        input[at + (copy * 7919) % bodySize] ^= static_cast<uint8_t>(copy + 1);
        for (size_t i = 0; i < gap && copy + 1 < copies && input.size() < kMaxStretched; ++i) {
            seed = seed * 1664525u + 1013904223u;
            input.push_back(i < kGapNoise ? static_cast<uint8_t>(seed >> 24)
                                          : static_cast<uint8_t>(copy));
        }
    }
    return input;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > kMaxInput)
        return 0;
    const std::vector<uint8_t> input =
        (data[0] & 1) ? Stretch(2 + ((data[0] >> 1) & 3), data + 1, size - 1)
                      : std::vector<uint8_t>(data + 1, data + size);

    const std::vector<uint8_t> stream = EncodeRefPack(input.data(), input.size());
    const size_t runs = (input.size() + kRefPackMaxLiteralRun - 1) / kRefPackMaxLiteralRun;
    Check(stream.size() <= 5 + input.size() + runs + 1);

    std::vector<uint8_t> output;
    const RefPackDecodeResult result = DecodeRefPack(stream.data(), stream.size(), output);
    Check(result.ok);
    Check(output == input);
    if (input.size() <= kMaxInput)
        Check(EncodeRefPack(input.data(), input.size()) == stream);
    CClimbingWatcher watcher;
    Check(EncodeRefPack(input.data(), input.size(), watcher) == stream);
    Check(watcher.encoded == input.size() && watcher.stream == stream.size());
    return 0;
}
