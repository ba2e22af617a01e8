// The quarter-turn view: the walk over the screen, its projection, its tiles and its list
// drawer. It shares the render list pool and depth lists with the 3D view.
#include "game/render/quarter.h"

#include "game/core/map.h"
#include "game/core/place.h"
#include "game/core/player.h"
#include "game/core/position.h"
#include "game/core/setup.h"
#include "game/core/structs.h"
#include "game/core/thing.h"
#include "game/core/tools.h"
#include "game/render/camera.h"
#include "game/render/engine.h"
#include "game/render/engine3d.h"
#include "game/render/marks.h"
#include "game/render/poly.h"
#include "game/render/things.h"
#include "library/dos/display.h"
#include "library/dos/screen.h"

#include <algorithm>

// Draws the map from above at one of four fixed headings. quad_view_render fills the shared quad
// frame state, sets up the drawing targets, empties the render list and takes the pointer pick,
// then walks the window column by column, nearest row first. Each visited subtile puts its floor,
// cube faces, cube tops and things into depth lists chosen by their ground height on the screen.
// Nothing is drawn until the walk is over; then quad_draw_list empties the lists from the farthest
// to the nearest. The functions that read quad therefore work only after quad_view_render has
// filled it, while quad_project takes all it needs from the camera and the local player.
const QuadrantTables quadrant_tables = {
    {0, -1, 0, 1}, {1, 0, -1, 0}, // one tile down the screen
    {1, 0, -1, 0}, {0, 1, 0, -1}, // one tile to the right
    {0, 1, 1, 0},  {0, 0, 1, 1},  // the top-left corner of a tile
    {0, 0, 1, 1},  {0, 1, 1, 0},  {0, 1, 0, 1},
};

namespace {

// Zoom 65536 gives a tile size of 65536 x 32 / 256 = 8192, which is 32 game-screen units. Only at
// exactly this zoom are tiles copied by tile_draw; below it they go through the triangle drawer.
constexpr s32 kFullZoom = 65536;
constexpr s32 kQuadLastList = RENDER_DEPTH_LISTS - 2; // 702
constexpr u16 kQuadDigTagTexture = 578;
constexpr u16 kQuadGoldTagTexture = 579;
constexpr s32 kQuadFlagTurns = 40;
constexpr u8 kQuadThingHidden = 0x01;
// Both arrays are indexed by thing number and live across frames, since they count turns. The
// count is capped at kQuadFlagTurns, so it fits a byte and stays at the value that shows the flag.
u8 quad_flag_seen_turns[THINGS_COUNT];
u32 quad_flag_seen_turn[THINGS_COUNT];

// The frame being built.
struct QuadFrame {
    s32 q;
    s32 t;              // tile size, 1/256 game-screen unit
    s32 width, height;  // view window, game-screen units
    // The bit of the local player in a map element's data. With a mask of 0 every subtile counts
    // as unrevealed.
    u32 revealed_mask;
    bool full_zoom;
    const Camera* camera;
};
QuadFrame quad;

// Rounds toward minus infinity for a positive b, where plain division rounds toward zero: -1 / 256
// gives -1 here, not 0. Without it the subtiles on both sides of the map's zero edge would share
// one number.
s64 quad_floor_div(s64 a, s64 b) {
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// A map offset turned by q into (across, down) screen order.
void quad_turn(s32 q, s32 dx, s32 dy, s32* across, s32* down) {
    // The right and down steps in quadrant_tables undo this turn, so both must change together. At
    // q = 1 a step of +1 in map y goes right on the screen and +1 in map x goes up.
    switch (q & 3) {
        case 0: *across = dx, *down = dy; break;
        case 1: *across = dy, *down = -dx; break;
        case 2: *across = -dx, *down = -dy; break;
        default: *across = -dy, *down = dx; break;
    }
}

const MapElement* quad_element(s32 x, s32 y) {
    return map_element_at(x, y);
}
bool quad_revealed(const MapElement* e) {
    return (e->data & quad.revealed_mask) != 0;
}

// The light of the corner at subtile corner (x, y): the light map value of the subtile
// south-east of it, 0 unless all four subtiles around the corner are revealed.
s32 quad_corner_light(s32 x, s32 y) {
    // The loop below reads the subtiles at x - 1 and y - 1 too, so a corner on the map's first
    // edge has no full set of four and stays dark.
    if (x < 1 || y < 1 || x > 255 || y > 255) return 0;
    for (s32 j = y - 1; j <= y; ++j)
        for (s32 i = x - 1; i <= x; ++i)
            if (!quad_revealed(quad_element(i, j))) return 0;
    return game.light_map[y][x];
}

// The corner's shade at level k, 16.16 levels.
s32 quad_corner_shade(s32 light, s32 noise_base, s32 k) {
    // The light counts 256 to a level and the final shift makes it 16.16. Noise moves it by -256
    // to +1760; the lower bound of 257 keeps the result above 0, and a light of 0 gets no noise,
    // so unrevealed corners stay fully dark. A light of 0x3E00 can reach 17632, almost level 69,
    // which is past the 64 levels the gradient drawer clamps to.
    s32 value = light;
    if (k >= 0 && k <= 8 && light >= 257 && light <= 0x3E00)
        value = light - 256 + (random_offset_table[(noise_base + k) & 511] & 63) * 32;
    return value << 8;
}

MapTileElement* quad_tile_new(s32 list, s32 x, s32 y, s32 w, s32 h, u8 orientation, s32 texture, s32 type,
                              const s32 shade[4]) {
    // Returns null when no element can be had; the tile is then left out of the frame and the walk
    // goes on.
    auto* e = static_cast<MapTileElement*>(render_element_new(list, sizeof(MapTileElement), REK_MAP_TILE));
    if (!e) return nullptr;
    e->orientation = orientation;
    e->texture = texture;
    e->x = x;
    e->y = y;
    e->width = w;
    e->height = h;
    for (int i = 0; i < 4; ++i) e->shade[i] = shade[i];
    e->type = type;
    return e;
}

// The things of a revealed subtile into the list.
void quad_things_emit(const MapElement* e) {
    u32 number = (e->data & MAPEL_THING_MASK) >> MAPEL_THING_SHIFT;
    // The step limit ends the loop even if the chain of things should run in a circle.
    for (s32 steps = 0; number != 0 && steps < THINGS_COUNT; ++steps) {
        Thing* t = thing_get(number);
        const u32 this_number = number;
        // Taken before the hidden test, so a skipped thing does not cut off those behind it in the
        // chain.
        number = t->next_on_subtile;
        if (t->draw_flags & kQuadThingHidden) continue;
        QuadProjection p;
        quad_project(t->position, quad.camera, &p);
        const s32 s = screen_pixel_scale();
        const u8 draw_class = u8(t->draw_mode_flags >> 2);
        // Lists are drawn from high to low. Three lists nearer than its ground point puts a thing
        // after the ground tile it stands on, even when it stands at that tile's far edge.
        const s32 list = std::clamp(p.list - 3, 0, kQuadLastList);
        switch (draw_class) {
            case 2:
            case 6: {
                auto* el = static_cast<ThingElement*>(
                    render_element_new(list, sizeof(ThingElement), draw_class == 6 ? REK_THING_DUNGEON_ONLY : REK_THING));
                if (!el) break;
                el->thing = this_number;
                el->x = p.x / s;
                el->y = p.y / s;
                el->depth = p.list;
                // The flower goes into list 1, so it is drawn after everything in lists 2 and up
                // and is not covered by walls there. It is raised by a twelfth of the creature's
                // height plus its model's own offset.
                if (t->thing_class == TCls_Creature) {
                    auto* f = static_cast<StatusFlowerElement*>(
                        render_element_new(1, sizeof(StatusFlowerElement), REK_STATUS_FLOWER));
                    if (f) {
                        f->thing = this_number;
                        f->x = p.x / s;
                        f->y = (p.y - (creature_flower_heights[t->model % 32] + t->height) / 12) / s;
                        f->depth = 1;
                    }
                }
                break;
            }
            case 4: {
                auto* n = static_cast<NumberElement*>(render_element_new(1, sizeof(NumberElement), REK_NUMBER));
                if (!n) break;
                n->x = p.x / s;
                n->y = p.y / s;
                n->value = s32(t->gold_amount);
                break;
            }
            case 5: {
                // The flag shows once it has been drawn on kQuadFlagTurns turns in a row.
                const u32 turn = game.GameTurn;
                u8& seen = quad_flag_seen_turns[this_number % THINGS_COUNT];
                u32& last = quad_flag_seen_turn[this_number % THINGS_COUNT];
                // Several frames within one game turn count once, because last == turn changes
                // nothing. A turn in which the thing was not reached, for example because it was
                // scrolled out of view, sets the count back to 0.
                if (last + 1 == turn)
                    seen = u8(std::min<s32>(seen + 1, kQuadFlagTurns));
                else if (last != turn)
                    seen = 0;
                last = turn;
                if (seen != kQuadFlagTurns) break;
                // The room number is stored in two bytes, low byte first.
                const u16 room = u16(t->class_data[0] | (t->class_data[1] << 8));
                auto* pole = static_cast<RoomFlagElement*>(render_element_new(list, sizeof(RoomFlagElement), REK_ROOM_FLAG_POLE));
                if (pole) {
                    pole->room = room;
                    pole->x = p.x / s;
                    pole->y = p.y / s;
                }
                // The pole keeps the thing's depth, so nearer walls can cover it, while the flag
                // in list 1 is drawn over them.
                auto* flag = static_cast<RoomFlagElement*>(render_element_new(1, sizeof(RoomFlagElement), REK_ROOM_FLAG));
                if (flag) {
                    flag->room = room;
                    flag->x = p.x / s;
                    flag->y = p.y / s;
                }
                break;
            }
            default: break;
        }
    }
}

// The outline of one slab at the selection box's first corner.
void quad_selection_outline() {
    const SelectionBox& box = selection_box;
    const s32 x0 = s32(box.x0), y0 = s32(box.y0);
    const s32 top = 5 * 256, bottom = s32(std::min<u32>(box.height, 8)) * 256;
    const u8 ramp = u8(box.style & 1);
    const s32 s = screen_pixel_scale();
    auto line = [&](s32 ax, s32 ay, s32 az, s32 bx, s32 by, s32 bz, s32 extra) {
        // Map positions are unsigned 16-bit, so an end point past the map's edge would wrap to the
        // far side; clamping keeps it on the border.
        MapPosition a{u16(std::clamp(ax, 0, 65535)), u16(std::clamp(ay, 0, 65535)), u16(std::clamp(az, 0, 65535))};
        MapPosition b{u16(std::clamp(bx, 0, 65535)), u16(std::clamp(by, 0, 65535)), u16(std::clamp(bz, 0, 65535))};
        QuadProjection pa, pb;
        quad_project(a, quad.camera, &pa);
        quad_project(b, quad.camera, &pb);
        // The depth comes from the first end point alone, and height does not affect it, so an
        // upright edge sorts by the ground point it stands on.
        const s32 list = std::clamp(pa.list + extra, 0, kQuadLastList);
        auto* e = static_cast<LineElement*>(render_element_new(list, sizeof(LineElement), REK_LINE));
        if (!e) return;
        e->x0 = pa.x / s;
        e->y0 = pa.y / s;
        e->x1 = pb.x / s;
        e->y1 = pb.y / s;
        e->ramp = ramp;
    };
    const s32 side = 3 * 256;
    for (const s32 z : {top, bottom}) {
        // Each side of the slab is cut into three pieces one subtile long, so that every piece
        // gets a depth of its own and can pass behind one wall and in front of the next.
        for (s32 k = 0; k < 3; ++k) {
            const s32 a = k * 256, b = (k + 1) * 256;
            line(x0 + a, y0, z, x0 + b, y0, z, 0);
            line(x0 + a, y0 + side, z, x0 + b, y0 + side, z, 0);
            line(x0, y0 + a, z, x0, y0 + b, z, 0);
            line(x0 + side, y0 + a, z, x0 + side, y0 + b, z, 0);
        }
    }
    for (const s32 cx : {x0, x0 + side})
        for (const s32 cy : {y0, y0 + side}) line(cx, cy, bottom, cx, cy, top, 0);
}

// The pointer pick of the frame: floor, hit and wall-top subtiles with their fractions.
// (start_x, start_y) is the subtile at the window's top-left corner, which sticks out past
// that corner by (corner_x, corner_y), 1/256 game-screen units.
void quad_pointer_pick(s32 start_x, s32 start_y, s32 corner_x, s32 corner_y, s32 window_x, s32 window_y) {
    const s32 q = quad.q, t = quad.t;
    const s32 s = screen_pixel_scale();
    const s32 px = ztDisplay.pointer_x * s, py = get_mouse_y();
    pointer_pick.view_x = (px - window_x) / s;
    pointer_pick.view_y = (py - window_y) / s;
    pointer_pick.element = nullptr;
    // Measured from the top-left subtile's corner on the screen.
    const s64 across = (s64(px - window_x) * 256 + corner_x) * 256 / t;
    const s64 along0 = s64(py - window_y) * 256 + corner_y;
    // A surface i cubes high is drawn i x t / 2 further up the screen, so the ground point under
    // it lies that far below the pointer. At t = 8192 level 2 looks 8192, or 32 units, further
    // down. Going upward, each solid cube found replaces the hit before it, so the highest one
    // wins.
    for (s32 i = 0; i < 8; ++i) {
        const s64 along = (along0 + s64(i) * (t / 2)) * 256 / t;
        const s64 mx = across * quadrant_tables.right_dx[q] + along * quadrant_tables.down_dx[q] + s64(start_x) * 256;
        const s64 my = across * quadrant_tables.right_dy[q] + along * quadrant_tables.down_dy[q] + s64(start_y) * 256;
        const s64 sx = quad_floor_div(mx, 256) + quadrant_tables.pick_dx[q];
        const s64 sy = quad_floor_div(my, 256) + quadrant_tables.pick_dy[q];
        // A candidate off the map is skipped and leaves the values of the lower levels, or of an
        // earlier frame, in place.
        if (sx < 0 || sy < 0 || sx > 254 || sy > 254) continue;
        const s32 fx = s32(mx & 255), fy = s32(my & 255);
        MapElement* e = map_element_at(s32(sx), s32(sy));
        // Level 0 is the floor and counts as hit without a test, giving the higher levels
        // something to replace. Level i above it tests bit i - 1, the cube whose top lies at that
        // height.
        if (i == 0) {
            pointer_pick.floor_x = pointer_pick.hit_x = s32(sx);
            pointer_pick.floor_y = pointer_pick.hit_y = s32(sy);
            pointer_pick.hit_fx = fx;
            pointer_pick.hit_fy = fy;
            pointer_pick.element = e;
        } else if (map_element_column(e)->solid_mask & (1u << (i - 1))) {
            pointer_pick.hit_x = s32(sx);
            pointer_pick.hit_y = s32(sy);
            pointer_pick.hit_fx = fx;
            pointer_pick.hit_fy = fy;
            pointer_pick.element = e;
        }
        // The wall-top subtile is taken at height 5 whether or not a cube is there.
        if (i == 5) {
            pointer_pick.wall_top_x = s32(sx);
            pointer_pick.wall_top_y = s32(sy);
            pointer_pick.wall_top_fx = fx;
            pointer_pick.wall_top_fy = fy;
        }
    }
    pointer_pick.plane[0] = u16(pointer_pick.floor_x * 256 + pointer_pick.hit_fx);
    pointer_pick.plane[1] = u16(pointer_pick.floor_y * 256 + pointer_pick.hit_fy);
    pointer_pick.surface[0] = u16(pointer_pick.hit_x * 256 + pointer_pick.hit_fx);
    pointer_pick.surface[1] = u16(pointer_pick.hit_y * 256 + pointer_pick.hit_fy);
}

// The tiles and things of one subtile, its ground square's top-left corner at (x, y) in
// 1/256 units; `line` is the column's occlusion line.
void quad_subtile_emit(s32 sx, s32 sy, s32 x, s32 y, s32* line) {
    // Keeps the corners at sx + 1 and sy + 1 within the 255 that quad_corner_light accepts.
    if (sx < 1 || sy < 1 || sx > 254 || sy > 254) return;
    const MapElement* e = quad_element(sx, sy);
    if ((e->data & MAPEL_COLUMN_MASK) == 0) return;
    const bool revealed = quad_revealed(e);
    // An unrevealed subtile is drawn with one common column and, further down, without tags or
    // things, so nothing about its real contents reaches the screen.
    const Column& column = revealed ? game.columns[e->data & MAPEL_COLUMN_MASK]
                                    : game.columns[game.unrevealed_column & MAPEL_COLUMN_MASK];
    const s32 q = quad.q, t = quad.t;
    // Corner lights: north-west, north-east, south-east, south-west of the subtile.
    const s32 light[4] = {quad_corner_light(sx, sy), quad_corner_light(sx + 1, sy), quad_corner_light(sx + 1, sy + 1),
                          quad_corner_light(sx, sy + 1)};
    // The offsets 4, 17 and 21 repeat the steps of this formula, so neighbours pick the same noise
    // for a shared corner while the sum stays below 256. Subtile (10, 5) has base 125 and its
    // north-east corner 129, which is the base of (11, 5).
    const s32 base = (sy * 17 + sx * 4) & 255;
    const s32 noise[4] = {base, base + 4, base + 21, base + 17};
    // Map corner (NW, NE, SE, SW) at screen corner (TL, TR, BR, BL) by q.
    static const u8 kCornerAt[4][4] = {{0, 1, 2, 3}, {1, 2, 3, 0}, {2, 3, 0, 1}, {3, 0, 1, 2}};
    auto shades_at = [&](s32 k, s32 out[4]) {
        for (int c = 0; c < 4; ++c) {
            const int m = kCornerAt[q][c];
            out[c] = quad_corner_shade(light[m], noise[m], k);
        }
    };
    // The depth follows the far edge of the ground square, the same measure quad_project gives for
    // things. All tiles of the subtile, however high, share this list.
    const s32 list = std::clamp(quad.height - (y >> 8) + 64, 0, kQuadLastList);
    const s32 bottom = y + t;
    const u8 flags = revealed ? e->flags : 0;
    const u16 mask = column.solid_mask;
    const u8 orient = u8(q);
    // The column is walked from the nearest row back and each subtile from the bottom up, so *line
    // holds the highest edge reached so far. A tile that does not rise above it is taken as
    // covered and dropped; any other tile is added and moves the line up. Emitting in another
    // order would drop visible tiles.
    auto emit = [&](s32 top, s32 h, u8 o, s32 texture, s32 type, const s32 sh[4]) {
        if (top >= *line) return;
        quad_tile_new(list, x, top, t, h, o, texture, type, sh);
        *line = top;
    };
    s32 sh[4];
    // The floor is left out when a cube stands on it, as the run's top and faces take its place.
    if ((mask & 1) == 0 && column.floor_texture != 0) {
        shades_at(0, sh);
        if (flags & MAPFL_TAG_A)
            emit(bottom - t, t, orient, kQuadDigTagTexture, QTT_DIG_TAG, sh);
        else
            emit(bottom - t, t, orient, column.floor_texture, QTT_TEXTURED, sh);
    }
    // The runs of cubes: faces toward the viewer, then the run's top.
    const s32 face = (q + 2) & 3;
    // The two map corners at the bottom of the screen square, between which the faces toward the
    // viewer stand.
    const int front_left = kCornerAt[q][3], front_right = kCornerAt[q][2];
    s32 k = 0;
    s32 edge = bottom;
    while (k < 8) {
        if (!(mask & (1u << k)) || column.cubes[k] == 0) {
            // A gap: levels above it move the position up only when a run floats above.
            s32 next = k;
            while (next < 8 && !((mask & (1u << next)) && column.cubes[next] != 0)) ++next;
            if (next >= 8) break;
            // Each empty level still takes up t / 2 on the screen, so a run that starts at level 3
            // above the floor begins 3 x t / 2 higher.
            edge -= (next - k) * (t / 2);
            k = next;
            continue;
        }
        s32 last = k;
        while (last < 8 && (mask & (1u << last)) && column.cubes[last] != 0) {
            const u16 cube = column.cubes[last];
            // The upper corners use level last + 1 and the lower ones level last, so a cube's
            // upper shades equal the lower shades of the cube on top of it and no seam shows
            // between them.
            const s32 fsh[4] = {quad_corner_shade(light[front_left], noise[front_left], last + 1),
                                quad_corner_shade(light[front_right], noise[front_right], last + 1),
                                quad_corner_shade(light[front_right], noise[front_right], last),
                                quad_corner_shade(light[front_left], noise[front_left], last)};
            edge -= t / 2;
            // Side faces stay upright at every heading, hence orientation 0; only floors and tops
            // turn with the view.
            emit(edge, t / 2, 0, game.cubes[cube & 511].textures[face], QTT_TEXTURED, fsh);
            ++last;
        }
        // last is now one past the highest cube of the run, the level of its top surface. It can
        // be 8, which is why quad_corner_shade accepts levels up to 8.
        shades_at(last, sh);
        const u16 top_cube = column.cubes[last - 1];
        // Tags cover only the run that stands on the ground, never one floating above a gap, and
        // the gold tag wins when both flags are set.
        if (k == 0 && (flags & MAPFL_TAG_B))
            emit(edge - t, t, orient, kQuadGoldTagTexture, QTT_GOLD_TAG, sh);
        else if (k == 0 && (flags & MAPFL_TAG_A))
            emit(edge - t, t, orient, kQuadDigTagTexture, QTT_DIG_TAG, sh);
        else
            emit(edge - t, t, orient, game.cubes[top_cube & 511].textures[CUBE_TOP_FACE], QTT_TEXTURED, sh);
        k = last;
    }
    if (revealed) quad_things_emit(e);
}

s32 quad_tile_texture(const MapTileElement* e) {
    if (e->type == QTT_DIG_TAG) return kQuadDigTagTexture;
    if (e->type == QTT_GOLD_TAG) return kQuadGoldTagTexture;
    return e->texture;
}

// The corners of a tile's texture, top-left, top-right, bottom-right, bottom-left, by
// orientation, in the same turns the square-tile drawer's flags give.
void quad_texture_corners(u8 orientation, s32 u[4], s32 v[4]) {
    static const s32 kX[4] = {0, 31, 31, 0}, kY[4] = {0, 0, 31, 31};
    const u8 o = orientation & 3;
    for (int c = 0; c < 4; ++c) {
        s32 a = kX[c], b = kY[c];
        // Mirroring comes before the swap of axes, as in tile_draw, which mirrors its two indices
        // first and then exchanges their roles. The other order would turn tiles differently at
        // full zoom than at the smaller ones.
        if (quadrant_tables.mirror_a[o]) a = 31 - a;
        if (quadrant_tables.mirror_b[o]) b = 31 - b;
        if (quadrant_tables.transpose[o]) std::swap(a, b);
        u[c] = a << 16;
        v[c] = b << 16;
    }
}

void quad_tile_draw(const MapTileElement* e) {
    const s32 number = quad_tile_texture(e);
    // A texture number out of range or without a loaded block draws nothing.
    if (number < 0 || number >= kTextureBlocks || !texture_block_pointers[number]) return;
    const u8* texels = texture_block_pointers[number];
    const s32 s = screen_pixel_scale();
    const s32 x = (e->x >> 8) / s, y = (e->y >> 8) / s;
    if (quad.full_zoom) {
        TileDrawRequest r{};
        r.texels = texels;
        r.x = x;
        r.y = y;
        // The tile copier takes whole light levels, so the 16 fraction bits are dropped here; the
        // triangle path below passes the shades on in full.
        r.shade_top_left = e->shade[0] >> 16;
        r.shade_top_right = e->shade[1] >> 16;
        r.shade_bottom_right = e->shade[2] >> 16;
        r.shade_bottom_left = e->shade[3] >> 16;
        const u8 o = e->orientation & 3;
        r.mirror_a = quadrant_tables.mirror_a[o];
        r.mirror_b = quadrant_tables.mirror_b[o];
        r.transpose = quadrant_tables.transpose[o];
        // The selectors stand for widths of 16 and 32 and heights of 8, 16 and 32 pixels. At pixel
        // scale 1 a full-zoom floor is 32 x 32 and gives 1 and 2, a cube face 32 x 16 gives 1 and
        // 1; at scale 2 the face is 16 x 8 and gives 0 and 0.
        r.width_selector = std::min(((e->width >> 8) / s) >> 5, 1);
        r.height_selector = std::min(((e->height >> 8) / s) >> 4, 2);
        tile_draw(&r);
        return;
    }
    s32 u[4], v[4];
    quad_texture_corners(e->orientation, u, v);
    // The far edges are rounded from the exact sum, not added to the rounded x and y. The next
    // tile starts from the same sum, so the two meet without a gap or an overlap.
    const s32 x1 = ((e->x + e->width) >> 8) / s, y1 = ((e->y + e->height) >> 8) / s;
    const PolyVertex tl{x, y, u[0], v[0], e->shade[0]}, tr{x1, y, u[1], v[1], e->shade[1]},
        br{x1, y1, u[2], v[2], e->shade[2]}, bl{x, y1, u[3], v[3], e->shade[3]};
    poly_texture = texels;
    // The gradient drawer returns at once in any other mode. It also drops triangles whose corners
    // do not run clockwise on the screen, so both calls below keep that order.
    poly_render_mode = PRM_TEXTURE_LIT;
    poly_draw_triangle_gradient(&tl, &tr, &br);
    poly_draw_triangle_gradient(&tl, &br, &bl);
}

} // namespace

s32 quad_quarter_turn(s32 heading) {
    // A full circle is 2048, so a quarter is 512; adding half of that picks the nearest quarter.
    // Heading 200 gives 0, 300 gives 1, and 1800 comes round to 0 through the mask.
    return ((heading + 256) >> 9) & 3;
}

bool quad_project(const MapPosition& position, const Camera* camera, QuadProjection* out) {
    const Player* local = player_get(my_player_number);
    const s32 width = local->view_width, height = local->view_height;
    const s32 q = quad_quarter_turn(camera->yaw & 2047);
    const s32 zoom = camera->zoom;
    // The same tile size as in the walk, with zoom capped at full. At full zoom it is 8192, so a
    // map distance of 256, one subtile, becomes 32 units.
    const s64 a = s64(std::min(zoom, kFullZoom)) * 32 / 256;
    s32 dx, dy;
    quad_turn(q, s32(position.x) - s32(camera->position.x), s32(position.y) - s32(camera->position.y), &dx, &dy);
    const s32 sx = width / 2 + s32((a * dx) >> 16);
    // The ground point's height on the screen, in 1/256 units and without the position's z. The
    // depth list is taken from it before z moves the point up, so a flying thing sorts by the spot
    // beneath it. A z of 256 raises the point 16 units at full zoom.
    const s64 g = s64(height / 2) * 256 + ((a * dy) >> 8);
    out->x = sx;
    out->list = s32(height - (g >> 8) + 64);
    out->y = s32((g - ((a * position.z * 128 / 256) >> 8)) >> 8);
    // The point is filled in even when it lies outside the window; the result only tells whether
    // it is inside.
    return out->x >= 0 && out->x < width && out->y >= 0 && out->y < height;
}

void quad_draw_list(const Camera* camera) {
    thing_under_pointer = nullptr;
    const s32 flower_scale = screen_pixel_scale() == 1 ? 0x3000 : 4096;
    u8* const base = render_pool_base();
    // From the farthest list to the nearest, so nearer elements paint over those behind them.
    for (s32 list = RENDER_DEPTH_LISTS - 1; list >= 0; --list) {
        for (u32 at = render_depth_lists[list]; at != 0;) {
            // Links hold the element's offset in the pool plus 1, which leaves 0 free to mark the
            // end of a list.
            const auto* head = reinterpret_cast<const RenderElementHead*>(base + at - 1);
            at = head->next;
            switch (head->kind) {
                case REK_THING:
                    near_thing_element_draw(camera, reinterpret_cast<const ThingElement*>(head));
                    break;
                // The dungeon view's own sprites (kind 18) show under the dungeon camera only.
                case REK_LINE: {
                    const auto* e = reinterpret_cast<const LineElement*>(head);
                    view_draw_line_element(e->x0, e->y0, e->x1, e->y1, e->ramp);
                    break;
                }
                case REK_STATUS_FLOWER: {
                    const auto* e = reinterpret_cast<const StatusFlowerElement*>(head);
                    status_flower_draw(e->x, e->y, thing_get(e->thing), flower_scale);
                    break;
                }
                case REK_MAP_TILE: quad_tile_draw(reinterpret_cast<const MapTileElement*>(head)); break;
                case REK_NUMBER: number_draw(reinterpret_cast<const NumberElement*>(head)); break;
                case REK_ROOM_FLAG_POLE: room_flag_pole_draw(reinterpret_cast<const RoomFlagElement*>(head)); break;
                case REK_ROOM_FLAG: room_flag_draw(reinterpret_cast<const RoomFlagElement*>(head)); break;
                default: break; // shadows are not drawn in this view
            }
        }
    }
}

void quad_view_render(Camera* camera) {
    if (!camera) return;
    if (!engine_tables_ready()) engine_tables_init();
    Player* local = player_get(my_player_number);
    if (camera->zoom >= kFullZoom) camera->zoom = kFullZoom;
    quad.full_zoom = camera->zoom == kFullZoom;
    quad.camera = camera;
    const s32 s = screen_pixel_scale();
    quad.width = local->view_width;
    quad.height = local->view_height;
    // The height is held to the number of scan lines the polygon drawer has room for.
    const s32 pw = quad.width / s, ph = std::min<s32>(quad.height / s, POLY_SCANLINES);
    u8* screen = ztDisplay.work_screen;
    if (!screen || pw <= 0 || ph <= 0) return;
    // The caller's window, put back on each way out after the window has been changed below.
    const s32 wx = ztDisplay.window_x, wy = ztDisplay.window_y, ww = ztDisplay.window_width,
              wh = ztDisplay.window_height;
    ZtScreenSetGraphicsWindow(local->view_x / s, local->view_y / s, pw, ph);
    const s32 pitch = ztDisplay.work_width;
    u8* first = screen + s64(local->view_y / s) * pitch + local->view_x / s;
    poly_set_screen(first, pw, ph, pitch);
    tile_set_target(first, pw, ph, pitch);
    quad.q = quad_quarter_turn(camera->yaw & 2047);
    // A subtile is drawn at least one unit wide: a smaller zoom would walk the window in
    // steps of less than a unit.
    quad.t = std::max(camera->zoom * 32 / 256, 256);
    quad.revealed_mask = my_player_number < 4 ? (1u << (MAPEL_REVEALED_SHIFT + my_player_number)) : 0;
    // The list must be empty before the outline and the walk add to it, or elements of the last
    // frame would be drawn again.
    render_list_reset();
    view_window_set(local->view_x, local->view_y, local->view_width, local->view_height);
    thing_sprite_view_setup(camera->position.x, camera->position.y, camera->position.z, 1000000, 1000000,
                            camera->zoom / s, camera->yaw & 2047, 0);

    const s32 q = quad.q, t = quad.t;
    if (q < 0 || q > 3) {
        report_error("engine3", __LINE__, "Illegal quadrant");
        ZtScreenSetGraphicsWindow(wx, wy, ww, wh);
        return;
    }
    // The screen's top-left corner in turned map units, its subtile and its offset.
    const s32 half_w = s32((s64(quad.width) * 65536 / t) >> 1), half_h = s32((s64(quad.height) * 65536 / t) >> 1);
    s32 cu, cv;
    quad_turn(q, camera->position.x, camera->position.y, &cu, &cv);
    const s32 left_u = cu - half_w, top_v = cv - half_h;
    const s32 iu0 = s32(quad_floor_div(left_u, 256)), iv0 = s32(quad_floor_div(top_v, 256));
    // How far the first subtile sticks out past the window's edge, from 0 to below t. With left_u
    // = -100 the subtile is -1 and the rest 156, so at t = 8192 corner_x is 4992, or 19.5 units.
    const s32 corner_x = s32(s64(left_u - iu0 * 256) * t / 256);
    const s32 corner_y = s32(s64(top_v - iv0 * 256) * t / 256);
    const QuadrantTables& qt = quadrant_tables;
    auto subtile_of = [&](s32 iu, s32 iv, s32* sx, s32* sy) {
        *sx = iu * qt.right_dx[q] + iv * qt.down_dx[q] - qt.pick_dx[q];
        *sy = iu * qt.right_dy[q] + iv * qt.down_dy[q] - qt.pick_dy[q];
    };
    s32 start_x, start_y;
    subtile_of(iu0, iv0, &start_x, &start_y);
    quad_pointer_pick(start_x, start_y, corner_x, corner_y, local->view_x, local->view_y);

    if (selection_box.shown) quad_selection_outline();
    // The box is shown for one frame only; it has to be marked again for the next.
    selection_box.shown = 0;

    // The walk: columns left to right, each from 8 rows below the window upward.
    const s32 rows_down = s32((s64(quad.height) * 256 + corner_y) / t) + 8;
    for (s32 i = 0, x = -corner_x; x < quad.width * 256; ++i, x += t) {
        // Each column starts with its line at the window's lower edge, so tiles that begin below
        // it are dropped at once.
        s32 line = quad.height * 256;
        for (s32 j = rows_down; ; --j) {
            const s32 y = -corner_y + j * t;
            // Ground squares wholly above the window end the column, since cubes on them would
            // only rise further out of view.
            if (y <= -t) break;
            s32 sx, sy;
            subtile_of(iu0 + i, iv0 + j, &sx, &sy);
            quad_subtile_emit(sx, sy, x, y, &line);
        }
    }
    quad_draw_list(camera);
    ZtScreenSetGraphicsWindow(wx, wy, ww, wh);
}
