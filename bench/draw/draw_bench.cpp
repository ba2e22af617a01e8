// The library's drawing against the plainest copy of the same bytes.
//
// Sprites: a 96 x 96 opaque sprite drawn plain, mirrored, clipped (half of it off the
// window's left edge), translucent (through a ghost table) and scaled to twice its size.
// Each reports `x_memcpy`: the time of one draw over the time of memcpy-ing the bytes the
// draw writes, line by line into the same work screen (1.0 would be as fast as memcpy).
//
// Screen swap: the whole work screen copied to video memory at 320 x 200 and 640 x 480 on
// the headless machine, as a frame is shown; reports frames and bytes per second, and
// `x_memcpy` against one memcpy of the screen's bytes.
#include "library/dos/display.h"
#include "library/dos/screen.h"
#include "library/general/sprite.h"
#include "library/general/ssprite.h"
#include "platform/settings.h"
#include "platform/video.h"
#include "tests/library/general/sprite_fixture.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr s32 kScreenW = 640, kScreenH = 480;
constexpr s32 kSprite = 96;

// Nanoseconds of one call of `copy`, timed over enough calls to take about 20 ms.
template <class Copy> double nanoseconds_per_call(Copy copy) {
    using clock = std::chrono::steady_clock;
    for (long n = 64;; n *= 2) {
        const auto start = clock::now();
        for (long i = 0; i < n; ++i) {
            copy();
            benchmark::ClobberMemory();
        }
        const double ns = std::chrono::duration<double, std::nano>(clock::now() - start).count();
        if (ns > 20e6) return ns / static_cast<double>(n);
    }
}

// A work screen with the graphics window over all of it, and one set-up sheet of a single
// opaque sprite.
struct DrawScene {
    std::vector<u8> screen = std::vector<u8>(static_cast<size_t>(kScreenW) * kScreenH, 0);
    std::vector<u8> data;
    std::vector<ZkSprite> table;
    std::vector<u8> ghost = std::vector<u8>(256 * 256);

    DrawScene() {
        sprite_fixture::Picture picture;
        for (s32 y = 0; y < kSprite; ++y) {
            std::string row;
            for (s32 x = 0; x < kSprite; ++x) row.push_back(static_cast<char>('a' + (x + y) % 20));
            picture.push_back(row);
        }
        data = sprite_fixture::encode(picture);
        table.push_back({0, static_cast<u8>(kSprite), static_cast<u8>(kSprite)});
        ZtSpriteSetup(table.data(), table.data() + 1, data.data(), data.data() + data.size());
        for (size_t i = 0; i < ghost.size(); ++i) ghost[i] = static_cast<u8>((i >> 8) / 2 + (i & 0xFF) / 2);
        ztDisplay = {};
        ztDisplay.work_screen = ztDisplay.window_ptr = screen.data();
        ztDisplay.work_width = ztDisplay.screen_width = ztDisplay.window_width = kScreenW;
        ztDisplay.work_height = ztDisplay.screen_height = ztDisplay.window_height = kScreenH;
        ztDisplay.ghost_table_ptr = ghost.data();
    }
    ~DrawScene() {
        ZtSpriteReset(table.data(), table.data() + 1, data.data(), data.data() + data.size());
        ztDisplay = {};
    }

    // memcpy of `lines` lines of `width` bytes to (x, y) of the screen, from a picture of
    // that size elsewhere in memory.
    double memcpy_ns(s32 x, s32 y, s32 width, s32 lines) {
        std::vector<u8> source(static_cast<size_t>(width) * lines);
        for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<u8>('a' + i % 20);
        return nanoseconds_per_call([&] {
            for (s32 i = 0; i < lines; ++i)
                std::memcpy(&screen[static_cast<size_t>(y + i) * kScreenW + x],
                            &source[static_cast<size_t>(i) * width], static_cast<size_t>(width));
        });
    }
};

struct SpriteCase {
    u16 flags;
    s32 x, y;
    s32 size; // drawn size; kSprite unscaled
};

void BM_SpriteDraw(benchmark::State& state, SpriteCase c) {
    DrawScene scene;
    ztDisplay.draw_flags = c.flags;
    // The bytes the draw writes: what lies inside the window.
    const s32 visible_w = c.x < 0 ? c.size + c.x : c.size;
    const double copy_ns = scene.memcpy_ns(c.x < 0 ? 0 : c.x, c.y, visible_w, c.size);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        if (c.size == kSprite)
            ZtSpriteDraw(c.x, c.y, &scene.table[0]);
        else
            ZtSpriteDrawScaled(c.x, c.y, &scene.table[0], c.size, c.size);
        benchmark::ClobberMemory();
    }
    const double draw_ns =
        std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() /
        static_cast<double>(state.iterations());
    const auto bytes = static_cast<int64_t>(visible_w) * c.size;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes);
    state.counters["x_memcpy"] = draw_ns / copy_ns;
}

BENCHMARK_CAPTURE(BM_SpriteDraw, plain, SpriteCase{0, 100, 100, kSprite});
BENCHMARK_CAPTURE(BM_SpriteDraw, mirrored, SpriteCase{ZT_DRAW_MIRROR, 100, 100, kSprite});
BENCHMARK_CAPTURE(BM_SpriteDraw, clipped, SpriteCase{0, -kSprite / 2, 100, kSprite});
BENCHMARK_CAPTURE(BM_SpriteDraw, translucent, SpriteCase{ZT_DRAW_GHOST, 100, 100, kSprite});
BENCHMARK_CAPTURE(BM_SpriteDraw, scaled_2x, SpriteCase{0, 100, 100, 2 * kSprite});

void BM_ScreenSwap(benchmark::State& state, ZkScreenMode mode, s32 w, s32 h) {
    platform::set_backend(platform::Backend::headless);
    platform::video_configure(platform::VideoConfig{});
    std::vector<u8> work(static_cast<size_t>(w) * h);
    for (size_t i = 0; i < work.size(); ++i) work[i] = static_cast<u8>(i * 7 + i / w);
    ztDisplay = {};
    ztDisplay.work_screen = work.data();
    if (ZtScreenSetupAnyMode(mode, w, h, nullptr) != 1) {
        state.SkipWithError("the mode cannot be set");
        return;
    }
    std::vector<u8> copy(work.size());
    const double copy_ns = nanoseconds_per_call([&] { std::memcpy(copy.data(), work.data(), work.size()); });
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        ZtScreenSwap();
        benchmark::ClobberMemory();
    }
    const double swap_ns =
        std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() /
        static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(work.size()));
    state.counters["frames_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["x_memcpy"] = swap_ns / copy_ns;
    ZtScreenReset();
    ztDisplay = {};
}

BENCHMARK_CAPTURE(BM_ScreenSwap, 320x200, MODE_320_200_8, 320, 200)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ScreenSwap, 640x480, MODE_640_480_8, 640, 480)->Unit(benchmark::kMicrosecond);

} // namespace
