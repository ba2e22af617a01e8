// Writes the seed corpus of the movie reader's harness: movies made by the writer.
#include "tools/mkdata/movie_writer.h"

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

// Encodes four small movies, each through its own writer, and saves them as seed0 to seed3 in the
// folder named by the sole argument. The random generator starts from a fixed value, so a rerun
// draws the same pixels and palettes.
int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const std::filesystem::path dir = argv[1];
    std::filesystem::create_directories(dir);
    std::mt19937 rng(11);
    struct Shape {
        int width, height, frames;
        bool sound;
    };
    const Shape shapes[] = {{8, 4, 3, true}, {33, 7, 5, false}, {1, 1, 2, false}, {64, 48, 4, true}};
    int n = 0;
    for (const Shape& s : shapes) {
        mkdata::MovieWriter w(s.width, s.height, 66666);
        // Carried over from frame to frame: after frame 0 about a quarter of the pixels are
        // rewritten, and those with i % 11 below 5 just get their 7 again, so these runs stay
        // flat.
        std::vector<uint8_t> frame(size_t(s.width) * size_t(s.height));
        for (int f = 0; f < s.frames; ++f) {
            // Noise, flat areas and small changes, so that every operation occurs.
            for (size_t i = 0; i < frame.size(); ++i)
                if (f == 0 || rng() % 4 == 0) frame[i] = static_cast<uint8_t>(i % 11 < 5 ? 7 : rng());
            mkdata::MoviePalette p{};
            for (auto& c : p) c = static_cast<uint8_t>(rng());
            // Even frames bring a palette: a movie of 5 frames gets one at 0, 2 and 4.
            w.add_frame(frame.data(), f % 2 == 0 ? &p : nullptr);
        }
        if (s.sound) w.set_sound(std::vector<uint8_t>(400, 128), 11025, 2, 16);
        const std::vector<uint8_t> bytes = w.bytes();
        std::ofstream f(dir / ("seed" + std::to_string(n++)), std::ios::binary);
        f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!f) return 1;
    }
    return 0;
}
