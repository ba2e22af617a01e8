// The panel mini-map: the colour classes of the subtiles, the colour table by backdrop
// colour, and the turned, zoomed circle drawn from them.
#include "game/interface/panmap.h"

#include "game/core/map.h"
#include "game/core/player.h"
#include "game/core/position.h"
#include "game/core/setup.h"
#include "game/core/slab.h"
#include "game/core/structs.h"
#include "game/core/tools.h"
#include "game/fabric/door.h"
#include "game/interface/panel.h"
#include "library/dos/display.h"
#include "library/general/maths.h"

#include <algorithm>

// Zero-filled at start, and class 0 is MMC_HIDDEN, so a subtile shows nothing of its own until
// minimap_update_area has covered it.
u8 minimap_classes[256 * 256];

namespace {

constexpr s32 kPanmapRoomKinds = 16; // room kinds 1..16 have classes
constexpr s32 kPanmapDoorKinds = 4;  // door kinds 1..4 have classes
constexpr u8 kPanmapFlashColour = 31;
constexpr u8 kPanmapDoorOpenColour = 60;
constexpr u8 kPanmapDoorLockedColour = 79;
// Palette colours by owner 0..5. The first four entries also serve as the cycle of the ownerless
// rooms: panmap_turn_entries picks one by the low two bits of the game turn and writes it over
// owner 5's colour, so the 132 at the end is just a starting value.
constexpr u8 kPanmapRoomColours[MINIMAP_OWNERS] = {132, 92, 164, 183, 21, 132};
constexpr u8 kPanmapGroundColours[MINIMAP_OWNERS] = {131, 90, 163, 181, 20, 4};

// The circle of the last scale: per row its left and right (exclusive) pixel limits, per
// pixel its backdrop's index in the list, and the list of backdrop colours.
struct PanmapCircle {
    s32 scale_key;  // 256 / pixel scale; 0 before the first draw
    s32 diameter;   // pixels
    s32 origin_x, origin_y; // screen pixels of the last draw
    s16 left[MINIMAP_DIAMETER], right[MINIMAP_DIAMETER];
    u8 backdrop_index[MINIMAP_DIAMETER][MINIMAP_DIAMETER];
    u8 backdrops[256];
    s32 backdrop_count;
    s32 flashing_room; // room kind whose classes show the flash colour, -1 none
    s32 flashing_door; // door kind likewise
};
PanmapCircle panmap_circle = {0, 0, 0, 0, {}, {}, {}, {}, 0, -1, -1};
// Rows from backdrop_count on are stale or empty. The draw stays below that because each circle
// pixel stores an index into the same list.
u8 panmap_colours[256][256]; // [backdrop index][class]

u8 panmap_ghost(u8 a, u8 b) {
    return ghost_table[a * 256 + b];
}

// The slab owner as the classes count it: the low 3 bits, 7 taken as 4.
s32 panmap_owner(const SlabMapEntry* slab) {
    const s32 owner = slab->owner & 7;
    return owner == 7 ? 4 : owner;
}

// Kinds start at 1, so the first class used is 14. Room kind 2 of owner 3 gives 8 + 12 + 3 = 23,
// and kind 16 of owner 5 gives 109, the last value before MMC_DOOR. A higher kind would run into
// the door classes, hence the range checks in the callers.
u8 panmap_room_class(s32 kind, s32 owner) {
    return u8(MMC_ROOM + 6 * kind + owner);
}
// Door kind 4, locked, owner 5 gives 110 + 48 + 6 + 5 = 169, the last value before MMC_GROUND.
u8 panmap_door_class(s32 kind, s32 locked, s32 owner) {
    return u8(MMC_DOOR + 12 * kind + 6 * locked + owner);
}

// The blinking and cycling entries of one row of the table for this turn.
void panmap_turn_entries(u8* row, u8 backdrop) {
    // Tags are lit for three turns of every four; on a turn divisible by 4 they take the bare
    // backdrop colour and seem to vanish.
    const bool lit = (game.GameTurn & 3) != 0;
    row[MMC_DIG_TAG] = lit ? panmap_ghost(26, backdrop) : backdrop;
    row[MMC_GOLD_TAG] = lit ? panmap_ghost(140, backdrop) : backdrop;
    const u8 cycling = kPanmapRoomColours[game.GameTurn & 3];
    for (s32 kind = 1; kind <= kPanmapRoomKinds; ++kind) row[panmap_room_class(kind, 5)] = cycling;
}

void panmap_build_row(u8* row, u8 b) {
    // Every class first gets the backdrop itself, so classes without a line below, MMC_HIDDEN
    // among them, let the panel artwork show through. The fill has to come first, since the later
    // lines overwrite parts of it.
    for (s32 c = 0; c < 256; ++c) row[c] = b;
    row[MMC_WALL_MARK] = panmap_ghost(16, b);
    row[MMC_ROCK] = 0;
    row[MMC_GOLD] = panmap_ghost(140, b);
    row[MMC_LAVA] = 146;
    row[MMC_WATER] = 85;
    for (s32 kind = 1; kind <= kPanmapRoomKinds; ++kind)
        for (s32 owner = 0; owner < MINIMAP_OWNERS; ++owner)
            row[panmap_room_class(kind, owner)] = kPanmapRoomColours[owner];
    for (s32 kind = 1; kind <= kPanmapDoorKinds; ++kind)
        for (s32 owner = 0; owner < MINIMAP_OWNERS; ++owner) {
            row[panmap_door_class(kind, 0, owner)] = kPanmapDoorOpenColour;
            row[panmap_door_class(kind, 1, owner)] = kPanmapDoorLockedColour;
        }
    for (s32 owner = 0; owner < MINIMAP_OWNERS; ++owner) row[MMC_GROUND + owner] = kPanmapGroundColours[owner];
    // Comes last because it replaces the plain colour that the room loop gave to owner 5.
    panmap_turn_entries(row, b);
}

// Sets up the circle of the current scale: limits, and the backdrop read from the work
// screen at the origin (each pixel read is set to 255).
void panmap_setup_circle(s32 scale) {
    // The caller must have set the origin already, because the backdrop is read from there.
    PanmapCircle& c = panmap_circle;
    c.diameter = MINIMAP_DIAMETER / scale;
    c.backdrop_count = 0;
    // The rows built below hold plain colours. If an old kind stayed recorded here,
    // panmap_frame_colours would take its flash for already painted and skip it.
    c.flashing_room = c.flashing_door = -1;
    const s32 a = c.diameter / 2;
    for (s32 r = 0; r < c.diameter; ++r) {
        // w is the row's distance from the centre row and h half the width of the circle there.
        // With diameter 116, a is 58: row 57 has w 0 and spans columns 0 to 116, while row 115 has
        // w 58 and is empty. The max keeps the root's argument from going negative when the
        // diameter is odd.
        const s32 w = 1 - a + r;
        const s32 h = s32(ZtSqrL(u32(std::max(a * a - w * w, 0))));
        c.left[r] = s16(a - h);
        c.right[r] = s16(a + h);
    }
    u8* screen = ztDisplay.work_screen;
    const s32 pitch = ztDisplay.work_width;
    for (s32 r = 0; r < c.diameter; ++r)
        for (s32 x = c.left[r]; x < c.right[r]; ++x) {
            const s32 sx = c.origin_x + x, sy = c.origin_y + r;
            // A pixel off the screen counts as backdrop colour 0, so every pixel of the circle has
            // a valid index even when the panel is partly cut off.
            u8 colour = 0;
            const bool on_screen = screen && sx >= 0 && sy >= 0 && sx < pitch && sy < ztDisplay.work_height;
            if (on_screen) colour = screen[sy * pitch + sx];
            s32 index = 0;
            while (index < c.backdrop_count && c.backdrops[index] != colour) ++index;
            // A byte has 256 values, so the list can hold every colour that turns up and the index
            // stays within 0..255.
            if (index == c.backdrop_count && c.backdrop_count < 256) c.backdrops[c.backdrop_count++] = colour;
            c.backdrop_index[r][x] = u8(std::min(index, 255));
            if (on_screen) screen[sy * pitch + sx] = 255;
        }
    for (s32 i = 0; i < c.backdrop_count; ++i) panmap_build_row(panmap_colours[i], c.backdrops[i]);
}

// Gives the six classes of a room kind, or the twelve of a door kind, their plain colours
// or the flash colour.
void panmap_room_kind_colours(s32 kind, bool flash) {
    // Kind -1, meaning no flash, ends here, which lets panmap_frame_colours pass its old and new
    // kinds without testing them.
    if (kind < 1 || kind > kPanmapRoomKinds) return;
    for (s32 i = 0; i < panmap_circle.backdrop_count; ++i)
        for (s32 owner = 0; owner < MINIMAP_OWNERS; ++owner)
            panmap_colours[i][panmap_room_class(kind, owner)] =
                flash ? kPanmapFlashColour : kPanmapRoomColours[owner];
}
void panmap_door_kind_colours(s32 kind, bool flash) {
    if (kind < 1 || kind > kPanmapDoorKinds) return;
    for (s32 i = 0; i < panmap_circle.backdrop_count; ++i)
        for (s32 owner = 0; owner < MINIMAP_OWNERS; ++owner) {
            panmap_colours[i][panmap_door_class(kind, 0, owner)] = flash ? kPanmapFlashColour : kPanmapDoorOpenColour;
            panmap_colours[i][panmap_door_class(kind, 1, owner)] = flash ? kPanmapFlashColour : kPanmapDoorLockedColour;
        }
}

// The blink, the cycling neutral rooms and the flash of the kinds the side panel hovers.
void panmap_frame_colours() {
    PanmapCircle& c = panmap_circle;
    // Done on every frame, while the flash below repaints its classes just when the flashing kind
    // changes.
    for (s32 i = 0; i < c.backdrop_count; ++i) panmap_turn_entries(panmap_colours[i], c.backdrops[i]);
    // The flash is on in even turns and off in odd ones. With room kind 3 hovered, turn 10 paints
    // its classes in the flash colour; turn 11 makes room -1, which restores the plain colours.
    const bool odd = game.GameTurn & 1;
    const s32 room = (odd || gui_room_kind_hovered == 255) ? -1 : gui_room_kind_hovered;
    if (room != c.flashing_room) {
        panmap_room_kind_colours(c.flashing_room, false);
        panmap_room_kind_colours(room, true);
        c.flashing_room = room;
    }
    const s32 door = (odd || gui_door_kind_hovered == 255) ? -1 : gui_door_kind_hovered;
    if (door != c.flashing_door) {
        panmap_door_kind_colours(c.flashing_door, false);
        panmap_door_kind_colours(door, true);
        c.flashing_door = door;
    }
}

// Coordinates are subtiles in 16.16 fixed point, so the limit is 256 x 65536 - 1, the last
// fraction of subtile 255.
bool panmap_on_map(s64 v) {
    return v >= 0 && v <= 16777215;
}

} // namespace

u8 minimap_class_of(s32 x, s32 y) {
    const MapElement* element = map_element_at(x, y);
    const u8 flags = element->flags;
    const u32 data = element->data;
    // The revealed bits are read for players 0..3; for a higher local player number everything
    // counts as unrevealed.
    const bool revealed = my_player_number < 4 && ((data >> (MAPEL_REVEALED_SHIFT + my_player_number)) & 1);
    const SlabMapEntry* slab = slab_map_entry(x / SLAB_SUBTILES, y / SLAB_SUBTILES);
    const s32 kind = slab->kind;
    const s32 owner = panmap_owner(slab);
    // The order of the tests decides which class wins. Tags and gold come before the revealed
    // test, so they show on ground the player has not seen; everything after it needs revealed
    // ground.
    if (flags & MAPFL_TAG_A) return MMC_DIG_TAG;
    if (flags & MAPFL_TAG_B) return MMC_GOLD_TAG;
    if (flags & MAPFL_GOLD) return MMC_GOLD;
    if (!revealed) return MMC_HIDDEN;
    if (flags & MAPFL_ROOM) {
        const s32 room_kind = slab->room ? s32(room_get(slab->room)->kind) : 0;
        if (room_kind >= 1 && room_kind <= kPanmapRoomKinds) return panmap_room_class(room_kind, owner);
        // A room flag without a usable room record falls back to the owner's ground colour, as an
        // unknown kind would give a class outside the room range.
        return u8(MMC_GROUND + owner);
    }
    if (kind == SlK_ROCK) return MMC_ROCK;
    if (flags & MAPFL_WALL) return MMC_WALL_MARK;
    if (flags & MAPFL_DOOR) {
        // Thing 0 counts as no door, just like a null result.
        const Thing* door = find_door_at(x, y);
        if (!door || door == thing_get(0)) {
            report_error("panmap", __LINE__, "No door for flagged position");
            return MMC_HIDDEN;
        }
        const s32 door_kind = door->model;
        if (door_kind < 1 || door_kind > kPanmapDoorKinds) return MMC_HIDDEN;
        return panmap_door_class(door_kind, door->door_locked == 1 ? 1 : 0, owner);
    }
    if (flags & MAPFL_SOLID) return MMC_HIDDEN;
    if (kind == SlK_LAVA) return MMC_LAVA;
    if (kind == SlK_WATER) return MMC_WATER;
    return u8(MMC_GROUND + owner);
}

void minimap_update_area(s32 x, s32 y, s32 width, s32 height) {
    const s32 x0 = std::max(x, 0), y0 = std::max(y, 0);
    // The far edges come from the unclipped x and y, so a rectangle that starts off the map
    // shrinks and does not shift: x -1 with width 3 covers columns 0 and 1.
    const s32 x1 = std::min(x + width, MAP_SUBTILES - 1), y1 = std::min(y + height, MAP_SUBTILES - 1);
    for (s32 sy = y0; sy < y1; ++sy)
        for (s32 sx = x0; sx < x1; ++sx) minimap_classes[sy * MAP_SUBTILES + sx] = minimap_class_of(sx, sy);
}

void draw_panel_minimap(s32 x, s32 y, s32 zoom) {
    const s32 scale = screen_pixel_scale();
    PanmapCircle& c = panmap_circle;
    c.origin_x = x / scale;
    c.origin_y = y / scale;
    // Only a change of scale, or the 0 left by minimap_forget_screen, reads the backdrop again. A
    // moved origin alone keeps the old one.
    if (256 / scale != c.scale_key) {
        c.scale_key = 256 / scale;
        panmap_setup_circle(scale);
    }
    panmap_frame_colours();
    const Camera* camera = player_current_camera(player_get(my_player_number));
    u8* screen = ztDisplay.work_screen;
    if (!camera || !screen) return;
    // The centre is cut to whole subtiles, so the picture moves in subtile steps.
    const s64 cx = camera->position.x >> 8, cy = camera->position.y >> 8;
    const u32 theta = u32(-camera->yaw) & ANGLE_MASK;
    const s64 sn = angle_sine(theta), cs = angle_cosine(theta);
    const s64 zm = zoom;
    // (dx, dy) is the map step for one pixel to the right and (rx, ry) for one row down, both in
    // 16.16. At zoom 256 and no turn a pixel step is exactly one subtile.
    const s64 dx = cs * zm / 256, dy = -zm * sn / 256;
    const s64 rx = sn * zm / 256, ry = cs * zm / 256;
    // k is half the diameter measured in subtiles. Going back k along both step directions puts
    // the camera at the circle's middle: diameter 116 at zoom 256 gives k 58, so unturned and with
    // cx 100, column 58 falls on subtile 100.
    const s64 k = s64(c.diameter) * zm / 512;
    s64 row_x = cx * 65536 - (sn * k + cs * k), row_y = cy * 65536 - (cs * k - sn * k);
    const s32 pitch = ztDisplay.work_width;
    for (s32 r = 0; r < c.diameter; ++r, row_x += rx, row_y += ry) {
        const s32 sy = c.origin_y + r;
        if (sy < 0 || sy >= ztDisplay.work_height) continue;
        s32 left = c.left[r], right = c.right[r];
        // A row is a straight line across a square map, so its pixels on the map form one unbroken
        // run. Trimming both ends is therefore enough to keep every lookup between them on the
        // map; a row wholly outside ends with left equal to right.
        auto inside = [&](s32 col) {
            return panmap_on_map(row_x + col * dx) && panmap_on_map(row_y + col * dy);
        };
        while (right > left && !inside(right - 1)) --right;
        while (left < right && !inside(left)) ++left;
        left = std::max(left, -c.origin_x);
        right = std::min(right, pitch - c.origin_x);
        u8* out = screen + sy * pitch + c.origin_x;
        for (s32 col = left; col < right; ++col) {
            const s64 mx = (row_x + col * dx) >> 16, my = (row_y + col * dy) >> 16;
            const u8 cls = minimap_classes[(my & 255) * 256 + (mx & 255)];
            out[col] = panmap_colours[c.backdrop_index[r][col]][cls];
        }
    }
}

namespace {

// The work screen's byte of a circle pixel, or null outside the circle or the screen.
u8* panmap_pixel(s32 x, s32 y) {
    const PanmapCircle& c = panmap_circle;
    u8* screen = ztDisplay.work_screen;
    // y is checked before it indexes the row limits. A diameter of 0, before the first draw or
    // after a forget, fails here for any y.
    if (!screen || y < 0 || y >= c.diameter || x < c.left[y] || x >= c.right[y]) return nullptr;
    const s32 sx = c.origin_x + x, sy = c.origin_y + y;
    if (sx < 0 || sy < 0 || sx >= ztDisplay.work_width || sy >= ztDisplay.work_height) return nullptr;
    return screen + sy * ztDisplay.work_width + sx;
}

} // namespace

void minimap_plot_pixel(s32 x, s32 y, u8 colour) {
    if (u8* at = panmap_pixel(x, y)) *at = colour;
}

void minimap_plot_pixel_translucent(s32 x, s32 y, u8 colour) {
    // Blends with the pixel as it is now, so it belongs after the mini-map is drawn, and plotting
    // the same place twice blends twice.
    if (u8* at = panmap_pixel(x, y)) *at = ghost_table[colour * 256 + *at];
}

u8 minimap_colour_for(s32 backdrop, u8 minimap_class) {
    if (backdrop < 0 || backdrop >= panmap_circle.backdrop_count) return 0;
    return panmap_colours[backdrop][minimap_class];
}

s32 minimap_backdrop_count() {
    return panmap_circle.backdrop_count;
}

u8 minimap_backdrop_colour(s32 backdrop) {
    if (backdrop < 0 || backdrop >= panmap_circle.backdrop_count) return 0;
    return panmap_circle.backdrops[backdrop];
}

void minimap_forget_screen() {
    // No pixel scale up to 256 gives key 0, so the next draw must set the circle up again. The
    // artwork has to be repainted before that draw, or the old mini-map pixels would be read as
    // backdrop.
    panmap_circle.scale_key = 0;
    panmap_circle.diameter = 0;
    panmap_circle.backdrop_count = 0;
    panmap_circle.flashing_room = panmap_circle.flashing_door = -1;
}
