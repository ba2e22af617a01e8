// The light map update of one game turn around the camera: 350 static lights (drawn once,
// then only copied) and 39 dynamic ones near the camera, cached, moving (their caches
// rebuilt every turn) and uncached (reports only).
#include <benchmark/benchmark.h>

#include "game/core/structs.h"
#include "game/core/tools.h"
#include "game/fabric/light.h"
#include "game/fabric/light_map.h"

#include <cstring>

namespace {

constexpr s32 kCentre = 128, kHalf = 30;

u16 bench_light(s32 x, s32 y, u16 size, u8 intensity, u8 flicker, bool dynamic) {
    const MapPosition at{static_cast<u16>(x * 256 + 128), static_cast<u16>(y * 256 + 128), 384};
    const LightDesc d = light_desc_make(size, intensity, flicker, at, dynamic);
    return light_create(&d);
}

// Open floor with a wall on every third subtile of every ninth row and column (rooms and
// corridors), 350 torches on a grid over the camera area, 39 dynamic lights
// around the camera.
void bench_world(bool uncached) {
    std::memset(&game, 0, sizeof game);
    game.columns[1].bitfields = 1 << 4;
    game.columns[2].bitfields = 5 << 4;
    for (s32 y = 0; y < 256; ++y)
        for (s32 x = 0; x < 256; ++x)
            game.map_elements[y * 256 + x].data = ((x % 9 == 0 || y % 9 == 0) && (x + y) % 3 != 0) ? 2 : 1;
    lights_reset();
    lights_set_dynamic_enabled(1);
    int made = 0;
    for (s32 y = kCentre - 28; y <= kCentre + 29 && made < 350; y += 3)
        for (s32 x = kCentre - 28; x <= kCentre + 29 && made < 350; x += 3, ++made)
            bench_light(x, y, 1280, 48, 0, false);
    for (int i = 0; i < 39; ++i) {
        const u16 l = bench_light(kCentre - 25 + (i * 13) % 50, kCentre - 25 + (i * 29) % 50, 2560, 36, i % 3 ? 0 : 4,
                                  true);
        if (uncached) light_set_uncached(l);
    }
    report_error_reset();
}

void update() {
    light_map_update_area(kCentre - kHalf, kCentre - kHalf, kCentre + kHalf, kCentre + kHalf);
}

void LightMapTurnCached(benchmark::State& state) {
    bench_world(false);
    update(); // the static lights and the caches once
    for (auto _ : state) {
        update();
        benchmark::DoNotOptimize(game.light_map);
    }
}

void LightMapTurnMoving(benchmark::State& state) {
    bench_world(false);
    update();
    u16 step = 0;
    for (auto _ : state) {
        ++step;
        for (s32 l = game.dynamic_lights.first; l != 0; l = game.lights[l].next_in_list) {
            MapPosition p = game.lights[l].position;
            p.x = static_cast<u16>(p.x + ((step & 1) ? 40 : -40));
            light_set_position(static_cast<u16>(l), &p);
        }
        update();
        benchmark::DoNotOptimize(game.light_map);
    }
}

void LightMapTurnUncached(benchmark::State& state) {
    bench_world(true);
    update();
    for (auto _ : state) {
        update();
        benchmark::DoNotOptimize(game.light_map);
    }
}

// The first turn near the static lights: all of them drawn into the base map.
void LightMapStaticFirstDraw(benchmark::State& state) {
    bench_world(false);
    for (auto _ : state) {
        state.PauseTiming();
        lights_flag_static_in_area(0, 0, 255, 255);
        state.ResumeTiming();
        update();
        benchmark::DoNotOptimize(game.light_map_base);
    }
}

} // namespace

BENCHMARK(LightMapTurnCached)->Unit(benchmark::kMicrosecond);
BENCHMARK(LightMapTurnMoving)->Unit(benchmark::kMicrosecond);
BENCHMARK(LightMapTurnUncached)->Unit(benchmark::kMicrosecond);
BENCHMARK(LightMapStaticFirstDraw)->Unit(benchmark::kMicrosecond);
