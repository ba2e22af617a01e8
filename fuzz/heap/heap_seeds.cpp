// Writes the seed corpus of the graphics heap harness: frame tables and sprite files of a
// few graphics (one view and five views) in the harness's layout.
#include "game/core/heap.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Builds frame tables with matching sprite data from short descriptions of graphics and writes
// three inputs to the directory given. Table and sprite bytes grow together, each record taking
// its offset before its frame's lines are added.
struct Graphic {
    u8 frames_per_view;
    bool five_views;
    u8 width, height;
};

std::vector<u8> input(const std::vector<Graphic>& graphics, u8 heap_step) {
    std::vector<CreatureFrame> table;
    std::vector<u8> kvp;
    for (const auto& g : graphics) {
        // Two frames per view in five views give ten records.
        const u32 frames = g.frames_per_view * (g.five_views ? 5u : 1u);
        for (u32 i = 0; i < frames; ++i) {
            CreatureFrame r{};
            r.offset = static_cast<u32>(kvp.size());
            r.cropped_width = r.full_width = g.width;
            r.cropped_height = r.full_height = g.height;
            // Only a graphic's first record carries the layout and the frame count; the others
            // keep zeros there.
            if (i == 0) {
                r.view_layout = g.five_views ? 2 : 0;
                r.frames_per_view = g.frames_per_view;
            }
            for (int y = 0; y < g.height; ++y) {
                // A gap, then the rest of the line in one colour.
                const int gap = (y + static_cast<int>(i)) % (g.width > 1 ? g.width - 1 : 1);
                // A line is a negated skip count, a pixel count, the pixels and a closing 0. Width
                // 12 at y 3 of frame 0 gives 0xFD, 9, nine bytes of 19, then 0. A zero gap is left
                // out, since its byte would equal the closing 0.
                if (gap) kvp.push_back(static_cast<u8>(-gap));
                kvp.push_back(static_cast<u8>(g.width - gap));
                for (int x = gap; x < g.width; ++x) kvp.push_back(static_cast<u8>(16 + i + y));
                kvp.push_back(0);
            }
            table.push_back(r);
        }
    }
    // The closing record's offset is the sprite data's length, so each frame ends where the next
    // record's offset begins.
    CreatureFrame end{};
    end.offset = static_cast<u32>(kvp.size());
    table.push_back(end);
    // The header holds the table's length in two bytes, so the table must stay below 65536 bytes.
    const u32 t = static_cast<u32>(table.size() * sizeof(CreatureFrame));
    std::vector<u8> out = {static_cast<u8>(t), static_cast<u8>(t >> 8), heap_step};
    const u8* bytes = reinterpret_cast<const u8*>(table.data());
    out.insert(out.end(), bytes, bytes + t);
    out.insert(out.end(), kvp.begin(), kvp.end());
    return out;
}

bool write(const std::filesystem::path& path, const std::vector<u8>& bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(f);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const std::filesystem::path dir = argv[1];
    std::filesystem::create_directories(dir);
    bool ok = write(dir / "two_graphics", input({{2, true, 12, 10}, {3, false, 20, 16}}, 40));
    // Step 2 makes a heap of 2560 bytes, less than the first graphic's twenty frames need.
    ok &= write(dir / "small_heap", input({{4, true, 24, 24}, {1, false, 8, 8}, {2, true, 16, 30}}, 2));
    ok &= write(dir / "single", input({{1, false, 40, 40}}, 255));
    return ok ? 0 : 1;
}
