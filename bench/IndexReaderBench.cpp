// The index reader over a 100,000-entry index, beside the least any reader must do: one pass
// that only finds where each record's name ends.
#include "BenchArchiveSet.h"

#include "archive/IndexReader.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace {

const std::vector<unsigned char>& HundredThousandIndex()
{
    static const std::vector<unsigned char> image = bench::IndexImage(bench::SmallSet(100000));
    return image;
}

void ReportRate(benchmark::State& state, size_t entries, size_t bytes)
{
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * entries));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

void BM_ReadArchiveIndex(benchmark::State& state)
{
    const std::vector<unsigned char>& image = HundredThousandIndex();
    for (auto _ : state) {
        ArchiveIndex index;
        const IndexOutcome outcome = ReadArchiveIndex(image.data(), image.size(), index, nullptr);
        benchmark::DoNotOptimize(outcome);
        benchmark::DoNotOptimize(index.entries.Data());
    }
    ReportRate(state, 100000, image.size());
}
BENCHMARK(BM_ReadArchiveIndex)->Unit(benchmark::kMicrosecond);

// Skips the header, then for each record its eight number bytes and its name up to the 0.
void BM_BareNameScan(benchmark::State& state)
{
    const std::vector<unsigned char>& image = HundredThousandIndex();
    const unsigned char* const end = image.data() + image.size();
    for (auto _ : state) {
        const unsigned char* p = image.data() + 16;
        size_t records = 0;
        while (p < end) {
            p += 8;
            const void* zero = std::memchr(p, 0, static_cast<size_t>(end - p));
            p = static_cast<const unsigned char*>(zero) + 1;
            ++records;
        }
        benchmark::DoNotOptimize(records);
    }
    ReportRate(state, 100000, image.size());
}
BENCHMARK(BM_BareNameScan)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
