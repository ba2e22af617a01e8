// The map rows of the 3D views: which subtiles of each row are visited, the vertices at the
// subtile corners and the faces of the cubes between two rows of vertices.
#include "game/core/file.h"
#include "game/core/map.h"
#include "game/core/player.h"
#include "game/core/position.h"
#include "game/core/setup.h"
#include "game/core/structs.h"
#include "game/render/engine.h"
#include "game/render/engine3d.h"
#include "library/dos/display.h"
#include "library/general/draw.h"
#include "library/general/maths.h"

#include <algorithm>
#include <climits>

RowExtent row_extents[ROW_EXTENTS];
MapVertex vertex_rows[2][VERTEX_ROW_CORNERS][VERTEX_SLOTS];

namespace {

constexpr u16 kTextureDigTag = 578;
constexpr u16 kTextureGoldTag = 579;
constexpr int kCornerOrigin = 31; // vertex_rows[..][X - camera column + 31]

enum class RowMode { possession, dungeon, low_walls };

RowExtent empty_extent() {
    return RowExtent{0, 0};
}
bool extent_empty(const RowExtent& e) {
    return e.first >= e.last;
}

s32 bit_length(u32 v) {
    s32 n = 0;
    while (v) {
        ++n;
        v >>= 1;
    }
    return n;
}

const MapElement* element(s32 x, s32 y) {
    return &game.map_elements[(u32(y) & 0xff) * MAP_SUBTILES + (u32(x) & 0xff)];
}

const Column& unrevealed_column() {
    return game.columns[game.unrevealed_column & MAPEL_COLUMN_MASK];
}

// The mask a subtile is drawn with: its own column's when the local player sees it, else
// the unrevealed column's; with low walls a tall wall is cut to its two lowest cubes unless
// it is a door, a room wall kept at full height or a column with a lintel.
struct SubtileLook {
    u16 mask;
    u16 uncut_mask;
    bool revealed;
    bool cut;
};

SubtileLook subtile_look(s32 x, s32 y, RowMode mode) {
    const MapElement* e = element(x, y);
    SubtileLook look;
    look.revealed = (e->data & engine.revealed_mask) != 0;
    const Column& c = look.revealed ? game.columns[e->data & MAPEL_COLUMN_MASK] : unrevealed_column();
    look.mask = c.solid_mask;
    look.uncut_mask = look.mask;
    look.cut = false;
    if (mode == RowMode::low_walls && look.mask >= 8) {
        const bool keep = look.revealed && ((e->flags & (MAPFL_DOOR | MAPFL_ROOM)) ||
                                            (c.bitfields & 0x0E) != 0);
        if (!keep) {
            look.mask &= 3;
            look.cut = true;
        }
    }
    return look;
}

// The dungeon view counts the map's outer ring of subtiles as empty.
bool on_outer_ring(s32 x, s32 y) {
    return x <= 0 || y <= 0 || x >= 255 || y >= 255;
}

u16 mask_for_vertices(s32 x, s32 y, RowMode mode, bool* unrevealed) {
    if (mode == RowMode::dungeon && on_outer_ring(x, y)) {
        if (!((element(x, y)->data & engine.revealed_mask) != 0)) *unrevealed = true;
        return 0;
    }
    const SubtileLook look = subtile_look(x, y, mode);
    if (!look.revealed) *unrevealed = true;
    return look.mask;
}

// The wibble entry of a vertex of corner X on the line below row r at level k.
const s32* wibble_entry(s32 x, s32 r, s32 k, s32 low, s32* kind) {
    *kind = map_element_wibble(element(x, r + 1));
    const s32 entry = ((r + 1) & 3) * 4 + (x & 3) + 2 * (k - low);
    return wibble_table[*kind][entry & 31];
}

void row_vertices(RowMode mode, s32 cx, s32 r, const RowExtent& a, const RowExtent& b) {
    if (r < 0 || r > 254) return;
    s32 first = INT_MAX, last = INT_MIN;
    for (const RowExtent* e : {&a, &b}) {
        if (extent_empty(*e)) continue;
        first = std::min(first, e->first);
        last = std::max(last, e->last);
    }
    if (first > last) return;
    first = std::max({first, 1 - cx, -kCornerOrigin});
    last = std::min({last, 255 - cx, kCornerOrigin});
    MapVertex(*row)[VERTEX_SLOTS] = vertex_rows[engine.current_row];
    const auto& m = camera_matrix.m;
    const s64 zoom = engine.zoom;
    for (s32 offset = first; offset <= last; ++offset) {
        const s32 x = cx + offset;
        bool unrevealed = false;
        const u16 m0 = mask_for_vertices(x - 1, r, mode, &unrevealed);
        const u16 m1 = mask_for_vertices(x - 1, r + 1, mode, &unrevealed);
        const u16 m2 = mask_for_vertices(x, r, mode, &unrevealed);
        const u16 m3 = mask_for_vertices(x, r + 1, mode, &unrevealed);
        const s32 low = bit_run_tables[(m0 & m1 & m2 & m3) & 0xff].run;
        const s32 high = std::min(bit_length(u32(m0 | m1 | m2 | m3) & 0xff), 8);
        s32 shade = unrevealed ? 0 : game.light_map[r + 1][x];
        MapVertex* corner = row[offset + kCornerOrigin];
        const s32 vx = engine.row_x_offset + 256 * offset;
        const s32 vz = engine.row_y_offset;
        if (mode == RowMode::possession) {
            s32 last_y = 0, kind = 0;
            for (s32 k = low; k <= high; ++k) {
                const s32* w = wibble_entry(x, r, k, low, &kind);
                MapVertex& v = corner[k];
                v.view_x = vx + w[WIB_X];
                v.view_y = k * 256 - engine.camera_z + w[WIB_Y];
                v.view_z = vz + w[WIB_Z];
                shade = std::clamp(shade + w[WIB_SHADE], 0, 0x3f00);
                v.shade = u16(shade);
                project_perspective(&v, &camera_matrix);
                last_y = kind == 2 ? wibble_table[1][(((r + 1) & 3) * 4 + (x & 3) + 2 * (k - low)) & 31][WIB_Y]
                                   : w[WIB_Y];
            }
            MapVertex& ceiling = corner[8];
            ceiling.view_x = vx + wibble_entry(x, r, high, low, &kind)[WIB_X];
            ceiling.view_z = vz + wibble_entry(x, r, high, low, &kind)[WIB_Z];
            ceiling.view_y = map_element_ceiling(element(x, r + 1)) * 256 - engine.camera_z + last_y;
            ceiling.shade = u16(shade);
            project_perspective(&ceiling, &camera_matrix);
            continue;
        }
        // The dungeon view: every vertex of the corner is the level-0 one plus whole steps,
        // exact for a parallel projection (14-bit products kept unshifted).
        const s64 vy0 = -s64(engine.camera_z);
        const s64 rx = s64(m[0][0]) * vx + s64(m[0][1]) * vy0 + s64(m[0][2]) * vz;
        const s64 ry = s64(m[1][0]) * vx + s64(m[1][1]) * vy0 + s64(m[1][2]) * vz;
        const s64 rz = s64(m[2][0]) * vx + s64(m[2][1]) * vy0 + s64(m[2][2]) * vz;
        const s32 noise_base = (x + 17 * (r + 1)) & 255;
        for (s32 k = low; k <= high; ++k) {
            s32 kind = 0;
            const s32* w = wibble_entry(x, r, k, low, &kind);
            MapVertex& v = corner[k];
            const s64 lx = rx + s64(m[0][1]) * 256 * k, ly = ry + s64(m[1][1]) * 256 * k,
                      lz = rz + s64(m[2][1]) * 256 * k;
            const s64 sx256 = s64(engine.centre_x) * 256 + ((zoom * lx) >> 22) + w[WIB_SCREEN_DX];
            const s64 sy256 = s64(engine.centre_y) * 256 - ((zoom * ly) >> 22) + w[WIB_SCREEN_DY];
            v.screen_x = s32(sx256 >> 8);
            v.screen_y = s32(sy256 >> 8);
            s32 depth = (s32(lz >> 14) + engine.view_radius * 256) / 2;
            if (depth < 32) depth = 0;
            if (depth > ENGINE_DEPTH_MAX - 1) depth = ENGINE_DEPTH_MAX;
            v.view_z = depth;
            shade += s32(u8(random_offset_table[noise_base + k])) * 4 - 512;
            shade = std::clamp(shade, 0, 0x3e00);
            v.shade = u16(shade);
            u16 flags = 0;
            if (v.screen_x < 0) flags |= MVF_LEFT;
            if (v.screen_x >= poly_target.width) flags |= MVF_RIGHT;
            if (v.screen_y < 0) flags |= MVF_ABOVE;
            if (v.screen_y >= poly_target.height) flags |= MVF_BELOW;
            v.flags = flags;
        }
    }
}

// ---- Cells ----------------------------------------------------------------------------------

// The corners of a subtile: north-west, north-east, south-west, south-east.
struct CellCorners {
    const MapVertex* nw;
    const MapVertex* ne;
    const MapVertex* sw;
    const MapVertex* se;
};

void emit_face(RowMode mode, const MapVertex* p, const MapVertex* q, const MapVertex* r, const MapVertex* s,
               u16 texture, s32 weight, bool tagged) {
    // Quad p q r s in texture corners (0,0) (max,0) (max,max) (0,max): split along p-r.
    if (mode == RowMode::possession) {
        emit_near_triangle(1, p, q, r, texture, weight);
        emit_near_triangle(2, r, s, p, texture, weight);
    } else {
        emit_dungeon_triangle(1, p, q, r, texture, weight, tagged);
        emit_dungeon_triangle(2, r, s, p, texture, weight, tagged);
    }
}

// A face seen from above at level k: (NW, NE, SE) and (SE, SW, NW).
void emit_top(RowMode mode, const CellCorners& c, s32 k, u16 texture, bool tagged) {
    emit_face(mode, &c.nw[k], &c.ne[k], &c.se[k], &c.sw[k], texture, -1, tagged);
}
// A face seen from below at level (slot) k: (SW, SE, NE) and (NE, NW, SW).
void emit_bottom(RowMode mode, const CellCorners& c, s32 k, u16 texture) {
    emit_face(mode, &c.sw[k], &c.se[k], &c.ne[k], &c.nw[k], texture, -1, false);
}

u16 cube_face(u16 cube, int face) {
    return game.cubes[cube & 511].textures[face];
}

void row_cells(RowMode mode, s32 cx, s32 r, s32 first, s32 last) {
    if (r < 1 || r > 254) return;
    const MapVertex(*prev)[VERTEX_SLOTS] = vertex_rows[engine.current_row ^ 1];
    const MapVertex(*cur)[VERTEX_SLOTS] = vertex_rows[engine.current_row];
    const s32 x_first = std::max(cx + first, 1), x_last = std::min(cx + last - 1, 254);
    const FacingWeights& w = engine.facing;
    for (s32 x = x_first; x <= x_last; ++x) {
        const s32 offset = x - cx;
        if (offset < -kCornerOrigin || offset + 1 > kCornerOrigin) continue;
        const MapElement* e = element(x, r);
        const SubtileLook look = subtile_look(x, r, mode);
        const Column& column = look.revealed ? game.columns[e->data & MAPEL_COLUMN_MASK] : unrevealed_column();
        // The things of a subtile the local player sees; an unrevealed one hides them.
        if (look.revealed && (e->data & MAPEL_THING_MASK))
            things_on_subtile_emit(u16((e->data & MAPEL_THING_MASK) >> MAPEL_THING_SHIFT));
        auto neighbour = [&](s32 nx, s32 ny) -> u16 {
            if (mode == RowMode::dungeon && on_outer_ring(nx, ny)) return 0;
            return subtile_look(nx, ny, mode).mask;
        };
        const u16 mask = look.mask;
        const u16 north = neighbour(x, r - 1), south = neighbour(x, r + 1), west = neighbour(x - 1, r),
                  east = neighbour(x + 1, r);
        const CellCorners c{prev[offset + kCornerOrigin], prev[offset + 1 + kCornerOrigin],
                            cur[offset + kCornerOrigin], cur[offset + 1 + kCornerOrigin]};
        // Side faces, seen from outside: upper-left, upper-right, lower-right, lower-left.
        for (s32 k = 0; k < 8 && (1u << k) <= mask; ++k) {
            if (!(mask & (1u << k))) continue;
            const u16 cube = column.cubes[k];
            const u32 bit = 1u << k;
            if (!(north & bit))
                emit_face(mode, &c.ne[k + 1], &c.nw[k + 1], &c.nw[k], &c.ne[k], cube_face(cube, 0), w.north, false);
            if (!(east & bit))
                emit_face(mode, &c.se[k + 1], &c.ne[k + 1], &c.ne[k], &c.se[k], cube_face(cube, 1), w.east, false);
            if (!(south & bit))
                emit_face(mode, &c.sw[k + 1], &c.se[k + 1], &c.se[k], &c.sw[k], cube_face(cube, 2), w.south, false);
            if (!(west & bit))
                emit_face(mode, &c.nw[k + 1], &c.sw[k + 1], &c.sw[k], &c.nw[k], cube_face(cube, 3), w.west, false);
        }
        // The top of the bottom run, or the floor.
        const BitRun& run = bit_run_tables[mask & 0xff];
        const bool dungeon = mode != RowMode::possession;
        const u8 flags = look.revealed ? e->flags : 0;
        if (run.run > 0) {
            u16 texture;
            if (look.cut) {
                const s32 uncut = bit_run_tables[look.uncut_mask & 0xff].run;
                texture = cube_face(column.cubes[std::max(uncut, 1) - 1], CUBE_TOP_FACE);
            } else {
                texture = cube_face(column.cubes[run.run - 1], CUBE_TOP_FACE);
            }
            bool tagged = false;
            if (dungeon && (flags & (MAPFL_TAG_A | MAPFL_TAG_B))) {
                texture = (flags & MAPFL_GOLD) ? kTextureGoldTag : kTextureDigTag;
                tagged = true;
            }
            emit_top(mode, c, run.run, texture, tagged);
        } else {
            u16 texture = column.floor_texture;
            bool tagged = false;
            if (dungeon && (flags & MAPFL_TAG_A)) {
                texture = kTextureDigTag;
                tagged = true;
            }
            emit_top(mode, c, 0, texture, tagged);
        }
        // A floating run above a gap: its top, and in the possession view its underside.
        if (run.start != 0 && run.end > run.start) {
            const u16 cube = column.cubes[run.end - 1];
            emit_top(mode, c, run.end, cube_face(cube, CUBE_TOP_FACE), false);
            if (!dungeon) emit_bottom(mode, c, run.start, cube_face(cube, 5));
        }
        if (!dungeon) {
            const u16 floor = column.floor_texture;
            const u16 ceiling =
                floor < CEILING_TABLE_ENTRIES ? u16(ceiling_texture_table[floor]) : u16(floor);
            emit_bottom(mode, c, 8, ceiling);
        }
    }
}

// ---- Sight lines through the rows (narrowing the possession view's rows by walls) ------------

// Positions in 1/65536 subtile. A sight line from the camera enters a row on the row's line
// nearer the camera (at distance `entry` from the camera, across the rows) and leaves it on
// the farther one, 1 subtile on; it is stopped by the first wall whose inside it crosses
// (a line along a subtile's edge or through its corner passes).
constexpr s64 kTrimSubtile = 65536;
constexpr s64 kTrimSlack = 1024; // what the limits give away each row against rounding

s64 floor_div(s64 a, s64 b) {
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}
s64 ceil_div(s64 a, s64 b) {
    return -floor_div(-a, b);
}
s32 trim_cell(s64 x) {
    return s32(floor_div(x, kTrimSubtile));
}

// The mask subtile (x, y) is drawn with in the possession view.
u16 trim_drawn_mask(s32 x, s32 y) {
    const MapElement* e = element(x, y);
    return (e->data & engine.revealed_mask) ? game.columns[e->data & MAPEL_COLUMN_MASK].solid_mask
                                            : unrevealed_column().solid_mask;
}

// A wall no sight line from a camera below its top gets past: solid on the map, and drawn
// solid from the floor up to the ceiling at each of its four corners (a pillar under a
// higher ceiling is looked over). The ceiling over a corner is that of the subtile south-east
// of it.
bool trim_solid(s32 x, s32 y) {
    if (x < 0 || x > 255 || y < 0 || y > 255 || !(element(x, y)->flags & MAPFL_SOLID)) return false;
    const s32 top = bit_run_tables[trim_drawn_mask(x, y) & 0xff].run;
    if (engine.camera_z >= top * 256) return false;
    for (s32 dy = 0; dy <= 1; ++dy)
        for (s32 dx = 0; dx <= 1; ++dx)
            if (map_element_ceiling(element(std::min(x + dx, 255), std::min(y + dy, 255))) > top) return false;
    return true;
}

// Whether a subtile about the camera drawn solid above the camera's foot comes within the
// distance at which the window can show what lies nearer than the near depth (32): twice
// that depth times the length of the view's corner ray per unit of depth.
bool trim_wall_too_near(s32 cx, s32 cy, s32 camera_level) {
    const s64 f = std::max(engine.focal_length, 1);
    const s64 half_w = poly_target.width / 2, half_h = poly_target.height / 2;
    const s64 reach2 = 4 * 32 * 32 * (f * f + half_w * half_w + half_h * half_h) / (f * f);
    const s64 px = engine.camera_x, py = engine.camera_y;
    for (s32 y = cy - 1; y <= cy + 1; ++y)
        for (s32 x = cx - 1; x <= cx + 1; ++x) {
            if ((x == cx && y == cy) || x < 0 || x > 255 || y < 0 || y > 255) continue;
            if (!(trim_drawn_mask(x, y) >> camera_level)) continue;
            const s64 dx = std::max<s64>({s64(x) * 256 - px, 0, px - (s64(x) * 256 + 256)});
            const s64 dy = std::max<s64>({s64(y) * 256 - py, 0, py - (s64(y) * 256 + 256)});
            if (dx * dx + dy * dy < reach2) return true;
        }
    return false;
}

// What ends a sight line's use: a wall, or leaving the map (it never comes back, and
// nothing off the map is drawn).
bool trim_stops(s32 x, s32 y) {
    return x < 0 || x > 255 || trim_solid(x, y);
}

// The first wall from `from` to `to` in the row, scanning by `step` (+1 or -1), or -4000.
s32 trim_find_wall(s32 from, s32 to, s32 row, s32 step) {
    for (s32 x = from; step > 0 ? x <= to : x >= to; x += step)
        if (trim_solid(x, row)) return x;
    return -4000;
}

struct SightLines {
    s64 x, y; // the camera

    // The limits of the sight lines on the line a row is entered by.
    struct Gap {
        s64 left, right;
    };

    // Where the sight line entering at `t` leaves the row, rounded down or up.
    s64 out_floor(s64 t, s64 entry) const { return x + floor_div((t - x) * (entry + kTrimSubtile), entry); }
    s64 out_ceil(s64 t, s64 entry) const { return x + ceil_div((t - x) * (entry + kTrimSubtile), entry); }

    // The columns whose inside the sight line entering at `t` surely crosses in the row
    // (first > last: none).
    void crossed(s64 t, s64 entry, s32* first, s32* last) const {
        const s64 lo_out = out_floor(t, entry), hi_out = out_ceil(t, entry);
        const s64 lo = std::min(t, hi_out), hi = std::max(t, lo_out);
        if (lo >= hi) {
            // A line (almost) across the rows: it crosses the column it runs inside of, if
            // it runs inside of one.
            const s64 a = std::min(t, lo_out), b = std::max(t, hi_out);
            *first = trim_cell(a);
            *last = (trim_cell(b) == *first && floor_div(a, kTrimSubtile) * kTrimSubtile != a) ? *first : *first - 1;
            return;
        }
        *first = trim_cell(lo);
        *last = s32(ceil_div(hi, kTrimSubtile)) - 1;
    }

    // The leftmost column of the row any sight line of the gap reaches: the first wall the
    // gap's left line meets as it runs outward, or where it leaves the row.
    s32 left_reach(const Gap& gap, s32 row, s64 entry) const {
        const s64 out = out_floor(gap.left, entry);
        const s32 start = trim_cell(gap.left - 1);
        if (out >= gap.left) return start;
        const s32 end = std::max(trim_cell(out - 1), -1);
        for (s32 c = std::min(start, 256); c >= end; --c)
            if (trim_solid(c, row)) return c;
        return end;
    }
    s32 right_reach(const Gap& gap, s32 row, s64 entry) const {
        const s64 out = out_ceil(gap.right, entry);
        const s32 start = trim_cell(gap.right);
        if (out <= gap.right) return start;
        const s32 end = std::min(trim_cell(out), 256);
        for (s32 c = std::max(start, -1); c <= end; ++c)
            if (trim_solid(c, row)) return c;
        return end;
    }

    // The gap on the row's farther line: from the leftmost sight line of the gap no wall of
    // the row stops to the rightmost. False when every one is stopped.
    bool pass_row(Gap* gap, s32 row, s64 entry) const {
        const s64 f = entry + kTrimSubtile;
        s64 left = gap->left;
        for (;;) {
            if (left > gap->right) return false;
            s32 first, last;
            crossed(left, entry, &first, &last);
            s32 wall = -2;
            for (s32 c = std::min(last, 256); c >= std::max(first, -1); --c)
                if (trim_stops(c, row)) {
                    wall = c;
                    break;
                }
            if (wall == -2) break;
            // The first sight line that passes the wall on its right.
            const s64 edge = s64(wall + 1) * kTrimSubtile;
            left = std::max({edge, x + ceil_div((edge - x) * entry, f), left + 1});
        }
        s64 right = gap->right;
        for (;;) {
            if (right < left) return false;
            s32 first, last;
            crossed(right, entry, &first, &last);
            s32 wall = -2;
            for (s32 c = std::max(first, -1); c <= std::min(last, 256); ++c)
                if (trim_stops(c, row)) {
                    wall = c;
                    break;
                }
            if (wall == -2) break;
            const s64 edge = s64(wall) * kTrimSubtile;
            right = std::min({edge, x + floor_div((edge - x) * entry, f), right - 1});
        }
        gap->left = std::max<s64>(out_floor(left, entry) - kTrimSlack, 0);
        gap->right = std::min<s64>(out_ceil(right, entry) + kTrimSlack, 256 * kTrimSubtile);
        return gap->left <= gap->right;
    }
};

// The part of the row offsets inside the possession view's wedge: the apex 6 subtiles
// behind the camera and the two edges of the horizontal field of view.
void row_extents_wedge(s32 radius) {
    const s32 heading = engine.heading;
    const s64 sn = angle_sine(u32(heading)), cs = angle_cosine(u32(heading));
    const s32 focal = std::max(engine.focal_length, 1);
    const s64 k = (s64(poly_target.width) * 128) / focal;
    struct Point {
        s32 col, row;
    };
    const Point a{s32((-6 * sn) >> 16), s32((6 * cs) >> 16)};
    const Point p1{a.col + s32((k * cs - 256 * sn) >> 16), a.row + s32((256 * cs + k * sn) >> 16)};
    const Point p2{a.col + s32((-k * cs - 256 * sn) >> 16), a.row + s32((256 * cs - k * sn) >> 16)};
    auto apply = [&](const Point& p, bool is_p1) {
        if (p.row != a.row) {
            const s32 slope = ((p.col - a.col) * 256) / (p.row - a.row);
            const bool lowers_last = is_p1 ? p.row < a.row : p.row > a.row;
            for (s32 i = -radius; i <= radius; ++i) {
                RowExtent& e = row_extent(i);
                const s32 col = a.col + ((i * slope - a.row * slope) >> 8);
                if (lowers_last)
                    e.last = std::min(e.last, col);
                else
                    e.first = std::max(e.first, col);
            }
        } else {
            const bool larger = is_p1 ? p.col > a.col : p.col < a.col;
            for (s32 i = -radius; i <= radius; ++i)
                if (larger ? i >= a.row : i <= a.row) row_extent(i) = empty_extent();
        }
    };
    apply(p1, true);
    apply(p2, false);
}

// The dungeon view's rows: the ground under the window's corners, moved outward, and the
// quadrilateral between them walked row by row.
void row_extents_quadrilateral(s32 cx, s32 cy) {
    const s32 f = s32((s64(engine.zoom) * 768) >> 17);
    const s32 width = poly_target.width, height = poly_target.height;
    const s32 rise8 = ground_basis.height_y / 32;
    const s32 corners[4][2] = {
        {width + f, -f}, {width + f, height + f - rise8}, {-f, height + f - rise8}, {-f, -f}};
    s64 px[4], py[4];
    for (int i = 0; i < 4; ++i) {
        s32 gx, gy;
        if (!view_screen_to_ground_quarters(&ground_basis, corners[i][0], corners[i][1], &gx, &gy)) return;
        // Quarter subtiles to 16.16 offsets from the camera (row offset o serves map row
        // camera row + o - 1).
        // Far beyond the map is as good as the map's edge a few times over.
        gx = std::clamp(gx, -8192, 8192);
        gy = std::clamp(gy, -8192, 8192);
        px[i] = (s64(gx) << 14) - (s64(cx) << 16);
        py[i] = (s64(gy) << 14) - (s64(cy - 1) << 16);
    }
    const s32 radius = engine.view_radius;
    for (s32 o = -radius; o <= radius; ++o) {
        const s64 y = s64(o) << 16;
        s64 left = LLONG_MAX, right = LLONG_MIN;
        for (int i = 0; i < 4; ++i) {
            const int j = (i + 1) & 3;
            const s64 y0 = py[i], y1 = py[j];
            if (y < std::min(y0, y1) || y > std::max(y0, y1)) continue;
            s64 x;
            if (y0 == y1) {
                left = std::min({left, px[i], px[j]});
                right = std::max({right, px[i], px[j]});
                continue;
            }
            x = px[i] + (px[j] - px[i]) * (y - y0) / (y1 - y0);
            left = std::min(left, x);
            right = std::max(right, x);
        }
        RowExtent& e = row_extent(o);
        if (left > right) {
            e = empty_extent();
            continue;
        }
        e.first = s32(std::max<s64>(left >> 16, -30));
        e.last = s32(std::min<s64>((right >> 16) + 1, 31));
    }
}

} // namespace

RowExtent& row_extent(s32 offset) {
    return row_extents[std::clamp(offset + ROW_EXTENT_ORIGIN, 0, ROW_EXTENTS - 1)];
}

void row_extents_circle() {
    for (RowExtent& e : row_extents) e = empty_extent();
    const s32 radius = std::clamp(engine.view_radius, 0, 31);
    for (s32 i = 0; i <= radius; ++i) {
        const s32 half = s32(ZtSqrL(u32((radius + 1) * (radius + 1) - i * i)));
        row_extent(-i) = RowExtent{-half, half};
        row_extent(i) = RowExtent{-half, half};
    }
    if (engine_view_mode == 2) row_extents_wedge(radius);
}

void row_extents_for_view(s32 camera_column, s32 camera_row) {
    const Player* local = player_get(my_player_number);
    if (local->view_kind == 1) {
        row_extents_trim_by_walls(camera_column, camera_row, 1, engine.view_radius);
        row_extents_trim_by_walls(camera_column, camera_row, -1, engine.view_radius + 2);
    } else if (local->view_kind == 2) {
        row_extents_quadrilateral(camera_column, camera_row);
    }
}

s32 map_row_find_solid(s32 from, s32 to, s32 row, s32 direction) {
    if (row < 0 || row > 255) return -4000;
    const s32 step = direction > 0 ? 1 : -1;
    for (s32 x = from; step > 0 ? x <= to : x >= to; x += step) {
        if (x < 0 || x > 255) break;
        if (element(x, row)->flags & MAPFL_SOLID) return x;
    }
    return -4000;
}

// Narrowing the rows by the walls about the camera. The camera's row keeps what lies
// between the nearest walls either side of the camera; every further row in the walk's
// direction keeps what the camera's sight lines can reach through the gap the row before left
// open (its left and right limits), up to and including the first wall each side, with one
// subtile to spare. The rows only ever lose subtiles no sight line from the camera reaches.
void row_extents_trim_by_walls(s32 camera_column, s32 camera_row, s32 direction, s32 rows) {
    if (camera_column < 0 || camera_column > 255 || camera_row < 0 || camera_row > 255) return;
    // From inside what is drawn solid every side is seen from behind, and from above the
    // ceiling every ceiling is: nothing is hidden.
    const MapElement* own_element = element(camera_column, camera_row);
    const s32 camera_level = std::max(engine.camera_z, 0) >> 8;
    if ((own_element->flags & MAPFL_SOLID) || camera_level >= 16 ||
        (trim_drawn_mask(camera_column, camera_row) >> camera_level) & 1 ||
        engine.camera_z >= map_element_ceiling(own_element) * 256)
        return;
    // A wall so near that the nearest of what the window shows of it is cut away opens the
    // rock behind it, where no faces are drawn: nothing is hidden then either.
    if (trim_wall_too_near(camera_column, camera_row, camera_level)) return;
    const s32 step = direction > 0 ? 1 : -1;
    const s32 radius = engine.view_radius;
    auto entry_of_row = [&](s32 row) -> RowExtent* {
        const s32 offset = row - camera_row + 1;
        if (offset < -radius || offset > radius) return nullptr;
        return &row_extent(offset);
    };

    // The camera's row and the rows either side: the nearest walls within the camera row's
    // extent.
    if (RowExtent* own = entry_of_row(camera_row); own && !extent_empty(*own)) {
        s32 left = INT_MAX, right = INT_MIN;
        bool left_known = true, right_known = true;
        for (s32 row = camera_row - 1; row <= camera_row + 1; ++row) {
            const bool on_map = row >= 0 && row <= 255;
            const s32 l = on_map ? trim_find_wall(camera_column - 1, camera_column + own->first, row, -1) : -4000;
            const s32 r = on_map ? trim_find_wall(camera_column + 1, camera_column + own->last - 1, row, 1) : -4000;
            if (l == -4000) left_known = false;
            else left = std::min(left, l);
            if (r == -4000) right_known = false;
            else right = std::max(right, r);
        }
        if (left_known) own->first = std::max(own->first, left - camera_column);
        if (right_known) own->last = std::min(own->last, right - camera_column + 1);
    }

    const SightLines sight{s64(engine.camera_x) << 8, s64(engine.camera_y) << 8};
    if ((sight.x >> 16) != camera_column || (sight.y >> 16) != camera_row) return;
    // The limits on the line the walk enters its first row by: between the camera row's
    // nearest walls (anywhere on the map).
    const s32 wall_left = trim_find_wall(camera_column - 1, 0, camera_row, -1);
    const s32 wall_right = trim_find_wall(camera_column + 1, 255, camera_row, 1);
    SightLines::Gap gap{wall_left == -4000 ? 0 : s64(wall_left + 1) * kTrimSubtile,
                        wall_right == -4000 ? 256 * kTrimSubtile : s64(wall_right) * kTrimSubtile};
    // The distance from the camera to that line: a camera on the line itself looks along it,
    // and its sight lines are not bounded by any gap.
    s64 entry = step > 0 ? s64(camera_row + 1) * kTrimSubtile - sight.y : sight.y - s64(camera_row) * kTrimSubtile;
    if (entry <= 0) return;

    for (s32 d = 1; d <= rows; ++d, entry += kTrimSubtile) {
        const s32 row = camera_row + step * d;
        if (row < 0 || row > 255) break;
        RowExtent* e = entry_of_row(row);
        if (!e || extent_empty(*e)) break;
        const s32 first = sight.left_reach(gap, row, entry), last = sight.right_reach(gap, row, entry);
        e->first = std::max(e->first, first - 1 - camera_column);
        e->last = std::min(e->last, last + 2 - camera_column);
        if (extent_empty(*e)) *e = empty_extent();
        if (!sight.pass_row(&gap, row, entry)) {
            // No sight line leaves this row: nothing further on is seen.
            for (s32 further = d + 1; further <= rows; ++further)
                if (RowExtent* f = entry_of_row(camera_row + step * further)) *f = empty_extent();
            break;
        }
    }
}

void row_vertices_possession(s32 camera_column, s32 row, const RowExtent& a, const RowExtent& b) {
    row_vertices(RowMode::possession, camera_column, row, a, b);
}
void row_vertices_dungeon(s32 camera_column, s32 row, const RowExtent& a, const RowExtent& b) {
    row_vertices(RowMode::dungeon, camera_column, row, a, b);
}
void row_vertices_dungeon_low_walls(s32 camera_column, s32 row, const RowExtent& a, const RowExtent& b) {
    row_vertices(RowMode::low_walls, camera_column, row, a, b);
}
void row_cells_possession(s32 camera_column, s32 row, s32 first, s32 last) {
    row_cells(RowMode::possession, camera_column, row, first, last);
}
void row_cells_dungeon(s32 camera_column, s32 row, s32 first, s32 last) {
    row_cells(RowMode::dungeon, camera_column, row, first, last);
}
void row_cells_dungeon_low_walls(s32 camera_column, s32 row, s32 first, s32 last) {
    row_cells(RowMode::low_walls, camera_column, row, first, last);
}

void wibble_update_frame() {
    for (int i = 0; i < 16; ++i) {
        const s32 a = sine_table[(((i >> 2) * ((i & 3) + 1) * 512) + wibble_phase) & 2047];
        wibble_table[2][i][WIB_Y] = a >> 11;
        wibble_table[2][i][WIB_SHADE] = a >> 6;
    }
    wibble_phase = (wibble_phase + 46) & 2047;
    const auto& m = camera_matrix.m;
    const s64 h = engine.zoom;
    const s64 h00 = (h * m[0][0]) >> 14, h02 = (h * m[0][2]) >> 14, h10 = (h * m[1][0]) >> 14,
              h11 = (h * m[1][1]) >> 14, h12 = (h * m[1][2]) >> 14;
    for (int block = 1; block <= 2; ++block)
        for (auto& entry : wibble_table[block]) {
            const s64 x = entry[WIB_X], y = entry[WIB_Y], z = entry[WIB_Z];
            entry[WIB_SCREEN_DX] = s32(((h02 * z) >> 8) + ((h00 * x) >> 8));
            entry[WIB_SCREEN_DY] = s32(-((h10 * x) >> 8) - ((h12 * z) >> 8) - ((h11 * y) >> 8));
        }
}

void view_debug_fill_rows() {
    const s32 radius = engine.view_radius;
    const s32 middle = ztDisplay.window_width / 2;
    for (s32 o = -radius; o <= radius; ++o) {
        const RowExtent& e = row_extent(o);
        if (extent_empty(e)) continue;
        ZtDrawBox(middle + e.first, o + radius, e.last - e.first, 1, 28);
    }
}
