// RefPack beside zlib on the same files, in one process: deflate at levels 6 and 9 and the
// RefPack encoder, then inflate and the RefPack decoder, each on the whole file in memory.
//
//   tarnquil_compression_bench RUNS NAME=FILE...
//
// Every run times each contestant once, in the same order, on the same bytes; the figures are
// the medians. Each run's outputs are decoded and compared with the file. Prints a markdown
// table: sizes, the RefPack size over zlib -9's, the encode and decode speeds in MB/s of
// uncompressed data (10^6 bytes per second), and RefPack's encode time over zlib -9's.
// Asserts no times.

#include "archive/RefPackDecoder.h"
#include "archive/RefPackEncoder.h"

#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;

struct Sample
{
    double zlib6 = 0, zlib9 = 0, refpack = 0, inflate = 0, unpack = 0;  // seconds
};

struct Sizes
{
    size_t zlib6 = 0, zlib9 = 0, refpack = 0;
};

[[noreturn]] void Fail(const std::string& what)
{
    std::fprintf(stderr, "compression bench: %s\n", what.c_str());
    std::exit(1);
}

template <typename F>
double Seconds(F&& work)
{
    const Clock::time_point start = Clock::now();
    work();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

Bytes Deflate(const Bytes& input, int level)
{
    uLongf size = compressBound(static_cast<uLong>(input.size()));
    Bytes out(size);
    if (compress2(out.data(), &size, input.data(), static_cast<uLong>(input.size()), level) !=
        Z_OK)
        Fail("deflate failed");
    out.resize(size);
    return out;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

Sample Run(const std::string& name, const Bytes& input, Sizes& sizes)
{
    Sample s;
    Bytes z6, z9, packed;
    s.zlib6 = Seconds([&] { z6 = Deflate(input, 6); });
    s.zlib9 = Seconds([&] { z9 = Deflate(input, 9); });
    s.refpack = Seconds([&] { packed = EncodeRefPack(input.data(), input.size()); });
    sizes = {z6.size(), z9.size(), packed.size()};

    Bytes out(input.size());
    s.inflate = Seconds([&] {
        uLongf size = static_cast<uLongf>(out.size());
        if (uncompress(out.data(), &size, z9.data(), static_cast<uLong>(z9.size())) != Z_OK ||
            size != input.size())
            Fail(name + ": inflate failed");
    });
    if (out != input)
        Fail(name + ": inflate gave other bytes");
    std::fill(out.begin(), out.end(), 0);
    s.unpack = Seconds([&] {
        const RefPackDecodeResult result =
            DecodeRefPack(packed.data(), packed.size(), out.data(), out.size());
        if (!result.ok)
            Fail(name + ": " + result.problem);
    });
    if (out != input)
        Fail(name + ": RefPack gave other bytes");
    return s;
}

std::string Thousands(size_t n)
{
    std::string digits = std::to_string(n);
    for (size_t at = digits.size(); at > 3; at -= 3)
        digits.insert(at - 3, ",");
    return digits;
}

std::string Fixed(double value, int decimals)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%.*f", decimals, value);
    return text;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        Fail("usage: tarnquil_compression_bench RUNS NAME=FILE...");
    const int runs = std::atoi(argv[1]);
    if (runs < 1)
        Fail("RUNS must be at least 1");

    std::printf("| file | size | zlib -6 | zlib -9 | RefPack | RefPack / zlib -9 "
                "| encode MB/s: zlib -6, zlib -9, RefPack | RefPack encode time / zlib -9 "
                "| decode MB/s: inflate, RefPack |\n");
    std::printf("|---|---:|---:|---:|---:|---:|---:|---:|---:|\n");
    for (int a = 2; a < argc; ++a) {
        const std::string arg = argv[a];
        const size_t equals = arg.find('=');
        if (equals == std::string::npos)
            Fail("not NAME=FILE: " + arg);
        const std::string name = arg.substr(0, equals);
        std::ifstream file(arg.substr(equals + 1), std::ios::binary);
        if (!file)
            Fail("cannot read " + arg.substr(equals + 1));
        const Bytes input((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());

        Sizes sizes;
        std::vector<double> zlib6, zlib9, refpack, inflate, unpack;
        for (int r = 0; r < runs; ++r) {
            const Sample s = Run(name, input, sizes);
            zlib6.push_back(s.zlib6);
            zlib9.push_back(s.zlib9);
            refpack.push_back(s.refpack);
            inflate.push_back(s.inflate);
            unpack.push_back(s.unpack);
        }
        const double mb = input.size() / 1e6;
        const double z9 = Median(zlib9), rp = Median(refpack);
        std::printf("| %s | %s | %s | %s | %s | %s | %s, %s, %s | %s | %s, %s |\n", name.c_str(),
                    Thousands(input.size()).c_str(), Thousands(sizes.zlib6).c_str(),
                    Thousands(sizes.zlib9).c_str(), Thousands(sizes.refpack).c_str(),
                    Fixed(double(sizes.refpack) / sizes.zlib9, 3).c_str(),
                    Fixed(mb / Median(zlib6), 1).c_str(), Fixed(mb / z9, 1).c_str(),
                    Fixed(mb / rp, 1).c_str(), Fixed(rp / z9, 2).c_str(),
                    Fixed(mb / Median(inflate), 0).c_str(), Fixed(mb / Median(unpack), 0).c_str());
        std::fflush(stdout);
    }
    return 0;
}
