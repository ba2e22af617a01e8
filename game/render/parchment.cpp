// The parchment map: its picture, the slab squares, the things and room icons over them and
// the magnifier under the pointer.
#include "game/render/parchment.h"

#include "game/core/inits.h"
#include "game/core/map.h"
#include "game/core/player.h"
#include "game/core/setup.h"
#include "game/core/structs.h"
#include "game/core/scrsupp.h"
#include "game/core/thing.h"
#include "game/creatures/creature.h"
#include "game/fabric/door.h"
#include "game/fabric/magic.h"
#include "game/fabric/object.h"
#include "game/fabric/room.h"
#include "game/fabric/visibility.h"
#include "game/interface/gui.h"
#include "game/interface/gui_draw.h"
#include "game/interface/panel.h"
#include "game/interface/tooltips.h"
#include "game/render/draw.h"
#include "game/render/engine3d.h"
#include "game/render/mapfade.h"
#include "game/render/marks.h"
#include "library/dos/display.h"
#include "library/dos/files.h"
#include "library/dos/screen.h"
#include "library/general/draw.h"
#include "library/general/sprite.h"
#include "library/general/text.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

// Indexed by owner through parchment_slab_colour, which colours claimed floor and tints creature
// icons in the magnifier; rooms and creature dots take overlay_room_colours instead.
constexpr u8 kParchmentSlabColours[6] = {131, 90, 163, 181, 20, 4};
constexpr u8 kParchmentFlashColour = 31;
constexpr u8 kParchmentLocalColour = 1;
constexpr u8 kParchmentTrapColour = 60;
constexpr u8 kParchmentLockedColour = 79;
constexpr u8 kParchmentOpenColour = 60;
// The first of four frames for each torch: the left one runs through sprites 198 to 201, the right
// one through 202 to 205.
constexpr s32 kParchmentTorchLeft = 198, kParchmentTorchRight = 202;
constexpr s32 kParchmentCornerFirst = 194;
constexpr s32 kParchmentMagnifierCells = 13;
// Must stay 13 cells times 8 units = 104: the outline and the clamp at the bottom of the screen
// use this size, while the cells are placed by their own count.
constexpr s32 kParchmentMagnifierSize = 104;
constexpr s32 kParchmentHeartModel = 5;
constexpr s32 kParchmentCreatureMapIconSlot = 21;
constexpr s32 kParchmentGoldIcon = 511, kParchmentHeartIcon = 512, kParchmentBoxIcon = 164;
// Positions here are worked out on a grid of 640 by 400 units and divided by screen_pixel_scale()
// when something is drawn.
constexpr s32 kParchmentUnitsWidth = 640, kParchmentUnitsHeight = 400;

// The room kinds' panel icons in the second GUI sheet (0: a kind without one).
constexpr u16 kParchmentRoomIcons[17] = {0, 0, 57, 61, 65, 63, 67, 0, 75, 77, 73, 71, 69, 59, 79, 81, 83};

u8 parchment_room_colour(s32 owner) {
    // The clamp keeps the index inside the six entries: a slab's owner field masked to three bits
    // can be 6 or 7, and both take entry 5.
    return overlay_room_colours[std::clamp(owner, 0, 5)];
}
u8 parchment_slab_colour(s32 owner) {
    return kParchmentSlabColours[std::clamp(owner, 0, 5)];
}
u8 parchment_highlight_colour() {
    // Index 4095, the top level 15 on each of the table's three axes, so the colour comes from the
    // table and not from a fixed palette index.
    return colour_cube_table[15 * 256 + 15 * 16 + 15];
}

// Players 0 to 3 each have a revealed bit in a map element. A higher number gets an empty mask, so
// tests against it fail and the ground counts as unrevealed.
u32 parchment_revealed_bit() {
    return my_player_number < 4 ? (1u << (MAPEL_REVEALED_SHIFT + my_player_number)) : 0;
}
bool parchment_revealed(s32 sx, s32 sy) {
    // The range is tested before the element is fetched, so callers may pass subtiles beyond the
    // map's edge and get false.
    if (sx < 0 || sy < 0 || sx > 255 || sy > 255) return false;
    return (map_element_at(sx, sy)->data & parchment_revealed_bit()) != 0;
}

// One pixel in game-screen units on the work screen, clipped to the graphics window.
void parchment_plot(s32 x, s32 y, u8 colour) {
    // At scale 2 two neighbouring units share a pixel: x = 100 and x = 101 both plot at 50.
    const s32 s = screen_pixel_scale();
    plot_pixel_clipped(x / s, y / s, colour);
}

const ZkSprite* parchment_gui_sprite(s32 n) {
    return gui_draw_gui_sprite(n);
}

// A sprite centred on a unit position.
void parchment_sprite_centred(const ZkSprite* sprite, s32 x, s32 y) {
    // A null sprite draws nothing, so callers pass on the result of a sprite lookup without
    // testing it.
    if (!sprite) return;
    const s32 s = screen_pixel_scale();
    // The sprite's size is in screen pixels and x in units, so the size is scaled up before
    // halving. With s = 2, x = 100 and a width of 16, the left edge is (100 - 16) / 2 = 42, and
    // the sprite straddles pixel 50.
    ZtSpriteDraw((x - sprite->width * s / 2) / s, (y - sprite->height * s / 2) / s, sprite);
}

// The colour one slab square takes over the pixel `under`.
u8 parchment_slab_pixel(s32 k, s32 j, u8 under) {
    // The slab's middle subtile stands for the whole square: slab 10 is read at subtile 31. The
    // tests below run in order of priority, and the first match decides the colour.
    const s32 sx = 3 * k + 1, sy = 3 * j + 1;
    const MapElement* e = map_element_at(sx, sy);
    const SlabMapEntry& slab = *slab_map_entry(k, j);
    const s32 owner = slab.owner & 7;
    const u32 turn = game.GameTurn;
    const u8 flags = e->flags;
    // Tagged slabs blend for four turns and then fall through to their ordinary look for four.
    // This test and the gold test come before the revealed test, so both marks also appear on
    // unrevealed ground.
    if ((flags & (MAPFL_TAG_A | MAPFL_TAG_B)) && (turn & 4)) return ghost_table[26 * 256 + under];
    if (flags & MAPFL_GOLD) return ghost_table[140 * 256 + under];
    // Unrevealed ground gives back the pixel it was handed, which leaves the parchment picture
    // showing.
    if (!(e->data & parchment_revealed_bit())) return under;
    if (flags & MAPFL_ROOM) {
        // A room number outside the table falls back to record 0, which keeps the index in range.
        const Room& room = game.rooms[slab.room < ROOMS_COUNT ? slab.room : 0];
        if ((turn & 1) && room.kind == gui_room_kind_hovered) return kParchmentFlashColour;
        // A neutral room steps through the colours of owners 0 to 3, one a turn.
        if (owner == game.neutral_player_number) return parchment_room_colour(s32(turn & 3));
        return parchment_room_colour(owner);
    }
    if (slab.kind == 0) return 0;
    if (flags & MAPFL_WALL) return ghost_table[16 * 256 + under];
    if (flags & MAPFL_DOOR) {
        const Thing* door = find_door_at(sx, sy);
        // A door of the kind hovered in the panel flashes on odd turns and shows its lock colour
        // on even ones. When no door thing is found at the subtile, the square takes the open
        // colour.
        if ((turn & 1) && door && door->model == gui_door_kind_hovered) return kParchmentFlashColour;
        return door && door->door_locked ? kParchmentLockedColour : kParchmentOpenColour;
    }
    // Open ground: slab kinds 12 and 13 have fixed colours whoever owns them, so they are tested
    // before the owner.
    if (!(flags & MAPFL_SOLID)) {
        if (slab.kind == 12) return 146;
        if (slab.kind == 13) return 85;
        if (owner == game.neutral_player_number) return 4;
        return parchment_slab_colour(owner);
    }
    return under;
}

bool parchment_thing_held_or_off(const Thing* t) {
    return (t->in_use_flags & TF_IN_HAND) || (t->motion_flags & TMF_OFF_MAP);
}

// A creature's dot: its owner's room colour on turns with bit 2 clear; on the others the
// local player's own in colour 1 and everyone else's in colour 31 (or, for `as_other`,
// every creature in colour 31).
u8 parchment_creature_colour(const Thing* t, bool as_other) {
    if ((game.GameTurn & 4) == 0) return parchment_room_colour(t->owner);
    return t->owner == my_player_number && !as_other ? kParchmentLocalColour : kParchmentFlashColour;
}

// The unit position of a subtile on a map drawn at an origin.
s32 parchment_at(s32 origin, s32 subtile) {
    // Three subtiles span four units. Multiplying before dividing keeps the precision: subtile 31
    // gives 124 / 3 = 41 units from the origin, where 31 / 3 * 4 would give 40.
    return origin + 4 * subtile / 3;
}

// The rings of the active sight powers: for each player with an eye open, a circle around
// the eye's subtile in the player's room colour, growing over eight turns and starting again.
void parchment_sight_rings_draw(s32 origin_x, s32 origin_y) {
    const s32 s = screen_pixel_scale();
    const u16 flags = ztDisplay.draw_flags;
    // The display's draw flags are shared with other drawing, so the outline flag is set just for
    // the rings and the saved flags are put back after the loop.
    ztDisplay.draw_flags = u16(flags | ZT_DRAW_OUTLINE);
    for (s32 player = 0; player < DUNGEONS_COUNT; ++player) {
        const Dungeon& dungeon = game.dungeons[player];
        const u16 eye_number = dungeon.sight_eye;
        // Thing number 0 means no eye. The upper bound is tested before thing_get, and the record
        // must still be in use, since the dungeon may hold the number of a thing that is gone.
        if (eye_number == 0 || eye_number >= THINGS_COUNT) continue;
        const Thing* eye = thing_get(eye_number);
        if (!(eye->in_use_flags & TF_IN_USE)) continue;
        const s32 level = std::clamp<s32>(dungeon.sight_level, 0, SIGHT_LEVELS - 1);
        const s32 strength = game.magic_stats[MAGIC_ROW_SIGHT].strength[level]; // a copy: the record is packed
        const s32 radius = std::max(strength, 0);
        // The player number shifts the phase so that the players' rings don't pulse together. A
        // radius of 40 grows through 0, 5, 10 and so on up to 35, then starts again, so the full
        // radius is not reached. The 64-bit product cannot overflow.
        const s32 grown = s32(s64(radius) * s32((game.GameTurn + u32(player)) & 7) / 8);
        draw_circle(parchment_at(origin_x, thing_stl_x(eye)) / s, parchment_at(origin_y, thing_stl_y(eye)) / s,
                    u32(grown / s), parchment_room_colour(player));
    }
    ztDisplay.draw_flags = flags;
}

// The kind's icon of a trap (the workshop tab's button of its item), 0 for none.
s32 parchment_trap_icon(const Thing* t) {
    static const u16 kTrapIcons[7] = {0, 152, 154, 156, 158, 160, 162};
    // Models 1 to 6 have icons; the bound is tested before the table is read, and model 0 gives 0
    // like the models past the end.
    return t->model < 7 ? kTrapIcons[t->model] : 0;
}

// The icon of a thing in the magnifier at (x, y), units; false for a thing without one.
void parchment_thing_icon(Thing* t, s32 x, s32 y) {
    const s32 s = screen_pixel_scale();
    if (t->thing_class == TCls_Creature) {
        // The remainder keeps the model inside the graphics table.
        const ZkSprite* icon =
            gui_draw_gui2_sprite(creature_graphics[t->model % CREATURE_MODELS_COUNT][kParchmentCreatureMapIconSlot]);
        if (icon) {
            const s32 ix = (x - icon->width * s / 2) / s, iy = (y - icon->height * s / 2) / s;
            // For four turns in eight the icon is a flat shape in the owner's colour, which tells
            // whose creature it is; on the other four it has its own colours.
            if (game.GameTurn & 4)
                ZtSpriteDrawOneColour(ix, iy, icon, parchment_slab_colour(t->owner));
            else
                ZtSpriteDraw(ix, iy, icon);
        }
        // Drawn even when the creature has no icon, from a point 10 units left of and 20 above its
        // position.
        status_flower_draw((x - 10) / s, (y - 20) / s, t, 4096);
        return;
    }
    if (t->thing_class == TCls_Trap) {
        // Shown for its keeper, and for the others once it has gone off.
        const s32 icon = parchment_trap_icon(t);
        if (icon && (t->owner == my_player_number || t->trap_fired != 0))
            parchment_sprite_centred(gui_draw_gui2_sprite(icon), x, y);
        return;
    }
    if (t->thing_class == TCls_Object) {
        // Stays 0 for an object that matches no case below, and then nothing is drawn. The heart
        // is tested first, then gold, boxes and books.
        s32 n = 0;
        if (t->model == kParchmentHeartModel)
            n = kParchmentHeartIcon;
        else if (object_is_gold_or_hoard(t))
            n = kParchmentGoldIcon;
        else if (object_is_special_box(t))
            n = kParchmentBoxIcon;
        else if (object_is_spellbook(t)) {
            // Two lookups: the object's model gives a power and the power gives its panel sprite.
            // Both indices are checked first, and a power of 0 or one above 20 leaves the object
            // without an icon.
            const s32 power = t->model < OBJECT_MODELS_COUNT ? spellbook_power_of_model[t->model] : 0;
            if (power > 0 && power < 21) n = power_info[power].panel_sprite;
        }
        if (n) parchment_sprite_centred(gui_draw_gui2_sprite(n), x, y);
    }
}

} // namespace

s32 parchment_picture_load() {
    char name[220];
    const bool low = screen_pixel_scale() == 2;
    std::snprintf(name, sizeof name, "%s\\DATA\\%s", program_directory, low ? "gmap.raw" : "gmaphi.raw");
    // The picture has no memory of its own. It goes into the render pool at scale 2 and into the
    // back screen block otherwise, and parchment_background_draw reads it from the same place, so
    // whatever is written there in between shows up on the map.
    u8* buffer = low ? render_pool_base() : back_screen_block;
    // 307200 bytes are 640 by 480 pixels of one byte.
    const u32 capacity = low ? ELEMENT_POOL_SIZE : 307200u;
    const u32 wanted = low ? PARCHMENT_PICTURE_LOW_BYTES : PARCHMENT_PICTURE_HIGH_BYTES;
    if (!buffer) return 0;
    // The picture is read no further than its buffer holds.
    return ZtFileLoadAtBounded(name, buffer, capacity) == s32(wanted) ? 1 : 0;
}

// The reverse of parchment_at, less 6 so that the subtile under the pointer is the middle one of
// 13. A pointer 40 units right of the map's edge is on subtile 40 * 3 / 4 = 30, and the cells run
// from 24 to 36. Both outputs are written even when the result is false.
bool parchment_magnifier_origin(s32 px, s32 py, s32* gx, s32* gy) {
    *gx = ((px - PARCHMENT_MAP_X) * 3) / 4 - 6;
    *gy = ((py - PARCHMENT_MAP_Y) * 3) / 4 - 6;
    // The limits let the pointed subtile run from -3 to 254, so the window may hang over the map's
    // edge; the drawing loops skip the cells that lie outside.
    return *gx >= -9 && *gx <= 248 && *gy >= -9 && *gy <= 248;
}

void parchment_background_draw() {
    u8* screen = ztDisplay.work_screen;
    if (!screen) return;
    const s32 pitch = ztDisplay.work_width;
    if (screen_pixel_scale() == 2) {
        const u8* picture = render_pool_base();
        // Rows and columns are limited to the work screen's size, so a smaller screen cuts the
        // picture and is not written past its end.
        for (s32 r = 0; r < 200 && r < ztDisplay.work_height; ++r)
            std::copy_n(picture + r * 320, std::min<s32>(320, pitch), screen + s64(r) * pitch);
    } else if (back_screen_block) {
        // Each even picture row is shown twice: r = 5 gives 5 & ~1 = 4, the same source row as r =
        // 4.
        for (s32 r = 0; r < 400 && r < ztDisplay.work_height; ++r)
            std::copy_n(back_screen_block + (r & ~1) * 640, std::min<s32>(640, pitch), screen + s64(r) * pitch);
    }
    const s32 s = screen_pixel_scale();
    // The torches change frame each turn, four turns to a cycle.
    const u32 phase = game.GameTurn & 3;
    if (const ZkSprite* left = parchment_gui_sprite(kParchmentTorchLeft + s32(phase))) ZtSpriteDraw(36 / s, 0, left);
    if (const ZkSprite* right = parchment_gui_sprite(kParchmentTorchRight + s32(phase))) ZtSpriteDraw(574 / s, 0, right);
}

// Needs a freshly drawn background: several slab colours are blends of the pixel already on
// screen, and a second pass over its own result would blend them again.
void parchment_slab_map_draw() {
    u8* screen = ztDisplay.work_screen;
    if (screen) {
        const s32 s = screen_pixel_scale(), pitch = ztDisplay.work_width;
        // The side of a slab square in screen pixels, not units.
        const s32 n = PARCHMENT_SLAB_UNITS / s;
        for (s32 j = 0; j < MAP_SLABS; ++j) {
            for (s32 k = 0; k < MAP_SLABS; ++k) {
                const s32 x = (PARCHMENT_MAP_X + PARCHMENT_SLAB_UNITS * k) / s;
                const s32 y = (PARCHMENT_MAP_Y + PARCHMENT_SLAB_UNITS * j) / s;
                for (s32 b = 0; b < n; ++b) {
                    // Squares are written straight into the work screen, without the library's
                    // clipping, so the bottom edge is tested here and the right edge at each
                    // pixel.
                    if (y + b >= ztDisplay.work_height) continue;
                    u8* row = screen + s64(y + b) * pitch + x;
                    // The colour is worked out per pixel and not per slab, because the picture
                    // under the square varies from one pixel to the next.
                    for (s32 a = 0; a < n; ++a)
                        if (x + a < pitch) row[a] = parchment_slab_pixel(k, j, row[a]);
                }
            }
        }
    }
    // Done after the squares, which would otherwise paint over the marks; the room icons come last
    // and lie on top.
    parchment_things_draw(PARCHMENT_MAP_X, PARCHMENT_MAP_Y);
    parchment_room_icons_draw(PARCHMENT_MAP_X, PARCHMENT_MAP_Y);
}

s32 creature_route_waypoints(const Thing* creature, u16 points[5]) {
    if (creature->thing_class != TCls_Creature || creature->model != CREATURE_MODEL_TUNNELLER) return 0;
    // A tunneller has a route while its active state is 28 or 77, or while it is in state 14 and
    // will continue with one of those two.
    const auto tunnelling = [](s32 state) { return state == 28 || state == 77; };
    const s32 state = creature->active_state;
    if (!tunnelling(state) && !(state == 14 && tunnelling(creature->continue_state))) return 0;
    const CreatureControl* cctrl = creature_control_get(creature->control_number);
    s32 n = 0;
    // A zero entry ends the history, and five is what the caller's array holds. Each point packs x
    // in the low byte and y in the high byte: 0x1F0A is subtile (10, 31).
    while (n < 5 && cctrl->subtile_history[n] != 0) {
        points[n] = cctrl->subtile_history[n];
        ++n;
    }
    return n;
}

void parchment_things_draw(s32 origin_x, s32 origin_y) {
    const u32 turn = game.GameTurn;
    const s32 s = screen_pixel_scale();
    // Creatures: a dot on revealed ground; a tunneller's route whether or not.
    for (s32 n = 1; n < THINGS_COUNT; ++n) {
        // Numbering starts at 1 because 0 stands for no thing.
        const Thing* t = thing_get(u32(n));
        if (!(t->in_use_flags & TF_IN_USE) || t->thing_class != TCls_Creature || parchment_thing_held_or_off(t))
            continue;
        const s32 sx = thing_stl_x(t), sy = thing_stl_y(t);
        if (parchment_revealed(sx, sy))
            parchment_plot(parchment_at(origin_x, sx), parchment_at(origin_y, sy), parchment_creature_colour(t, false));
        u16 route[5];
        const s32 points = creature_route_waypoints(t, route);
        // The route passes as_other, so on the alternate turns even the local player's tunneller
        // has its route in colour 31 while its own dot is in colour 1.
        for (s32 i = 0; i < points; ++i)
            parchment_plot(parchment_at(origin_x, route[i] & 0xFF), parchment_at(origin_y, route[i] >> 8),
                           parchment_creature_colour(t, true));
    }
    // Drawn between the two loops, so the rings lie over the creature dots and under the marks of
    // boxes, books and traps.
    parchment_sight_rings_draw(origin_x, origin_y);
    // Special boxes and spell books on revealed ground, one turn in four; the local player's
    // traps, revealed or not, as plus signs.
    for (s32 n = 1; n < THINGS_COUNT; ++n) {
        const Thing* t = thing_get(u32(n));
        if (!(t->in_use_flags & TF_IN_USE) || parchment_thing_held_or_off(t)) continue;
        const s32 sx = thing_stl_x(t), sy = thing_stl_y(t);
        const s32 x = parchment_at(origin_x, sx), y = parchment_at(origin_y, sy);
        if (t->thing_class == TCls_Object) {
            if ((turn & 3) != 1 || !parchment_revealed(sx, sy)) continue;
            if (object_is_special_box(t) || object_is_spellbook(t)) parchment_plot(x, y, parchment_highlight_colour());
        } else if (t->thing_class == TCls_Trap && t->owner == my_player_number) {
            // The arms step by s units so that they land on neighbouring pixels after the
            // division: with s = 2 and x = 100 the units 98, 100 and 102 become pixels 49, 50 and
            // 51.
            for (const auto& [dx, dy] : {std::pair{0, 0}, {-1, 0}, {1, 0}, {0, -1}, {0, 1}})
                parchment_plot(x + dx * s, y + dy * s, kParchmentTrapColour);
        }
    }
}

void parchment_room_icons_draw(s32 origin_x, s32 origin_y) {
    // The phase moves on every two turns and takes 34 turns to pass through the 17 kinds, so the
    // icons appear in a wave and don't cover the map together.
    const s32 phase = s32((game.GameTurn / 2) % 17);
    const u16 flags = ztDisplay.draw_flags;
    for (s32 n = 1; n < ROOMS_COUNT; ++n) {
        const Room* room = room_get_in_use(u32(n));
        if (!room) continue;
        const s32 kind = room->kind;
        // An icon shows while the phase is within 3 of its kind. Kind 8 is ghosted at phases 5 and
        // 6, solid at 7 to 9 and ghosted again at 10 and 11. The distance does not wrap, so kinds
        // near either end show for fewer phases.
        const s32 gap = std::abs(phase - kind);
        if (gap > 3 || kind < 0 || kind >= 17) continue;
        if (!parchment_revealed(room->centre_x, room->centre_y)) continue;
        const u16 icon = kParchmentRoomIcons[kind];
        if (!icon) continue;
        // The ghost flag is cleared as well as set, since the caller's flags or the previous icon
        // may have left it on.
        ztDisplay.draw_flags = gap >= 2 ? u16(flags | ZT_DRAW_GHOST) : u16(flags & ~ZT_DRAW_GHOST);
        parchment_sprite_centred(gui_draw_gui2_sprite(icon), parchment_at(origin_x, room->centre_x),
                                 parchment_at(origin_y, room->centre_y));
    }
    ztDisplay.draw_flags = flags;
}

void parchment_magnifier_draw() {
    const s32 s = screen_pixel_scale();
    // The pointer is in screen pixels; the layout below is in units.
    const s32 px = ztDisplay.pointer_x * s, py = ztDisplay.pointer_y * s;
    s32 gx, gy;
    if (!parchment_magnifier_origin(px, py, &gx, &gy)) return;
    const s32 left = px + 28;
    // The top is held between 0 and 400 - 104 = 296, so the window stays whole when the pointer is
    // near the bottom.
    const s32 top = std::clamp(py + 20, 0, kParchmentUnitsHeight - kParchmentMagnifierSize);
    // The cells: the textured top of each revealed subtile, a dark box for the rest.
    for (s32 j = 0; j < kParchmentMagnifierCells; ++j) {
        for (s32 i = 0; i < kParchmentMagnifierCells; ++i) {
            const s32 sx = gx + i, sy = gy + j;
            // Cells beyond the map are skipped, and what was drawn there before stays visible.
            if (sx < 0 || sy < 0 || sx > 254 || sy > 254) continue;
            const s32 cx = left + 8 * i, cy = top + 8 * j;
            if (parchment_revealed(sx, sy)) {
                const Column* c = map_element_column(map_element_at(sx, sy));
                const BitRun& run = bit_run_tables[c->solid_mask & 0xff];
                // A run of 3 shows the top face of cubes[2], the last cube of the run. With no run
                // there is no cube to index, and the column's floor texture is used.
                const s32 texture = run.run > 0 ? game.cubes[c->cubes[run.run - 1] & 511].textures[CUBE_TOP_FACE]
                                                : c->floor_texture;
                cell_texture_draw(cx, cy, 8, 8, texture, 0, 32);
            } else {
                ZtDrawBoxClip(cx / s, cy / s, 8 / s, 8 / s, 1);
            }
        }
    }
    // The outline.
    const s32 size = kParchmentMagnifierSize / s;
    ZtDrawBoxClip(left / s, top / s, size, 1, 0);
    ZtDrawBoxClip(left / s, top / s + size - 1, size, 1, 0);
    ZtDrawBoxClip(left / s, top / s, 1, size, 0);
    ZtDrawBoxClip(left / s + size - 1, top / s, 1, size, 0);
    // The things inside the window.
    const s32 wx = ztDisplay.window_x, wy = ztDisplay.window_y, ww = ztDisplay.window_width,
              wh = ztDisplay.window_height;
    // The things are clipped to 100 units inside the 104 of the frame, so an icon near the edge
    // cannot spill over the outline.
    ZtScreenSetGraphicsWindow((left + 2) / s, (top + 2) / s, 100 / s, 100 / s);
    // A second pass over the cells: icons are wider than a cell can be relied on to hold, and
    // drawing them along with the cells would let later cells cover them.
    for (s32 j = 0; j < kParchmentMagnifierCells; ++j)
        for (s32 i = 0; i < kParchmentMagnifierCells; ++i) {
            const s32 sx = gx + i, sy = gy + j;
            if (sx < 0 || sy < 0 || sx > 254 || sy > 254 || !parchment_revealed(sx, sy)) continue;
            parchment_subtile_things_draw(sx, sy, left + 8 * i, top + 8 * j, 8);
        }
    ZtScreenSetGraphicsWindow(wx, wy, ww, wh);
    ZtScreenSetGraphicsWindow(0, 0, kParchmentUnitsWidth / s, kParchmentUnitsHeight / s);
    // The corner pieces start 24 units left of and 20 above the cells, outside the window used for
    // the things, so they wait until the graphics window has been widened.
    const s32 corners[4][2] = {{left - 24, top - 20}, {left + 54, top - 20}, {left - 24, top + 50}, {left + 54, top + 50}};
    for (s32 c = 0; c < 4; ++c)
        if (const ZkSprite* sprite = parchment_gui_sprite(kParchmentCornerFirst + c))
            ZtSpriteDraw(corners[c][0] / s, corners[c][1] / s, sprite);
}

void parchment_subtile_things_draw(s32 sx, s32 sy, s32 origin_x, s32 origin_y, s32 scale) {
    if (sx < 0 || sy < 0 || sx > 255 || sy > 255) return;
    // The map element holds the number of the first thing on the subtile, and each thing links to
    // the next; 0 ends the chain.
    u32 number = (map_element_at(sx, sy)->data & MAPEL_THING_MASK) >> MAPEL_THING_SHIFT;
    // The step limit ends the walk even if the links form a loop.
    for (s32 steps = 0; number != 0 && steps < THINGS_COUNT; ++steps) {
        Thing* t = thing_get(number);
        // The link is taken before the test for held things, so skipping one still moves on to the
        // next.
        number = t->next_on_subtile;
        if (t->in_use_flags & TF_IN_HAND) continue;
        // The low 8 bits of a position are its place within the subtile: 128 at a scale of 8 gives
        // 128 * 8 / 256 = 4, the middle of the cell.
        const s32 x = origin_x + (t->position.x & 255) * scale / 256;
        const s32 y = origin_y + (t->position.y & 255) * scale / 256;
        parchment_thing_icon(t, x, y);
    }
}

// The order matters: the background overwrites the work screen, the map blends into it, and the
// panel and tooltip go on top.
void parchment_base_draw() {
    parchment_background_draw();
    parchment_slab_map_draw();
    gui_draw_all();
    gui_draw_tooltip();
}

void parchment_full_draw() {
    parchment_background_draw();
    parchment_slab_map_draw();
    gui_draw_all();
    // After the panel, so the magnifier covers it where they meet, and before the tooltip, which
    // stays readable over both.
    parchment_magnifier_draw();
    gui_draw_tooltip();
}
