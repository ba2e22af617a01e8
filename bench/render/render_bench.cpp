// The triangle drawers at 640 x 480: triangles and pixels per second in the main render
// modes, on a strip of small triangles like the faces of the map; and frame_compose of the
// dungeon view (three zooms) and the possession view (each detail level) at 320 x 200 and
// 640 x 480 along a fixed camera path on level 1, level 50 and a busy level (a full map of
// walls, gold, water, lava and claimed ground), with the time per frame by stage (vertex
// rows, the cells' faces into the list, drawing the list) and the render pool's use: its
// largest fill in bytes and the elements dropped when it ran out (reports only). The things
// of the levels are drawn with the data set's sprites; the busy level has some two hundred
// creatures of every kind around its heart.
//
// The frames read the built data set: run `ctest --preset default -R vorlak_data_set` once.
#include <benchmark/benchmark.h>

#include "game/core/create.h"
#include "game/core/map.h"
#include "game/core/setup.h"
#include "game/creatures/creature.h"
#include "game/render/poly.h"
#include "tests/game/render/level_view.h"
#include "tests/whole/data_set.h"
#include "tools/mkdata/levels_build.h"

#include <fstream>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kWidth = 640, kHeight = 480;

struct Scene {
    std::vector<u8> screen = std::vector<u8>(kWidth * kHeight, 0);
    std::vector<u8> texture = std::vector<u8>(65536);
    std::vector<PolyVertex> vertices;
    long pixels_per_pass = 0;

    // A grid of cells `cell` pixels wide, each split into two clockwise triangles with
    // texture coordinates and light at the corners.
    explicit Scene(int cell) {
        for (u32 i = 0; i < 65536; ++i) texture[i] = u8(((i >> 3) ^ (i >> 11)) | 1);
        for (u32 s = 0; s < 64; ++s)
            for (u32 k = 0; k < 256; ++k) fade_table[s * 256 + k] = u8(k ^ s);
        for (u32 a = 0; a < 65536; ++a) ghost_table[a] = u8(a >> 8);
        auto corner = [&](int x, int y) {
            return PolyVertex{x, y, (x * 4) << 16, (y * 4) << 16, (16 + (x + y) % 32) << 16};
        };
        for (int y = 0; y + cell <= kHeight; y += cell)
            for (int x = 0; x + cell <= kWidth; x += cell) {
                const PolyVertex a = corner(x, y), b = corner(x + cell, y), c = corner(x + cell, y + cell),
                                 d = corner(x, y + cell);
                vertices.insert(vertices.end(), {a, b, c, a, c, d});
            }
        pixels_per_pass = long(kWidth / cell) * cell * long(kHeight / cell) * cell;
        poly_set_screen(screen.data(), kWidth, kHeight, kWidth);
        poly_texture = texture.data();
        poly_colour = 40;
    }
};

template <bool Gradient> void draw(benchmark::State& state, PolyRenderMode mode) {
    Scene scene(int(state.range(0)));
    poly_render_mode = mode;
    const size_t count = scene.vertices.size() / 3;
    for (auto _ : state) {
        for (size_t i = 0; i < scene.vertices.size(); i += 3) {
            const PolyVertex* v = &scene.vertices[i];
            if (Gradient)
                poly_draw_triangle_gradient(v, v + 1, v + 2);
            else
                poly_draw_triangle(v, v + 1, v + 2);
        }
        benchmark::DoNotOptimize(scene.screen.data());
        benchmark::ClobberMemory();
    }
    state.counters["triangles/s"] =
        benchmark::Counter(double(count) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["pixels/s"] = benchmark::Counter(
        double(scene.pixels_per_pass) * double(state.iterations()), benchmark::Counter::kIsRate);
}

void flat(benchmark::State& s) {
    draw<false>(s, PRM_FLAT);
}
void texture(benchmark::State& s) {
    draw<false>(s, PRM_TEXTURE);
}
void texture_lit(benchmark::State& s) {
    draw<false>(s, PRM_TEXTURE_LIT);
}
void texture_lit_keyed(benchmark::State& s) {
    draw<false>(s, PRM_TEXTURE_LIT_KEYED);
}
void ghost_lit_texel(benchmark::State& s) {
    draw<false>(s, PRM_GHOST_SCREEN_LIT_TEXEL);
}
void shadow(benchmark::State& s) {
    draw<false>(s, PRM_LEVEL_LIGHTS_SCREEN);
}
void gradient_lit(benchmark::State& s) {
    poly_select_span_variant(0);
    draw<true>(s, PRM_TEXTURE_LIT);
}
void gradient_lit_words(benchmark::State& s) {
    poly_select_span_variant(1);
    draw<true>(s, PRM_TEXTURE_LIT);
    poly_select_span_variant(0);
}

} // namespace

// Cells of 8 and 32 pixels: map faces far away and near.
BENCHMARK(flat)->Arg(8)->Arg(32);
BENCHMARK(texture)->Arg(8)->Arg(32);
BENCHMARK(texture_lit)->Arg(8)->Arg(32);
BENCHMARK(texture_lit_keyed)->Arg(8)->Arg(32);
BENCHMARK(ghost_lit_texel)->Arg(8)->Arg(32);
BENCHMARK(shadow)->Arg(8)->Arg(32);
BENCHMARK(gradient_lit)->Arg(8)->Arg(32);
BENCHMARK(gradient_lit_words)->Arg(8)->Arg(32);

// ---- Frames of the 3D views -------------------------------------------------------------

namespace {

namespace fs = std::filesystem;

constexpr s32 kBusyLevel = 99;

// The busy level: every slab of the map drawn, walls in diagonal rows, gold, pools of water
// and lava, claimed ground and paths, and a heart in the middle.
std::string busy_level_text() {
    std::string text = "level 99\ntexture 0\nmap\n";
    for (int sy = 0; sy < 85; ++sy) {
        for (int sx = 0; sx < 85; ++sx) {
            char c = ',';
            const int zone = (sx / 6 + sy / 6) % 5;
            if (sx == 0 || sy == 0 || sx == 84 || sy == 84)
                c = '#';
            else if (sx >= 41 && sx <= 43 && sy >= 41 && sy <= 43)
                c = '0';
            else if ((sx + sy) % 7 == 0)
                c = 'A';
            else if (sx % 5 == 0 && sy % 4 == 0)
                c = '$';
            else if (zone == 1)
                c = '~';
            else if (zone == 2)
                c = '=';
            else if (zone == 3)
                c = 'a';
            else if (zone == 4)
                c = '.';
            text += c;
        }
        text += '\n';
    }
    return text + "end\n";
}

// A private copy of the data set with the busy level's files beside the built-in ones.
const fs::path& bench_root() {
    static const fs::path root = [] {
        const fs::path r = fs::temp_directory_path() / ("vorlak-render-bench-" + std::to_string(::getpid()));
        if (!whole_test::copy_data_set(r).empty()) return fs::path();
        const levels_build::Level level = levels_build::parse_level(busy_level_text());
        if (!level.error.empty()) return fs::path();
        for (const auto& [ext, bytes] : levels_build::level_files(level)) {
            std::ofstream out(r / "C" / "VORLAK" / "LEVELS" / levels_build::level_file_name(kBusyLevel, ext),
                              std::ios::binary);
            out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        }
        std::atexit([] { fs::remove_all(fs::temp_directory_path() / ("vorlak-render-bench-" + std::to_string(::getpid()))); });
        return r;
    }();
    return root;
}

enum class BenchView { dungeon, possession };

void frame_path(benchmark::State& state, s32 level, BenchView view, s32 setting, s32 width, s32 height) {
    const fs::path& root = bench_root();
    if (root.empty()) {
        state.SkipWithError("no data set: run ctest --preset default -R vorlak_data_set first");
        return;
    }
    level_view::LevelView lv;
    const std::string error = lv.open(root, level, width, height);
    if (!error.empty()) {
        lv.close();
        state.SkipWithError(error.c_str());
        return;
    }
    if (const std::string sprites = lv.sprites_load(); !sprites.empty()) {
        lv.close();
        state.SkipWithError(sprites.c_str());
        return;
    }
    const s32 hx = lv.heart.x, hy = lv.heart.y;
    // The busy level is busy with creatures too: one every three subtiles around the heart,
    // of every kind in turn, walking every way.
    s32 creatures = 0;
    if (level == kBusyLevel)
        for (s32 dy = -21; dy <= 21; dy += 3)
            for (s32 dx = -21; dx <= 21; dx += 3) {
                MapPosition pos{u16(hx + dx * 256), u16(hy + dy * 256), 0};
                pos.z = u16(get_floor_height_at(&pos));
                const s32 kind = 1 + creatures % 31;
                Thing* t = thing_new_creature(&pos, kind, 0);
                if (thing_is_invalid(t)) continue;
                t->facing = u16((creatures * 300) & 2047);
                thing_set_animation(t, creature_graphics[kind][1], 256, 300, 0, creatures % 6, 2);
                ++creatures;
            }
    engine_stage_timing = true;
    u64 frames = 0, vertex_ns = 0, cell_ns = 0, draw_ns = 0, triangles = 0;
    u32 pool_high = 0, dropped_high = 0;
    for (auto _ : state) {
        // Once round the heart in 64 frames, turning as it goes.
        const s32 step = s32(frames % 64);
        const s32 angle = step * 32;
        const s32 x = hx + s32((s64(angle_sine(u32(angle))) * 6 * 256) >> 16);
        const s32 y = hy - s32((s64(angle_cosine(u32(angle))) * 6 * 256) >> 16);
        level_view::Shot shot{"bench", 2, x, y, 0, angle, -266, setting, 0, 0, true};
        if (view == BenchView::possession) shot = {"bench", 1, x, y, 300, (angle + 1024) & 2047, 0, 0, u8(setting), 0, true};
        lv.compose(shot);
        benchmark::DoNotOptimize(lv.screen.data());
        ++frames;
        vertex_ns += engine_frame_counts.vertex_ns;
        cell_ns += engine_frame_counts.cell_ns;
        draw_ns += engine_frame_counts.draw_ns;
        triangles += engine_frame_counts.triangles_drawn;
        pool_high = std::max(pool_high, engine_frame_counts.pool_bytes);
        dropped_high = std::max(dropped_high, engine_frame_counts.dropped);
    }
    engine_stage_timing = false;
    lv.close();
    const double n = double(std::max<u64>(frames, 1));
    state.counters["frames/s"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
    state.counters["rows_ms"] = double(vertex_ns) / n / 1e6;
    state.counters["list_ms"] = double(cell_ns) / n / 1e6;
    state.counters["draw_ms"] = double(draw_ns) / n / 1e6;
    state.counters["triangles"] = double(triangles) / n;
    state.counters["pool_bytes"] = pool_high;
    state.counters["dropped"] = dropped_high;
    state.counters["creatures"] = creatures;
}

void register_frames() {
    struct Level {
        const char* name;
        s32 number;
    };
    const Level levels[] = {{"level01", 1}, {"level50", 50}, {"busy", kBusyLevel}};
    const s32 sizes[][2] = {{320, 200}, {640, 480}};
    for (const Level& l : levels)
        for (const auto& size : sizes) {
            const std::string at = std::string(l.name) + "/" + std::to_string(size[0]) + "x" + std::to_string(size[1]);
            for (s32 zoom : {4100, 8000, 12000})
                benchmark::RegisterBenchmark(("dungeon_view/" + at + "/zoom" + std::to_string(zoom)).c_str(),
                                             frame_path, l.number, BenchView::dungeon, zoom, size[0], size[1])
                    ->Unit(benchmark::kMillisecond);
            for (s32 detail = 0; detail <= 3; ++detail)
                benchmark::RegisterBenchmark(("possession_view/" + at + "/detail" + std::to_string(detail)).c_str(),
                                             frame_path, l.number, BenchView::possession, detail, size[0], size[1])
                    ->Unit(benchmark::kMillisecond);
        }
}

const bool frames_registered = (register_frames(), true);

} // namespace
