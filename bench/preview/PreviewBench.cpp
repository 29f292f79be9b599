// The preview pane's two heaviest pieces of work on the largest inputs it meets in the games:
// a 2048 x 2048 DXT5 texture decoded to BGRA, and a 1 MiB INI made into the pane's text and
// highlighted; beside them the most pixels the smallest file can ask for, a 4096 x 4096 TGA
// of RLE runs (256 KiB). Run with --benchmark_repetitions=5 for the medians in
// docs/PERFORMANCE.md.
#include "preview/DdsImage.h"
#include "preview/TextPreview.h"
#include "preview/TgaImage.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

void PutLe32(std::vector<uint8_t>& bytes, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// A DDS file of 2048 x 2048 DXT5 blocks of varied bytes (both alpha and both colour modes).
const std::vector<uint8_t>& Dxt5Texture()
{
    static const std::vector<uint8_t> file = [] {
        const uint32_t side = 2048;
        std::vector<uint8_t> dds = {'D', 'D', 'S', ' '};
        PutLe32(dds, 124);
        PutLe32(dds, 0x1007);
        PutLe32(dds, side);
        PutLe32(dds, side);
        PutLe32(dds, side * side);  // linear size
        PutLe32(dds, 0);
        PutLe32(dds, 1);
        dds.resize(76, 0);
        PutLe32(dds, 32);
        PutLe32(dds, 0x4);
        dds.insert(dds.end(), {'D', 'X', 'T', '5'});
        dds.resize(128, 0);
        uint32_t state = 12345;
        const size_t blockBytes = size_t(side / 4) * (side / 4) * 16;
        for (size_t i = 0; i < blockBytes; ++i) {
            state = state * 1103515245u + 12345u;
            dds.push_back(static_cast<uint8_t>(state >> 16));
        }
        return dds;
    }();
    return file;
}

// About 1 MiB of a game's object INI: blocks of keys and values, comments, nested blocks.
const std::string& MebibyteIni()
{
    static const std::string text = [] {
        std::string ini;
        for (int n = 0; ini.size() < (1u << 20); ++n) {
            const std::string id = std::to_string(n);
            ini += "; ---- unit " + id + " ----\r\n"
                   "Object AmericaTank" + id + "\r\n"
                   "  DisplayName        = OBJECT:Tank" + id + "   // the name in the bar\r\n"
                   "  BuildCost          = " + std::to_string(700 + n % 300) + "\r\n"
                   "  BuildTime          = 10.0 ; seconds\r\n"
                   "  Draw = W3DTankDraw ModuleTag_0" + id + "\r\n"
                   "    DefaultConditionState\r\n"
                   "      Model = AVTank" + id + "\r\n"
                   "    End\r\n"
                   "  End\r\n"
                   "End\r\n\r\n";
        }
        return ini;
    }();
    return text;
}

template <typename Decoder>
void DecodeEachIteration(benchmark::State& state, Decoder decode, const std::vector<uint8_t>& file)
{
    for (auto _ : state) {
        DecodedImage image;
        const ImageDecodeResult result = decode(file.data(), file.size(), image);
        if (!result.ok)
            state.SkipWithError(result.problem.c_str());
        benchmark::DoNotOptimize(image.bgra.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.size()));
}

void BM_DecodeDxt5_2048(benchmark::State& state)
{
    DecodeEachIteration(state, DecodeDds, Dxt5Texture());
}
BENCHMARK(BM_DecodeDxt5_2048)->Unit(benchmark::kMillisecond);

void BM_PreviewAndHighlightIni_1MiB(benchmark::State& state)
{
    const std::string& ini = MebibyteIni();
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(ini.data());
    for (auto _ : state) {
        const PreviewText preview = MakePreviewText(bytes, ini.size());
        const std::vector<TextSpan> spans = HighlightIni(preview.text.data(), preview.text.size());
        benchmark::DoNotOptimize(spans.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * ini.size()));
}
BENCHMARK(BM_PreviewAndHighlightIni_1MiB)->Unit(benchmark::kMillisecond);

// 4096 x 4096 grey, RLE, every packet a run of 128 pixels of one value.
const std::vector<uint8_t>& RleRunsTga()
{
    static const std::vector<uint8_t> file = [] {
        std::vector<uint8_t> tga = {0, 0, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x10, 0x00, 0x10,
                                    8, 0x20};
        for (size_t pixels = 0; pixels < size_t(4096) * 4096; pixels += 128) {
            tga.push_back(0xFF);
            tga.push_back(static_cast<uint8_t>(pixels >> 12));
        }
        return tga;
    }();
    return file;
}

void BM_DecodeTgaRleRuns_4096(benchmark::State& state)
{
    DecodeEachIteration(state, DecodeTga, RleRunsTga());
}
BENCHMARK(BM_DecodeTgaRleRuns_4096)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
