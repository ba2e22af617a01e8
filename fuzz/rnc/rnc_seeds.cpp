// Writes the seed corpus of the unpacker's harness: files made by our packer.
#include "tools/rncpack/rnc_pack.h"

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

// Packs five buffers of differing texture and writes the results as seed0 to seed4 into the folder
// named by the sole argument. Both lambdas draw from one generator with a fixed start, so the
// order of their calls decides the bytes of the inputs.
int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const std::filesystem::path dir = argv[1];
    std::filesystem::create_directories(dir);
    std::mt19937 rng(7);
    auto text = [&](size_t n) {
        static const char* words[] = {"gold ", "imp ", "lava ", "rock\n", "heart ", "portal "};
        std::vector<uint8_t> out;
        while (out.size() < n) {
            // The size test in this loop cuts the last word short, so the result has exactly n
            // bytes: n = 3 with "gold " drawn gives "gol".
            for (const char* w = words[rng() % 6]; *w && out.size() < n; ++w)
                out.push_back(static_cast<uint8_t>(*w));
        }
        return out;
    };
    auto noise = [&](size_t n) {
        std::vector<uint8_t> out(n);
        for (auto& b : out) b = static_cast<uint8_t>(rng());
        return out;
    };
    std::vector<std::vector<uint8_t>> inputs = {text(200), text(3000), std::vector<uint8_t>(5000, 0),
                                                text(70000)};
    // 2000 bytes of recurring words, then 800 random ones that leave a packer little to shorten,
    // 2800 in one input.
    std::vector<uint8_t> mixed = text(2000);
    const std::vector<uint8_t> tail = noise(800);
    mixed.insert(mixed.end(), tail.begin(), tail.end());
    inputs.push_back(mixed);
    int n = 0;
    for (const auto& in : inputs) {
        std::vector<uint8_t> packed;
        if (!rncpack::pack(in.data(), in.size(), &packed)) return 1;
        std::ofstream f(dir / ("seed" + std::to_string(n++)), std::ios::binary);
        f.write(reinterpret_cast<const char*>(packed.data()), static_cast<std::streamsize>(packed.size()));
        if (!f) return 1;
    }
    return 0;
}
