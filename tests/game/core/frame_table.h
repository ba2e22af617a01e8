// A frame table (data\creature.tab) in the game's graphic layout, for tests that time
// animations by their frame counts: graphic g takes the records from graphic_first_frame[g]
// to the next graphic's first, five views when they divide by five, else one view, as the
// data builder lays its sprites out. Installed for the lifetime of the object, through the
// same decoding as the loaded file.
#pragma once

#include "game/core/heap.h"
#include "game/render/camera.h"
#include "game/render/engine.h"

#include <vector>

namespace frame_table {

inline std::vector<CreatureFrame> game_layout() {
    std::vector<CreatureFrame> records(graphic_first_frame[GRAPHICS_COUNT] + 1u, CreatureFrame{});
    for (int g = 0; g < GRAPHICS_COUNT; ++g) {
        const u32 span = graphic_first_frame[g + 1] - graphic_first_frame[g];
        CreatureFrame& first = records[graphic_first_frame[g]];
        const bool five = span % 5 == 0;
        first.view_layout = five ? 2 : 0;
        first.frames_per_view = static_cast<u8>(five ? span / 5 : span);
    }
    return records;
}

struct Installed {
    std::vector<CreatureFrame> records = game_layout();
    bool taken = false;
    Installed() {
        taken =
            graphics_heap_set_frame_table(reinterpret_cast<const u8*>(records.data()),
                                          static_cast<u32>(records.size() * sizeof(CreatureFrame))) == 1 &&
            graphic_frame_counts_set(creature_frame_table, creature_frame_count) == 1;
    }
    ~Installed() {
        graphic_frame_counts_set(nullptr, 0);
        graphics_heap_set_frame_table(nullptr, 0);
    }
    Installed(const Installed&) = delete;
    Installed& operator=(const Installed&) = delete;
};

} // namespace frame_table
