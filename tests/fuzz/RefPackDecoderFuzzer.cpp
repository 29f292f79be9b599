// libFuzzer entry point for the RefPack decoder: whatever the bytes, it reads only the input,
// writes only the declared size, and either fails with a position inside the input or
// produces exactly the declared size.
//
// The first byte picks the form: odd, the rest is a stream body behind a header declaring
// the size in the next two bytes (so most inputs reach the commands); even, the rest is an
// entry as stored, header included.

#include "archive/RefPackDecoder.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1 << 16))
        return 0;
    std::vector<uint8_t> entry;
    if (data[0] & 1) {
        if (size < 3)
            return 0;
        entry = {0x10, 0xFB, 0x00, data[1], data[2]};
        entry.insert(entry.end(), data + 3, data + size);
    } else {
        entry.assign(data + 1, data + size);
    }

    // An exact-size copy, so that AddressSanitizer sees any read past the end.
    std::vector<uint8_t> output;
    const RefPackDecodeResult result = DecodeRefPack(entry.data(), entry.size(), output);
    RefPackHeader header;
    const bool hasHeader = ReadRefPackHeader(entry.data(), entry.size(), header);
    if (result.ok) {
        Check(hasHeader && output.size() == header.unpackedSize);
        Check(result.position <= entry.size());
    } else {
        Check(output.empty());
        Check(result.position <= entry.size() && !result.problem.empty());
    }

    // The buffer form into an exact buffer agrees with the vector form.
    if (hasHeader && header.unpackedSize <= (1u << 20)) {
        std::vector<uint8_t> exact(header.unpackedSize);
        const RefPackDecodeResult direct =
            DecodeRefPack(entry.data(), entry.size(), exact.data(), exact.size());
        if (result.ok)
            Check(direct.ok && exact == output);
    }
    return 0;
}
