// The triangle drawers at 640 x 480: triangles and pixels per second in the main render
// modes, on a strip of small triangles like the faces of the map (reports only).
#include <benchmark/benchmark.h>

#include "game/core/setup.h"
#include "game/render/poly.h"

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
