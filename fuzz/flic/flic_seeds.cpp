// Writes the seed corpus of the FLIC and BMP readers' harness: animations and pictures
// made by the data builder's writers.
#include "tools/mkdata/setup_writers.h"

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

// Writes four small animations, then four pictures, into the directory given as the only argument,
// as seed0 to seed7 in the order saved. The generator's seed is fixed, so its draws repeat on each
// run. The first failed write ends the run with 1.
int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const std::filesystem::path dir = argv[1];
    std::filesystem::create_directories(dir);
    std::mt19937 rng(48);
    int n = 0;
    auto save = [&](const std::vector<uint8_t>& bytes) {
        std::ofstream f(dir / ("seed" + std::to_string(n++)), std::ios::binary);
        f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return static_cast<bool>(f);
    };
    mkdata::RgbPalette palette{};
    for (auto& c : palette) c = static_cast<uint8_t>(rng());
    const struct { int width, height, frames; } shapes[] = {{16, 8, 6}, {33, 7, 4}, {1, 1, 2}, {300, 4, 3}};
    for (const auto& s : shapes) {
        mkdata::FlicWriter w(s.width, s.height, 70);
        std::vector<uint8_t> frame(static_cast<size_t>(s.width) * s.height);
        // The frame buffer carries over: frame 0 fills it, later frames redraw about one pixel in
        // five, and a redrawn pixel of a flat stretch gets 3 again.
        for (int f = 0; f < s.frames; ++f) {
            // Flat areas, noise and small changes, so that runs, copies and skips occur.
            for (size_t i = 0; i < frame.size(); ++i)
                if (f == 0 || rng() % 5 == 0) frame[i] = static_cast<uint8_t>(i % 9 < 4 ? 3 : rng());
            w.add_frame(frame.data(), f % 2 == 0 ? &palette : nullptr, f == 0 || f == 2);
        }
        if (!save(w.bytes())) return 1;
    }
    // BMP rows are padded to four bytes: width 5 needs padding at both depths (5 to 8, 15 to 16),
    // width 8 at neither.
    for (int width : {5, 8}) {
        std::vector<uint8_t> pixels(static_cast<size_t>(width) * 3);
        for (auto& p : pixels) p = static_cast<uint8_t>(rng());
        std::vector<uint8_t> rgb(pixels.size() * 3);
        for (auto& p : rgb) p = static_cast<uint8_t>(rng());
        if (!save(mkdata::bmp8_image(width, 3, pixels.data(), palette)) ||
            !save(mkdata::bmp24_image(width, 3, rgb.data())))
            return 1;
    }
    return 0;
}
