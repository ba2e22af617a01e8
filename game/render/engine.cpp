// Least form until the engine module lands: no sprite set is active, so graphics keep
// their numbers; frame counts come from the frame table; animations are stored as the
// view expects; the quarter-turn view draws nothing.
#include "game/render/engine.h"

#include "game/core/heap.h"
#include "game/core/settings.h"
#include "game/core/setup.h"
#include "game/core/structs.h"
#include "game/core/tools.h"
#include "game/render/camera.h"
#include "library/dos/display.h"
#include "library/dos/files.h"
#include "library/general/palette.h"
#include "library/general/text.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <iterator>

u8 engine_view_mode = 0;
PointerPick pointer_pick = {-1, -1, {0, 0}, {0, 0}, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr};

void alternative_view_draw(const Camera* /*camera*/) {}

namespace {

// The frame records each graphic takes, in graphic order. Creature kind k (1..31) has
// eight graphics at 8 (k - 1) for k <= 14 and at 120 + 8 (k - 15) from 15 on: stand and
// walk (five views of 6), hurt and held (5 x 1), attack and cast (5 x 5), drag and rest
// (5 x 1). The flames 112 and 113 and graphic 981 have one view of 8, the chicken 819 and
// 820 five views of 4; every other graphic one view of 7 below 933 and of 6 from there.
constexpr std::array<u16, GRAPHIC_FIRST_FRAMES> first_frames() {
    std::array<u16, GRAPHIC_FIRST_FRAMES> first{};
    std::array<u16, GRAPHICS_COUNT> records{};
    for (int g = 0; g < GRAPHICS_COUNT; ++g) records[g] = g < 933 ? 7 : 6;
    constexpr u16 kind_frames[8] = {30, 30, 5, 5, 25, 25, 5, 5};
    for (int k = 1; k <= 31; ++k)
        for (int a = 0; a < 8; ++a)
            records[(k <= 14 ? 8 * (k - 1) : 120 + 8 * (k - 15)) + a] = kind_frames[a];
    records[112] = records[113] = records[981] = 8;
    records[819] = records[820] = 20;
    for (int g = 0; g < GRAPHICS_COUNT; ++g) first[g + 1] = u16(first[g] + records[g]);
    return first;
}

static_assert(GRAPHIC_FIRST_FRAMES == GRAPHICS_COUNT + 1);
constexpr std::array<u16, GRAPHIC_FIRST_FRAMES> kFirstFrames = first_frames();
static_assert(kFirstFrames[1] == 30 && kFirstFrames[2] == 60 && kFirstFrames[3] == 65 &&
              kFirstFrames[4] == 70 && kFirstFrames[5] == 95 && kFirstFrames[6] == 120 &&
              kFirstFrames[7] == 125);
static_assert(kFirstFrames[GRAPHICS_COUNT - 1] == 9141 && kFirstFrames[GRAPHICS_COUNT] == kSpriteFrameCount);

// Frames per view by graphic, from the frame table; all 0 without one.
u8 graphic_frames[GRAPHICS_COUNT] = {};

} // namespace

const std::array<u16, GRAPHIC_FIRST_FRAMES> graphic_first_frame = kFirstFrames;

int graphic_frame_counts_set(const CreatureFrame* table, u32 records) {
    std::fill(std::begin(graphic_frames), std::end(graphic_frames), u8{0});
    if (!table) return 1;
    u8 counts[GRAPHICS_COUNT] = {};
    for (int g = 0; g < GRAPHICS_COUNT; ++g) {
        const u32 first = graphic_first_frame[g];
        // The first record and the one after it that ends its pixels.
        if (first + 1 >= records) break;
        const CreatureFrame& r = table[first];
        const u32 frames = u32{r.frames_per_view} * (r.view_layout ? 5u : 1u);
        const u32 end = std::min<u32>(graphic_first_frame[g + 1], records - 1);
        if (first + frames > end) {
            report_error("engine", __LINE__,
                         "Bad frame table: graphic %d has %u frames from frame %u, room for %u", g, frames,
                         first, end - first);
            return 0;
        }
        counts[g] = r.frames_per_view;
    }
    std::copy(std::begin(counts), std::end(counts), std::begin(graphic_frames));
    return 1;
}

s32 graphic_frame_count(s32 graphic) {
    if (graphic < 0 || graphic >= GRAPHICS_COUNT) return 0;
    return graphic_frames[graphic];
}
s32 palette_file_load(s32 palette_number, u8 apply) {
    palette_number = std::clamp(palette_number, 0, 4);
    char name[220];
    std::snprintf(name, sizeof name, "%s\\DATA\\pal%05d.dat", install_path, static_cast<int>(palette_number));
    if (!game_palette || ZtFileLoadAtBounded(name, game_palette, 768) != 768) {
        report_error("engine", __LINE__, "Cannot load palette file %s", name);
        return 0;
    }
    if (apply) ZtPaletteSet(game_palette);
    return 1;
}
void thing_set_animation(Thing* thing, s32 graphic, s32 speed, s32 size, s32 play_once, s32 start_frame,
                         u8 drawing_mode) {
    s32 count = graphic_frame_count(graphic);
    if (count < 1) count = 1;
    if (count > 255) count = 255;
    thing->animation = u16(graphic);
    thing->frame_count = u8(count);
    if (speed != -1) thing->animation_speed = u16(speed);
    if (size != -1) thing->sprite_size = u16(size);
    if (play_once != -1) {
        if (play_once) {
            thing->draw_flags |= 0x40;
        } else {
            thing->draw_flags &= ~0x40;
        }
    }
    thing->draw_mode_flags = u8((thing->draw_mode_flags & 0x03) | (drawing_mode << 2));
    s32 frame;
    if (start_frame == -2) {
        frame = count - 1;
    } else if (start_frame == -1) {
        frame = s32(game_random(u32(count)));
    } else {
        frame = start_frame;
    }
    thing->current_frame = u8(frame);
    thing->animation_position = u32(frame) * 256;
}
