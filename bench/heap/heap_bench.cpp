// The graphics heap under load: animations asked for at random, hot ones more often,
// on a heap far smaller than the sprite file, so that frames are loaded and thrown out
// all the time. Reports frames loaded and evicted per second.
#include "game/core/heap.h"
#include "game/core/heapmgr.h"
#include "game/core/settings.h"
#include "game/core/setup.h"
#include "library/dos/memory.h"
#include "platform/files.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr u32 kGraphics = 300; // five views x 6 frames each: 9000 frames
constexpr u32 kFramesPerGraphic = 30;
constexpr u8 kWidth = 30, kHeight = 38; // 1216 bytes a frame, 11 MB in all

// The sprite file and its table, written once into a drive of their own.
struct Data {
    fs::path root;
    std::vector<CreatureFrame> table;

    Data() {
        char name[] = "/tmp/vorlak-heapbench-XXXXXX";
        if (!mkdtemp(name)) std::abort();
        root = name;
        fs::create_directories(root / "C" / "VORLAK" / "DATA");
        std::vector<u8> kvp;
        for (u32 g = 0; g < kGraphics; ++g)
            for (u32 f = 0; f < kFramesPerGraphic; ++f) {
                CreatureFrame r{};
                r.offset = static_cast<u32>(kvp.size());
                r.cropped_width = r.full_width = kWidth;
                r.cropped_height = r.full_height = kHeight;
                if (f == 0) {
                    r.view_layout = 2;
                    r.frames_per_view = kFramesPerGraphic / 5;
                }
                table.push_back(r);
                for (int y = 0; y < kHeight; ++y) {
                    kvp.push_back(kWidth);
                    for (int x = 0; x < kWidth; ++x) kvp.push_back(static_cast<u8>(g + f + x + y));
                    kvp.push_back(0);
                }
            }
        CreatureFrame end{};
        end.offset = static_cast<u32>(kvp.size());
        table.push_back(end);
        std::ofstream(root / "C" / "VORLAK" / "DATA" / "creature.kvp", std::ios::binary)
            .write(reinterpret_cast<const char*>(kvp.data()), static_cast<std::streamsize>(kvp.size()));
        setenv("VORLAK_ROOT", root.c_str(), 1);
        platform::files_reset();
        std::snprintf(install_path, sizeof install_path, "C:\\VORLAK");
        graphics_heap_set_frame_table(reinterpret_cast<const u8*>(table.data()),
                                      static_cast<u32>(table.size() * sizeof(CreatureFrame)));
    }
    ~Data() {
        graphics_heap_set_frame_table(nullptr, 0);
        fs::remove_all(root);
    }
};

Data& data() {
    static Data d;
    return d;
}

// Three requests in four go to the 24 hot graphics, the rest to any.
u32 pick(u32& seed) {
    seed = seed * 1103515245u + 12345u;
    const u32 r = seed >> 8;
    return (r & 3) ? (r >> 2) % 24 : (r >> 2) % kGraphics;
}

void BM_GraphicsHeapAnimations(benchmark::State& state) {
    data();
    graphics_heap_size = static_cast<u32>(state.range(0)) * 1024;
    graphics_heap = static_cast<u8*>(ZtMemoryAlloc(graphics_heap_size));
    if (!graphics_heap || !graphics_heap_setup()) {
        state.SkipWithError("no heap");
        return;
    }
    u32 seed = 1, requests = 0, failed = 0;
    for (auto _ : state) {
        failed += graphics_heap_load_anim(pick(seed) * kFramesPerGraphic) ? 0 : 1;
        ++requests;
    }
    state.counters["frames_loaded"] =
        benchmark::Counter(graphics_heap_counters.frames_loaded, benchmark::Counter::kIsRate);
    state.counters["frames_evicted"] =
        benchmark::Counter(graphics_heap_counters.frames_evicted, benchmark::Counter::kIsRate);
    state.counters["compactions"] = graphics_heap_counters.compactions;
    state.counters["failed"] = failed;
    state.counters["heap_frames"] = static_cast<double>(graphics_heap_size) / (kHeight * (kWidth + 2));
    graphics_heap_close();
}
BENCHMARK(BM_GraphicsHeapAnimations)->Arg(512)->Arg(768)->Arg(2048);

// The manager alone: blocks of mixed sizes, the oldest thrown out whenever one does not fit.
void BM_HeapManagerChurn(benchmark::State& state) {
    std::vector<u8> memory(1u << 20);
    Heap* heap = heapmgr_init(memory.data(), static_cast<u32>(memory.size()), 2048);
    u32 seed = 7, evicted = 0, placed = 0;
    for (auto _ : state) {
        seed = seed * 1103515245u + 12345u;
        const u32 size = 256 + (seed >> 8) % 3000;
        HeapBlock* b = heapmgr_alloc(heap, size);
        while (!b) {
            if (heapmgr_free_oldest(heap) < 0) heapmgr_compact(heap);
            ++evicted;
            b = heapmgr_alloc(heap, size);
        }
        ++placed;
    }
    state.counters["blocks_placed"] = benchmark::Counter(placed, benchmark::Counter::kIsRate);
    state.counters["blocks_evicted"] = benchmark::Counter(evicted, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_HeapManagerChurn);

} // namespace
