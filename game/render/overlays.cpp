// The overlays around the 3D view: panel background and gold, mini-map marks, compass, room
// status box, chat messages, bonus timer and the brightness palette files.
#include "game/render/overlays.h"

#include "game/core/dungeon.h"
#include "game/core/inits.h"
#include "game/core/map.h"
#include "game/core/mapwho.h"
#include "game/core/place.h"
#include "game/core/player.h"
#include "game/core/position.h"
#include "game/core/settings.h"
#include "game/core/setup.h"
#include "game/core/structs.h"
#include "game/core/tools.h"
#include "game/core/update.h"
#include "game/fabric/dungeon.h"
#include "game/fabric/magic.h"
#include "game/fabric/object.h"
#include "game/fabric/room.h"
#include "game/interface/frontend.h"
#include "game/interface/gui_draw.h"
#include "game/interface/panel.h"
#include "game/interface/panmap.h"
#include "game/render/mapfade.h"
#include "game/render/parchment.h"
#include "library/dos/display.h"
#include "library/dos/files.h"
#include "library/general/draw.h"
#include "library/general/maths.h"
#include "library/general/sprite.h"
#include "library/general/text.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

// Indexed by owner number through overlay_owner_room_colour, which clamps to 0..5. Entries 0 and 5
// are equal, so those two owners look the same.
const u8 overlay_room_colours[6] = {132, 92, 164, 183, 21, 132};

namespace {

constexpr s32 kOverlayDigitZero = 71;      // gui sheet: digits 0..9
constexpr s32 kOverlayStatusBox = 303;     // gui2 sheet: the room status box
constexpr s32 kOverlaySenderIcons = 488;   // gui2 sheet: + sender
constexpr s32 kOverlayPanelTop = 514;      // gui2 sheet: the side panel's background
constexpr s32 kOverlayPanelBottom = 515;
constexpr s32 kOverlayMessageTurns = 400;
constexpr s32 kOverlayModelCallBanner = 24;
constexpr u8 kOverlayFlashColour = 31;
constexpr u8 kOverlayOtherColour = 31;
constexpr u8 kOverlayLocalColour = 1;
constexpr u8 kOverlayTrapColour = 60;
constexpr u8 kOverlayHeartDotColour = 15;
// Layout positions are in units of a 640 x 400 screen and are divided by overlay_scale() only when
// handed to a drawing call. At scale 2, unit 180 becomes pixel 90.
constexpr s32 kOverlayUnitsWidth = 640;
constexpr s32 kOverlayUnitsHeight = 400;

// The side panel's layout: one column, the top piece over the bottom piece.
struct OverlayLayout {
    // sprite_layout_draw receives this struct as raw bytes, so the order and widths of the fields
    // are part of the format: two count bytes, then 16-bit sprite numbers in rows of ten.
    u8 columns, rows;
    u16 cells[2][10];
};
const OverlayLayout overlay_panel_layout = {1, 2, {{kOverlayPanelTop}, {kOverlayPanelBottom}}};

// Set by palette_file_load together with game_settings.palette_level, and read back by
// palette_number_get.
s32 overlay_palette_number = 0;

s32 overlay_scale() {
    return screen_pixel_scale();
}
s32 overlay_half() {
    // The centre of the mini-map in screen pixels, the same on both axes: 58 at scale 1, 29 at
    // scale 2.
    return (MINIMAP_DIAMETER / overlay_scale()) / 2;
}

// The interface highlight colour and the mini-map centre colour: entries of the colour cube,
// so that every palette has them (white and yellow).
u8 overlay_highlight_colour() {
    // The index is made of three 4-bit parts, 256, 16 and 1 apart, so 15, 15, 15 gives entry 4095,
    // the last of the cube.
    return colour_cube_table[15 * 256 + 15 * 16 + 15];
}
u8 overlay_centre_colour() {
    return colour_cube_table[15 * 256 + 14 * 16 + 2];
}

// The bar colour: the colour table's first entry.
u8 overlay_bar_colour() {
    return colour_cube_table[0];
}

u8 overlay_owner_room_colour(s32 owner) {
    return overlay_room_colours[std::clamp(owner, 0, 5)];
}

const char* overlay_text(s32 number) {
    // A missing or out-of-range text becomes an empty string, so callers can draw the result
    // without testing for null.
    if (number < 0 || number >= kGameTextCount || !game_texts[number]) return "";
    return game_texts[number];
}

void overlay_text_window_whole_screen() {
    ZtTextSetWindow(0, 0, kOverlayUnitsWidth / overlay_scale(), kOverlayUnitsHeight / overlay_scale());
}
void overlay_select_font() {
    if (font_table) ztFontPtr = reinterpret_cast<ZkSprite*>(font_table);
}
s32 overlay_line_height() {
    return ztFontPtr ? ztFontPtr[1].height : 0;
}

// A mark inside the mini-map's box (0 <= p x pixel scale < 116 on both axes).
bool overlay_in_box(s32 px, s32 py) {
    const s32 s = overlay_scale();
    return px >= 0 && py >= 0 && px * s < MINIMAP_DIAMETER && py * s < MINIMAP_DIAMETER;
}

// A subtile's place on the mini-map turned by the camera, before the centre offset.
bool overlay_rotated(s32 stl_x, s32 stl_y, s32 scale, s32* rx_out, s32* ry_out) {
    const Camera* camera = player_current_camera(player_get(my_player_number));
    // On failure the outputs are left unset, so callers must test the result before using them.
    if (!camera || scale <= 0) return false;
    const s64 cx = camera->position.x >> 8, cy = camera->position.y >> 8;
    const u32 a = u32(camera->yaw) & ANGLE_MASK;
    // `scale` is map units per mini-map pixel: 10 subtiles at scale 512 make 5 pixels. The camera
    // is cut to its whole subtile first, so the marks move in subtile steps. The division rounds
    // toward zero, so at scale 512 the offsets -1, 0 and 1 all fall on 0.
    const s64 rx = ((stl_x - cx) * 256) / scale, ry = ((stl_y - cy) * 256) / scale;
    const s64 c = angle_cosine(a), s = angle_sine(a);
    *rx_out = s32((rx * c + ry * s) >> 16);
    *ry_out = s32((ry * c - rx * s) >> 16);
    return true;
}

void overlay_plus(s32 px, s32 py, u8 centre, u8 arms) {
    minimap_plot_pixel(px, py, centre);
    minimap_plot_pixel(px - 1, py, arms);
    minimap_plot_pixel(px + 1, py, arms);
    minimap_plot_pixel(px, py - 1, arms);
    minimap_plot_pixel(px, py + 1, arms);
}

bool overlay_thing_shown(const Thing* thing) {
    return (thing->in_use_flags & TF_IN_USE) && !(thing->in_use_flags & TF_IN_HAND) &&
           !(thing->motion_flags & TMF_OFF_MAP);
}

// The colours of creature marks this turn: the owner's room colour on turns with bit 2
// clear, else the local or the other colour.
u8 overlay_creature_colour(s32 owner, bool neutral_rule) {
    // Marks alternate in blocks of four turns: turns 0..3 show the owner's room colour, turns 4..7
    // tell only the local player's creatures from the rest.
    if ((game.GameTurn & 4) == 0) {
        // Neutral creatures have no fixed colour under this rule: on turns 0, 1, 2, 3 they take
        // the colours of owners 1, 2, 3, 0. Waypoints pass false and so keep the neutral owner's
        // own entry.
        if (neutral_rule && owner == game.neutral_player_number)
            return overlay_owner_room_colour(s32((game.GameTurn + 1) & 3));
        return overlay_owner_room_colour(owner);
    }
    return owner == my_player_number ? kOverlayLocalColour : kOverlayOtherColour;
}

void overlay_mark_subtile(s32 stl_x, s32 stl_y, s32 scale, u8 colour) {
    s32 px, py;
    if (minimap_subtile_pixel(stl_x, stl_y, scale, &px, &py)) minimap_plot_pixel(px, py, colour);
}

void overlay_creature_waypoints(const Thing* creature, s32 scale) {
    u16 route[5];
    // Each waypoint packs a subtile into 16 bits, x in the low byte and y in the high one: 0x1E0A
    // is subtile (10, 30). The array must have room for as many points as creature_route_waypoints
    // can write.
    const s32 points = creature_route_waypoints(creature, route);
    for (s32 i = 0; i < points; ++i)
        overlay_mark_subtile(route[i] & 0xFF, route[i] >> 8, scale, overlay_creature_colour(creature->owner, false));
}

// What the room stores and the most it can store, for its status box's second bar: the gold of
// a treasure room against what its hoards may hold (each slab's at most a share of the
// capacity in hoard steps), the books of a library and the crates of a workshop against the
// capacity they share with the workers. The other kinds store nothing of the sort (their
// kind data holds other things): 0 of 0.
void overlay_room_store(const Room* room, s64* stored, s64* maximum) {
    *stored = *maximum = 0;
    switch (room->kind) {
        case RoK_TREASURE:
            // Leaves 0 of 0 and avoids dividing by zero below. The share per slab is rounded down
            // before it is multiplied back: a capacity of 50 over 9 slabs gives 5 each, so the
            // maximum is 45 hoard steps, not 50.
            if (room->slab_count == 0) return;
            *stored = room->stored_amount;
            *maximum = s64(room->total_capacity / room->slab_count) * gold_hoard_step() * room->slab_count;
            return;
        case RoK_RESEARCH:
        case RoK_WORKSHOP:
            *stored = room->stored_amount;
            *maximum = room->total_capacity;
            return;
        default: return;
    }
}

} // namespace

// ---- The panel background and the gold ------------------------------------------------------

void side_panel_background_draw() {
    const u16 flags = ztDisplay.draw_flags;
    ztDisplay.draw_flags = 0;
    ztDisplay.draw_colour = overlay_bar_colour();
    sprite_layout_draw(0, 0, reinterpret_cast<const u8*>(&overlay_panel_layout), gui2_sprite_table,
                       gui2_sprite_table_end);
    ztDisplay.draw_flags = flags;
    panel_gold_draw(my_player_number, 60, 134, dungeon_get(my_player_number)->gold_total);
}

// The place of digit k, counted from 0 at the left, in a centred number of n digits. With x = 60,
// w = 8 and n = 3 the digits stand at 52, 60 and 68, the same places panel_gold_draw reaches from
// the right.
s32 panel_gold_digit_x(s32 x, s32 n, s32 k, s32 w) {
    return x + ((n - 1) * w) / 2 - (n - 1 - k) * w;
}

void panel_gold_draw(s32 /*player*/, s32 x, s32 y, s32 amount) {
    const s32 s = overlay_scale();
    const ZkSprite* zero = gui_draw_gui_sprite(kOverlayDigitZero);
    if (!zero) return;
    const u16 flags = ztDisplay.draw_flags;
    ztDisplay.draw_flags = 0;
    const s32 w = zero->width * s;
    s32 n = 0;
    // Zero and negative amounts both leave n at 0 and are drawn as a single 0.
    for (s32 v = amount; v > 0; v /= 10) ++n;
    if (n == 0) {
        ZtSpriteDraw(x / s, y / s, zero);
    } else {
        // Digits come off the low end of the amount, so drawing starts at the rightmost place and
        // steps left. The width of the 0 sprite spaces all of them.
        s32 at = x + ((n - 1) * w) / 2;
        for (s32 v = amount; v > 0; v /= 10, at -= w)
            if (const ZkSprite* digit = gui_draw_gui_sprite(kOverlayDigitZero + v % 10)) ZtSpriteDraw(at / s, y / s, digit);
    }
    ztDisplay.draw_flags = flags;
}

// ---- The mini-map's marks ---------------------------------------------------------------------

bool minimap_subtile_pixel(s32 stl_x, s32 stl_y, s32 scale, s32* px, s32* py) {
    s32 rx, ry;
    if (!overlay_rotated(stl_x, stl_y, scale, &rx, &ry)) return false;
    *px = rx + overlay_half();
    *py = ry + overlay_half();
    // px and py are filled in even when the place lies outside the box; only the result tells
    // whether it may be plotted.
    return overlay_in_box(*px, *py);
}

void minimap_ring_draw(s32 owner, s32 x, s32 y, s32 scale) {
    if (owner < 0 || owner >= DUNGEONS_COUNT || scale <= 0) return;
    const s32 level = std::clamp<s32>(dungeon_get(owner)->sight_level, 0, POWER_LEVELS - 1);
    const s32 radius = game.magic_stats[PwK_SIGHT].strength[level];
    // The ring grows through eight phases and starts again, and the owner number shifts the phase
    // so that different owners' rings are out of step. A strength of 12 in phase 4 is 6 subtiles,
    // which at scale 256 is 6 pixels. Phase 0 gives 0 and draws nothing.
    const s32 r = s32(s64(radius) * s32((owner + game.GameTurn) & 7) / 8 * 256 / scale);
    if (r <= 1) return;
    // x and y are offsets from the mini-map's centre, as overlay_rotated returns them; the centre
    // is added here.
    const s32 h = overlay_half(), cx = x + h, cy = y + h;
    const u8 colour = overlay_owner_room_colour(owner);
    auto plot = [&](s32 px, s32 py) {
        if (overlay_in_box(px, py)) minimap_plot_pixel(px, py, colour);
    };
    // An integer midpoint circle: one eighth of the ring is walked from (r, 0) to the diagonal and
    // each step is mirrored to eight points. For r = 5 the points are (5, 0), (5, 1), (5, 2) and
    // (4, 3); then dx falls below dy and the loop ends.
    s32 dx = r, dy = 0, err = 1 - r;
    while (dx >= dy) {
        plot(cx + dx, cy + dy), plot(cx + dy, cy + dx), plot(cx - dy, cy + dx), plot(cx - dx, cy + dy);
        plot(cx - dx, cy - dy), plot(cx - dy, cy - dx), plot(cx + dy, cy - dx), plot(cx + dx, cy - dy);
        ++dy;
        if (err < 0) {
            err += 2 * dy + 1;
        } else {
            --dx;
            err += 2 * (dy - dx) + 1;
        }
    }
}

void minimap_heart_line_draw(s32 scale) {
    const Dungeon* dungeon = dungeon_get(my_player_number);
    const Thing* heart = dungeon->heart_thing ? thing_get(dungeon->heart_thing) : nullptr;
    // Thing 0 counts as no thing, both as a heart number and as a lookup result.
    if (!heart || heart == thing_get(0) || !(heart->in_use_flags & TF_IN_USE)) return;
    s32 dx, dy;
    if (!overlay_rotated(thing_stl_x(heart), thing_stl_y(heart), scale, &dx, &dy)) return;
    const s32 h = overlay_half();
    s32 n = get_2d_distance_xy(h, h, h + dx, h + dy);
    if (n < 5) return;
    // The angle is turned back into a unit step along the line, with angle 0 pointing up the
    // screen; hence the minus sign on the cosine.
    const u32 angle = u32(ZtArcTan(dx, dy)) & ANGLE_MASK;
    const s64 sx = angle_sine(angle), sy = -s64(angle_cosine(angle));
    const s32 s = overlay_scale();
    // The first dot lies 3 to 6 pixels from the centre depending on the turn, and dots are 4
    // apart. On turn 0 they stand at 3, 7, 11, on turn 1 at 4, 8, 12, and on turn 4 at 3 again, so
    // the dots seem to run outward without a jump.
    s32 t = 2 + s32(game.GameTurn & 3) + 1;
    // Distance is held back so the line ends short: at 20 pixels n starts at 16 and four dots are
    // drawn.
    n -= 4;
    const u16 flags = ztDisplay.draw_flags;
    while (n > 0) {
        const s64 x8 = (s64(h) << 8) + ((t * sx) >> 8), y8 = (s64(h) << 8) + ((t * sy) >> 8);
        // Positions have 8 fraction bits here, so 29695 is 116 x 256 - 1, the last value inside
        // the box. A straight line from the centre cannot come back in, so the walk stops at the
        // first dot outside.
        if (x8 * s < 0 || x8 * s > 29695 || y8 * s < 0 || y8 * s > 29695) break;
        minimap_plot_pixel_translucent(s32(x8 >> 8), s32(y8 >> 8), kOverlayHeartDotColour);
        t += 4;
        n -= 4;
    }
    ztDisplay.draw_flags = flags;
}

// The passes run from bottom to top: where marks share a pixel, creatures cover traps, boxes and
// books cover creatures, and the heart line and centre mark come last.
void minimap_overlay_draw(s32 scale) {
    const bool odd = game.GameTurn & 1;
    const s32 local = my_player_number;
    // 1: rings at the call-to-arms banners.
    for (s32 i = 1; i < THINGS_COUNT; ++i) {
        const Thing* thing = &game.things[i];
        if (!(thing->in_use_flags & TF_IN_USE) || thing->thing_class != TCls_Object ||
            thing->model != kOverlayModelCallBanner)
            continue;
        s32 rx, ry;
        // The rotated offset is used without the box test, because a banner off the mini-map can
        // still have part of its ring on it; the ring tests each pixel itself.
        if (overlay_rotated(thing_stl_x(thing), thing_stl_y(thing), scale, &rx, &ry))
            minimap_ring_draw(thing->owner, rx, ry, scale);
    }
    // 2: the local player's traps.
    for (s32 i = 1; i < THINGS_COUNT; ++i) {
        const Thing* thing = &game.things[i];
        if (!overlay_thing_shown(thing) || thing->thing_class != TCls_Trap || thing->owner != local) continue;
        s32 px, py;
        if (!minimap_subtile_pixel(thing_stl_x(thing), thing_stl_y(thing), scale, &px, &py)) continue;
        // Traps of the kind hovered in the panel change colour every other turn; the other traps
        // keep theirs.
        const u8 colour = (odd && thing->model == gui_trap_kind_hovered) ? kOverlayFlashColour : kOverlayTrapColour;
        overlay_plus(px, py, colour, colour);
    }
    // 3: creatures on revealed subtiles, and the tunnellers' next waypoints.
    for (s32 i = 1; i < THINGS_COUNT; ++i) {
        const Thing* thing = &game.things[i];
        if (!overlay_thing_shown(thing) || thing->thing_class != TCls_Creature) continue;
        const s32 x = thing_stl_x(thing), y = thing_stl_y(thing);
        s32 px, py;
        if (subtile_revealed_to(x, y, local) && minimap_subtile_pixel(x, y, scale, &px, &py)) {
            const u8 colour = overlay_creature_colour(thing->owner, true);
            // The keeper's creatures of the kind its creatures tab points at flash a plus sign,
            // its arms in the keeper's own creature colour.
            if (odd && thing->owner == local && thing->model == gui_creature_kind_hovered)
                overlay_plus(px, py, kOverlayFlashColour, kOverlayLocalColour);
            else
                minimap_plot_pixel(px, py, colour);
        }
        // Outside the revealed-subtile test above, so a route is marked even when the creature's
        // own mark is not.
        overlay_creature_waypoints(thing, scale);
    }
    // 4: special boxes and spell books, one turn in four.
    if ((game.GameTurn & 3) == 1) {
        for (s32 i = 1; i < THINGS_COUNT; ++i) {
            const Thing* thing = &game.things[i];
            if (!overlay_thing_shown(thing) || thing->thing_class != TCls_Object) continue;
            if (!object_is_special_box(thing) && !object_is_spellbook(thing)) continue;
            const s32 x = thing_stl_x(thing), y = thing_stl_y(thing);
            if (subtile_revealed_to(x, y, local)) overlay_mark_subtile(x, y, scale, overlay_highlight_colour());
        }
    }
    // 5, 6: the line toward the heart; the centre while possessing.
    minimap_heart_line_draw(scale);
    const Camera* camera = player_current_camera(player_get(local));
    if (odd && camera && camera->kind == CAMERA_KIND_CREATURE) {
        const s32 h = overlay_half();
        overlay_plus(h, h, overlay_centre_colour(), overlay_centre_colour());
    }
}

// The compass letters' texts. They are numbered apart from texts 676 to 679, which hold the
// messages of the new-spell, new-room, new-trap and new-door events.
constexpr s32 COMPASS_TEXT_NORTH = 862;
constexpr s32 COMPASS_TEXT_EAST = 863;
constexpr s32 COMPASS_TEXT_SOUTH = 864;
constexpr s32 COMPASS_TEXT_WEST = 865;

void minimap_compass_draw(s32 x, s32 y) {
    const Camera* camera = player_current_camera(player_get(my_player_number));
    if (!camera) return;
    overlay_select_font();
    overlay_text_window_whole_screen();
    const u16 flags = ztDisplay.draw_flags;
    ztDisplay.draw_flags = ZT_DRAW_GHOST;
    const s32 s = overlay_scale();
    const u32 a = u32(camera->yaw) & ANGLE_MASK;
    const s64 sn = angle_sine(a), cs = angle_cosine(a);
    // The size of "N" centres all four letters, which keeps them on one circle; the extra 2 units
    // raise them slightly.
    const s32 half_w = (ZtTextStringWidth("N") * s) / 2, half_h = (ZtTextStringHeight("N") * s) / 2 + 2;
    const s32 cx = x + 58, cy = y + 58;
    // Offsets have 16 fraction bits and a radius of 50 units. They follow the same rotation as
    // overlay_rotated, so the letters turn with the marks: at yaw 0 north is at (0, -50) and east
    // at (50, 0).
    struct Letter {
        s32 text;
        s64 dx, dy;
    } letters[4] = {{COMPASS_TEXT_NORTH, -50 * sn, -50 * cs},
                    {COMPASS_TEXT_SOUTH, 50 * sn, 50 * cs},
                    {COMPASS_TEXT_EAST, 50 * cs, -50 * sn},
                    {COMPASS_TEXT_WEST, -50 * cs, 50 * sn}};
    for (const Letter& l : letters) {
        const s32 lx = cx + s32(l.dx >> 16) - half_w, ly = cy + s32(l.dy >> 16) - half_h;
        ZtTextDraw(lx / s, ly / s, overlay_text(l.text));
    }
    ztDisplay.draw_flags = flags;
}

// ---- The room status box --------------------------------------------------------------------------

void room_status_empty_tenths(const Room* room, s32 empty[3]) {
    const s32 capacity = room->total_capacity;
    // Tenths are those still empty: 12 used of 30 is 4 full tenths, so 6 empty. A room without
    // capacity reports 0, which draws as a full bar.
    empty[0] = capacity == 0 ? 0 : 10 - room->used_capacity * 10 / capacity;
    s64 stored, maximum;
    overlay_room_store(room, &stored, &maximum);
    empty[1] = maximum <= 0 ? 0 : s32(10 - std::clamp<s64>(stored, 0, maximum) * 10 / maximum);
    // An efficiency of 256 is a full bar. Rounding down on the full side means 255 still shows one
    // empty tenth.
    empty[2] = 10 - room->efficiency * 10 / 256;
    // Use above the capacity would give a negative count; the clamp turns it into a full bar.
    for (s32 i = 0; i < 3; ++i) empty[i] = std::clamp(empty[i], 0, 10);
}

void room_status_draw(s32 x, s32 y, const Room* room) {
    const s32 s = overlay_scale();
    if (const ZkSprite* box = gui_draw_gui2_sprite(kOverlayStatusBox)) ZtSpriteDraw(x / s, y / s, box);
    // The kind is checked against the table size before it is used as an index, and sprite 0 means
    // the kind has no icon.
    if (room->kind < ROOM_KINDS_TOTAL && room_kind_info[room->kind].sprite != 0)
        if (const ZkSprite* icon = gui_draw_gui2_sprite(room_kind_info[room->kind].sprite))
            ZtSpriteDraw((x - 2) / s, (y - 4) / s, icon);
    s32 empty[3];
    room_status_empty_tenths(room, empty);
    for (s32 i = 0; i < 3; ++i) {
        const s32 e = empty[i];
        if (e == 0) continue;
        // The empty part is painted over the box picture from the right end at x + 52, 2 units per
        // tenth: e = 3 covers x + 46 to x + 52. The bars are 8 units apart.
        ZtDrawBox((x + 52 - 2 * e) / s, (y + 8 * (i + 1)) / s, 2 * e / s, 4 / s, overlay_bar_colour());
    }
}

// ---- Chat messages ------------------------------------------------------------------------------

void chat_message_add(s32 player, const char* text) {
    ChatMessage* list = game.chat_messages;
    // Slot 0 is the newest message. The list moves down one slot, overlapping itself, hence
    // memmove; the message in the last slot is lost.
    std::memmove(&list[1], &list[0], sizeof(ChatMessage) * (CHAT_MESSAGES_COUNT - 1));
    ChatMessage& newest = list[0];
    // Clearing the whole text first supplies the terminator, since at most size - 1 characters are
    // copied. A null text leaves an empty message.
    std::memset(newest.text, 0, sizeof newest.text);
    if (text) {
        size_t length = 0;
        while (length < sizeof newest.text - 1 && text[length] != '\0') ++length;
        std::memcpy(newest.text, text, length);
    }
    newest.turn = game.GameTurn;
    newest.sender = u8(player);
    game.chat_message_count = u8(std::min<s32>(game.chat_message_count, CHAT_MESSAGES_COUNT - 1) + 1);
}

void chat_messages_expire() {
    s32 count = std::min<s32>(game.chat_message_count, CHAT_MESSAGES_COUNT);
    // Runs from oldest to newest. New messages enter at slot 0 with the current turn, so expired
    // ones form the tail, and after the decrement `count` is the slot just tested.
    for (s32 i = CHAT_MESSAGES_COUNT - 1; i >= 0; --i) {
        const u32 turn = game.chat_messages[i].turn;
        // The sum is 64-bit so that it cannot wrap. A message added on turn 1000 survives turn
        // 1400 and goes on turn 1401.
        if (i >= count || u64(turn) + kOverlayMessageTurns >= game.GameTurn) continue;
        --count;
        std::memset(game.chat_messages[count].text, 0, CHAT_MESSAGE_TEXT_SIZE);
    }
    game.chat_message_count = u8(count);
}

void chat_messages_draw() {
    overlay_select_font();
    overlay_text_window_whole_screen();
    ztDisplay.draw_flags &= ~ZT_DRAW_TEXT_ONE_COLOUR;
    const s32 s = overlay_scale();
    const s32 count = std::min<s32>(game.chat_message_count, CHAT_MESSAGES_COUNT);
    s32 y = 28;
    for (s32 i = 0; i < count; ++i) {
        const ChatMessage& message = game.chat_messages[i];
        char text[CHAT_MESSAGE_TEXT_SIZE];
        // The text is drawn from a local copy with its last byte forced to zero, so drawing ends
        // inside the buffer whatever the slot holds.
        std::memcpy(text, message.text, sizeof text);
        text[sizeof text - 1] = '\0';
        ZtTextDraw(180 / s, y / s, text);
        if (const ZkSprite* icon = gui_draw_gui2_sprite(kOverlaySenderIcons + message.sender)) ZtSpriteDraw(148 / s, y / s, icon);
        // Font heights are in pixels while y is in layout units, so the height is multiplied by
        // the scale here and divided out again when drawn.
        y += overlay_line_height() * s;
    }
}

// ---- The bonus timer ----------------------------------------------------------------------------

void bonus_timer_text(u32 end_turn, u32 game_turn, char* out, u32 size) {
    // The signed 64-bit difference lets a passed end turn come out negative and clamp to 0 instead
    // of wrapping. The number shown is half the turns left: end 1000 at turn 401 leaves 599 and
    // prints 00299.
    const s64 remaining = std::clamp<s64>(s64(end_turn) - s64(game_turn), 0, 99999);
    std::snprintf(out, size, "%05d", int(remaining / 2));
}

void bonus_timer_draw() {
    overlay_select_font();
    overlay_text_window_whole_screen();
    char text[16];
    bonus_timer_text(game.bonus_level_end_turn, game.GameTurn, text, sizeof text);
    const s32 s = overlay_scale();
    const s32 width = 10 * ZtTextStringWidth("0") * s;
    const s32 height = overlay_line_height() * s * 3 / 2;
    // Keeps the box 16 units from the right edge whatever the font width: a width of 80 puts x at
    // 544.
    const s32 x = kOverlayUnitsWidth - width - 16, y = 16;
    draw_tiled_box(x, y, width, height);
    // The text window becomes the box, so the centring flag centres within it and the y passed to
    // ZtTextDraw counts from its top. It is set back to the whole screen at the end for later
    // text.
    ZtTextSetWindow(x / s, y / s, width / s, height / s);
    const u16 flags = ztDisplay.draw_flags;
    ztDisplay.draw_flags = ZT_DRAW_TEXT_CENTRE;
    ZtTextDraw(0, (height / s - overlay_line_height()) / 2, text);
    ztDisplay.draw_flags = flags;
    overlay_text_window_whole_screen();
}

// ---- The brightness palettes --------------------------------------------------------------------

s32 palette_file_load(s32 palette_number, u8 apply) {
    palette_number = std::clamp(palette_number, 0, 4);
    // The number is recorded here and in the settings before the file is read, so both keep the
    // new choice even when loading fails and 0 is returned.
    overlay_palette_number = palette_number;
    game_settings.palette_level = u8(palette_number);
    char name[220];
    std::snprintf(name, sizeof name, "%s\\DATA\\pal%05d.dat", install_path, static_cast<int>(palette_number));
    // A palette is 256 colours of 3 bytes, 768 in all; a shorter read counts as a failure.
    if (!game_palette || ZtFileLoadAtBounded(name, game_palette, 768) != 768) {
        report_error("overlays", __LINE__, "Cannot load palette file %s", name);
        return 0;
    }
    // With `apply` zero the palette is only loaded into game_palette and the player's palette is
    // not set here.
    if (apply) player_set_palette(player_get(my_player_number), PLAYER_PALETTE_MAIN);
    return 1;
}

s32 palette_number_get() {
    return overlay_palette_number;
}
