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
        // Things on revealed subtiles join the list here once their sprites are drawn.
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

// Narrowing the rows by the walls beside the camera only saves work: until it is built the
// rows keep the wedge, which never removes a subtile that could be seen.
void row_extents_trim_by_walls(s32 /*camera_column*/, s32 /*camera_row*/, s32 /*direction*/, s32 /*rows*/) {}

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
