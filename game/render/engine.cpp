// Least form until the engine module lands: no sprite set is active, so graphics keep
// their numbers and have one frame; animations are stored as the view expects; the
// quarter-turn view draws nothing.
#include "game/render/engine.h"

#include "game/core/settings.h"
#include "game/core/setup.h"
#include "game/core/structs.h"
#include "game/core/tools.h"
#include "library/dos/display.h"
#include "library/dos/files.h"
#include "library/general/palette.h"
#include "library/general/text.h"

#include <algorithm>
#include <cstdio>

u8 engine_view_mode = 0;
PointerPick pointer_pick = {-1, -1, {0, 0}, {0, 0}, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr};

void alternative_view_draw(const Camera* /*camera*/) {}

s32 graphic_frame_count(s32 /*graphic*/) {
    return 1;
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
