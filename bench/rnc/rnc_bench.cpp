// Unpacking speed of files made by our packer, in place as the loader does it and out
// of place, in MB/s of unpacked data.
#include "library/general/rnc.h"
#include "tools/rncpack/rnc_pack.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

// Fills exactly n bytes, words when kind is 0 and picture-like data otherwise. The generator's
// seed is fixed, so each run packs the same bytes and the timings and ratios can be compared.
std::vector<uint8_t> sample(int kind, size_t n) {
    std::mt19937 rng(3);
    std::vector<uint8_t> out;
    static const char* words[] = {"the ", "imps ", "dig ", "gold ", "from ", "rock ", "near ", "lava\n"};
    while (out.size() < n) {
        if (kind == 0) {
            for (const char* w = words[rng() % 8]; *w && out.size() < n; ++w)
                out.push_back(static_cast<uint8_t>(*w));
        } else {
            // A picture-like mix: runs of one colour, short patterns and some noise.
            const int what = static_cast<int>(rng() % 3);
            // Runs are 4 to 63 bytes long. The pattern kind repeats four values in turn, so colour
            // 10 gives 10, 11, 12, 13, 10 and so on.
            const size_t len = 4 + rng() % 60;
            const uint8_t colour = static_cast<uint8_t>(rng());
            for (size_t i = 0; i < len && out.size() < n; ++i)
                out.push_back(what == 0   ? colour
                              : what == 1 ? static_cast<uint8_t>(colour + (i & 3))
                                          : static_cast<uint8_t>(rng()));
        }
    }
    return out;
}

// Packs once before the timed loop, so packing does not count in the speed.
void unpack(benchmark::State& state, bool in_place) {
    const std::vector<uint8_t> data = sample(static_cast<int>(state.range(0)), 1 << 20);
    std::vector<uint8_t> packed;
    if (!rncpack::pack(data.data(), data.size(), &packed)) {
        state.SkipWithError("packing failed");
        return;
    }
    RncHeader h;
    RncReadHeader(packed.data(), static_cast<u32>(packed.size()), &h);
    // In place the packed bytes and the output share this buffer, and the leeway from the header
    // is the extra room that needs.
    std::vector<uint8_t> buffer(data.size() + h.leeway);
    for (auto _ : state) {
        // Unpacking overwrites the packed bytes, so they are put back before each pass; the
        // in-place time therefore includes this copy.
        if (in_place) std::copy(packed.begin(), packed.end(), buffer.begin());
        const s32 n = in_place ? UnpackM1(buffer.data(), static_cast<u32>(packed.size()), buffer.data(),
                                          static_cast<u32>(buffer.size()))
                               : UnpackM1(packed.data(), static_cast<u32>(packed.size()), buffer.data(),
                                          static_cast<u32>(buffer.size()));
        if (n != static_cast<s32>(data.size())) state.SkipWithError("unpacking failed");
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(data.size()));
    // The rate multiplies by the iterations and divides by the time, so this shows millions of
    // bytes per second, not a size.
    state.counters["unpacked_MB"] = benchmark::Counter(static_cast<double>(data.size()) / 1e6,
                                                       benchmark::Counter::kIsIterationInvariantRate);
    // Packed size over unpacked size: 0.5 means half, and smaller is better.
    state.counters["ratio"] = static_cast<double>(packed.size()) / static_cast<double>(data.size());
}

void BM_UnpackInPlace(benchmark::State& state) {
    unpack(state, true);
}
void BM_UnpackOutOfPlace(benchmark::State& state) {
    unpack(state, false);
}

} // namespace

// Argument: 0 text, 1 picture-like data; 1 MB each.
BENCHMARK(BM_UnpackInPlace)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnpackOutOfPlace)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
