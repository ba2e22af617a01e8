// The light map: the ray table, the shadow pass, the shadow caches, the per-turn update
// around the local camera and the light level of things.
#include "game/fabric/light_map.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "game/core/column.h"
#include "game/core/map.h"
#include "game/core/settings.h"
#include "game/core/structs.h"
#include "game/core/thing.h"
#include "game/core/tools.h"
#include "game/fabric/light.h"
#include "library/general/maths.h"

// Entry i has only bit 31 - i set, so columns of a shadow cache row count from the most
// significant bit and column 0 is the westernmost.
const u32 light_bit_table[32] = {
    1u << 31, 1u << 30, 1u << 29, 1u << 28, 1u << 27, 1u << 26, 1u << 25, 1u << 24,
    1u << 23, 1u << 22, 1u << 21, 1u << 20, 1u << 19, 1u << 18, 1u << 17, 1u << 16,
    1u << 15, 1u << 14, 1u << 13, 1u << 12, 1u << 11, 1u << 10, 1u << 9,  1u << 8,
    1u << 7,  1u << 6,  1u << 5,  1u << 4,  1u << 3,  1u << 2,  1u << 1,  1u << 0,
};

namespace {

// The two maps a render writes.
enum class LightMapKind { Base, Final };

bool on_map(s32 x, s32 y) {
    return x >= 0 && y >= 0 && x < MAP_SUBTILES && y < MAP_SUBTILES;
}

s32 clamp_subtile(s32 v) {
    return std::clamp(v, 0, MAP_SUBTILES - 1);
}

// Neither this nor column_height_at checks its coordinates, so callers clamp them or test on_map
// first.
u32 column_number_at(s32 x, s32 y) {
    return map_element_at(x, y)->data & MAPEL_COLUMN_MASK;
}

s32 column_height_at(s32 x, s32 y) {
    return column_height_bits(game.columns[column_number_at(x, y)]);
}

// The ambient level as the renders use it; a record from outside cannot push the products
// out of range.
s32 ambient_level() {
    const s32 level = game.light_ambient;
    return std::clamp(level, 0, 255);
}

// The mask wraps negative angles into a full turn, which makes the result usable as an index into
// light_shadow_angles.
s32 angle_to(s32 dx, s32 dy) {
    return ZtArcTan(dx, dy) & ANGLE_MASK;
}

// Lights do not add up: a map entry keeps the brightest value offered. The comparison uses the
// uncapped value, so 70000 is stored as 65535, and a negative value never passes because the maps
// hold unsigned numbers.
void raise(LightMapKind map, s32 x, s32 y, s32 value) {
    const u16 v = static_cast<u16>(std::min(value, 65535));
    if (map == LightMapKind::Base) {
        if (value > game.light_map_base[y][x]) game.light_map_base[y][x] = v;
    } else if (value > game.light_map[y][x]) {
        game.light_map[y][x] = v;
    }
}

// Marks the directions A up to B - 1, counted upward; a wrapping interval stops at 2046.
void mark_interval(s32 a, s32 b) {
    // With a = 2000 and b = 100 this marks 2000..2046 and then 0..99. Equal ends mark nothing.
    u8* angles = game.light_shadow_angles;
    if (b >= a) {
        std::memset(angles + a, 1, static_cast<size_t>(b - a));
    } else {
        std::memset(angles + a, 1, static_cast<size_t>(2047 - a));
        std::memset(angles, 1, static_cast<size_t>(b));
    }
}

// What one render of a light works with.
struct Render {
    const Light* light;
    s32 d;       // brightness drawn this time
    s32 k;       // radius in subtiles
    bool by_ray; // static lights use the ray entry's own distance
    u32* cache;  // rows of the shadow cache being rebuilt, or null
    s32 centre;  // the cache's centre row and bit
};

// One shadow pass of a light into a map.
void shadow_pass(LightMapKind map, const Render& r) {
    // The direction table is shared by every light, so shadows left by the previous pass must go
    // first.
    std::memset(game.light_shadow_angles, 0, sizeof game.light_shadow_angles);
    const Light& l = *r.light;
    const s32 px = l.position.x, py = l.position.y;
    const s32 lx = px >> 8, ly = py >> 8;
    const s32 cube = l.position.z / 256;
    const s32 size = l.size;
    // A light below the top of its own column lights nothing, not even its own cell.
    if (column_height_at(lx, ly) > cube) return;
    // Brightness falls in a straight line to 0 at the light's size: d = 32768, size 2048 and
    // distance 512 give 24576. The product needs 64 bits, because d can reach 65536 and size
    // 65535.
    raise(map, lx, ly, static_cast<s32>(s64{r.d} * (size - get_2d_distance_xy(px, py, lx * 256, ly * 256)) / size));
    const s32 stated = game.light_ray_count;
    const s32 count = std::clamp(stated, 0, LIGHT_RAYS_COUNT);
    for (s32 i = 0; i < count; ++i) {
        const LightRay& ray = game.light_rays[i];
        if (ray.ring > r.k) break;
        const s32 cx = lx + ray.dx, cy = ly + ray.dy;
        if (!on_map(cx, cy)) continue;
        // The cell's four edges in map units relative to the light's exact position, not to its
        // subtile.
        const s32 x0 = 256 * cx - px, x1 = x0 + 256, y0 = 256 * cy - py, y1 = y0 + 256;
        // Corner a is where the cell's outline begins when directions are counted upward
        // (clockwise from north) and corner b is where it ends. Swapping them would make
        // mark_interval shade everything except the cell.
        s32 ax, ay, bx, by;
        if (cx == lx) {
            if (cy > ly) {
                ax = x1, ay = y0, bx = x0, by = y0; // south
            } else {
                ax = x0 - 1, ay = y1, bx = x1, by = y1; // north
            }
        } else if (cy == ly) {
            if (cx < lx) {
                ax = x1, ay = y1, bx = x1, by = y0; // west
            } else {
                ax = x0, ay = y0, bx = x0, by = y1; // east
            }
        } else if (cx > lx) {
            if (cy < ly) {
                ax = x0, ay = y0, bx = x1, by = y1; // north-east
            } else {
                ax = x1, ay = y0, bx = x0, by = y1; // south-east
            }
        } else if (cy > ly) {
            ax = x1, ay = y1, bx = x0, by = y0; // south-west
        } else {
            ax = x0, ay = y1, bx = x1, by = y0; // north-west
        }
        s32 a = angle_to(ax, ay), b = angle_to(bx, by);
        // Each end moves inward by one direction unless it lies exactly on a quarter turn. Ends of
        // 700 and 900 become 701 and 899, and mark_interval then marks 701..898, leaving the
        // corner directions open.
        if (a % 512 != 0) a = (a + 1) & ANGLE_MASK;
        if (b % 512 != 0) b = (b - 1) & ANGLE_MASK;
        const bool tall = column_height_at(cx, cy) > cube;
        // A cell already in shadow is not lit, but a tall one can still widen the shadow when one
        // of its ends is not yet marked.
        if (game.light_shadow_angles[angle_to(x0, y0)]) {
            if (tall && !(game.light_shadow_angles[a] && game.light_shadow_angles[b])) mark_interval(a, b);
            continue;
        }
        if (tall) {
            mark_interval(a, b);
            // A tall column is lit only where its corner faces the light.
            bool lit;
            // The corner in question is the north-west one. South-east of the light it always
            // faces it, north-west never. In the other two quarters it shows only if the neighbour
            // to the west or north is low. On the map's edge max makes the cell its own neighbour,
            // so it counts as hidden.
            if (cx >= lx)
                lit = cy < ly ? column_height_at(std::max(0, cx - 1), cy) <= cube : true;
            else
                lit = cy >= ly ? column_height_at(cx, std::max(0, cy - 1)) <= cube : false;
            if (!lit) continue;
        }
        // A static light measures from corner to corner and ignores its offset inside the subtile.
        // A dynamic light measures from its exact position, so its brightness shifts as it moves
        // within a subtile.
        const s32 e = r.by_ray ? ray.distance : get_2d_distance_xy(px, py, cx * 256, cy * 256);
        const s32 value = static_cast<s32>(s64{r.d} * (size - e) / size);
        // This ends the whole walk instead of skipping one cell, which relies on the table being
        // sorted by distance.
        if (value <= ambient_level()) break;
        raise(map, cx, cy, value);
        if (r.cache) {
            // Ring offsets stay within 15 and the centre is at most 15, so a full-sized window
            // uses rows and bits 0..30.
            const s32 row = r.centre + ray.dy, bit = r.centre + ray.dx;
            if (row >= 0 && row < SHADOW_CACHE_ROWS && bit >= 0 && bit < 32) r.cache[row] |= light_bit_table[bit];
        }
    }
}

// Lights again the cells a cached light recorded, with this render's brightness.
void replay_cache(const Render& r, const u32* rows) {
    const Light& l = *r.light;
    const s32 lx = l.position.x >> 8, ly = l.position.y >> 8, c = r.centre;
    for (s32 j = 0; j <= 2 * c; ++j) {
        if (rows[j] == 0) continue;
        for (s32 i = 0; i <= 2 * c; ++i) {
            if ((rows[j] & light_bit_table[i]) == 0) continue;
            const s32 cx = lx - c + i, cy = ly - c + j;
            if (!on_map(cx, cy)) continue;
            // Distances run from the centre cell's corner, so the light's own cell has distance 0
            // and gets the full brightness d.
            const s32 e = get_2d_distance_xy(0, 0, 256 * (i - c), 256 * (j - c));
            const s32 value = static_cast<s32>(s64{r.d} * (l.size - e) / l.size);
            if (value > 0) raise(LightMapKind::Final, cx, cy, value);
        }
    }
}

// Does the light's square (its subtile plus and minus its radius) reach the rectangle?
bool square_overlaps(const Light& l, s32 x1, s32 y1, s32 x2, s32 y2) {
    // The radius is the one stored by the last render. A light at subtile 10 with radius 3 reaches
    // a rectangle starting at 13 but not one starting at 14; before its first render only its own
    // subtile counts.
    const s32 sx = l.position.x >> 8, sy = l.position.y >> 8, r = l.radius;
    return sx + r >= x1 && sx - r <= x2 && sy + r >= y1 && sy - r <= y2;
}

// Calls f on every light of a list, first to last; a damaged chain ends the walk.
template <class F> void for_each_in_list(const ThingList& list, F f) {
    s32 at = list.first;
    for (int steps = 0; at > 0 && at < LIGHTS_COUNT && steps < LIGHTS_COUNT; ++steps) {
        // Read before the call, so f may unlink this light without cutting the walk short.
        const s32 next = game.lights[at].next_in_list;
        f(static_cast<u16>(at));
        at = next;
    }
}

} // namespace

// Sweeps a circle of each radius through all directions and notes the cells it crosses, then sorts
// them by distance. shadow_pass needs this order, both to cast shadows from near to far and to
// stop early.
void light_rays_build() {
    LightRay* rays = game.light_rays;
    s32 count = 0;
    for (s32 ring = 1; ring <= LIGHT_RING_MAX; ++ring) {
        const s32 reach = 256 * ring;
        for (s32 a = 0; a < ANGLE_FULL_TURN; ++a) {
            const s32 x = (reach * sine_table[a]) >> 16;
            // The sine a quarter turn further on is the cosine, negated because y grows southward:
            // direction 0 is north. The table must therefore extend 512 entries beyond a full
            // turn.
            const s32 y = (-((reach * sine_table[a + 512]) >> 8)) >> 8;
            // Division rounds toward zero, so offsets of less than one subtile on either side fall
            // into the light's own row or column.
            const s32 dx = x / 256, dy = y / 256;
            if (dx == 0 && dy == 0) continue;
            s32 found = -1;
            for (s32 i = 0; i < count; ++i)
                if (rays[i].dx == dx && rays[i].dy == dy) {
                    found = i;
                    break;
                }
            if (found >= 0) {
                if (rays[found].ring == ring) continue;
                // A cell crossed again by a wider circle is taken out and appended with the new
                // ring. Cell (1, 0) ends with ring 2: at reach 768, an x below 512 forces y beyond
                // 572, so ring 3 misses it.
                std::memmove(rays + found, rays + found + 1, sizeof(LightRay) * static_cast<size_t>(count - found - 1));
                --count;
            }
            // Offsets of -15..15 allow at most 31 x 31 - 1 = 960 cells, so the table has room for
            // them all.
            if (count >= LIGHT_RAYS_COUNT) continue;
            LightRay& ray = rays[count++];
            ray.in_use = 1;
            ray.ring = static_cast<u8>(ring);
            ray.dx = static_cast<s8>(dx);
            ray.dy = static_cast<s8>(dy);
            ray.distance = get_2d_distance_xy(0, 0, 256 * dx, 256 * dy);
        }
    }
    // Nearest first; entries of equal distance keep their order.
    for (s32 end = count - 1; end > 0; --end) {
        bool swapped = false;
        for (s32 i = 0; i < end; ++i)
            if (rays[i].distance > rays[i + 1].distance) {
                std::swap(rays[i], rays[i + 1]);
                swapped = true;
            }
        if (!swapped) break;
    }
    std::memset(rays + count, 0, sizeof(LightRay) * static_cast<size_t>(LIGHT_RAYS_COUNT - count));
    game.light_ray_count = count;
}

// Wipes static light already drawn in the rectangle, both edges included, so the static lights
// reaching it must be flagged to be drawn again.
void light_map_reset_base_area(s32 x1, s32 y1, s32 x2, s32 y2) {
    x1 = clamp_subtile(x1), y1 = clamp_subtile(y1), x2 = clamp_subtile(x2), y2 = clamp_subtile(y2);
    const u16 ambient = static_cast<u16>(std::clamp(ambient_level() * 256, 0, 65535));
    for (s32 y = y1; y <= y2; ++y)
        for (s32 x = x1; x <= x2; ++x) {
            // A map value belongs to the north-west corner of its subtile, which four subtiles
            // share. It gets the ambient light only if all four have a nonzero column number,
            // otherwise 0.
            const s32 wx = std::max(0, x - 1), ny = std::max(0, y - 1);
            const bool closed = column_number_at(x, y) != 0 && column_number_at(wx, y) != 0 &&
                                column_number_at(x, ny) != 0 && column_number_at(wx, ny) != 0;
            game.light_map_base[y][x] = closed ? ambient : 0;
        }
}

void lights_flag_static_in_area(s32 x1, s32 y1, s32 x2, s32 y2) {
    bool any = false;
    for (u16 n = 1; n < LIGHTS_COUNT; ++n) {
        Light& l = game.lights[n];
        if ((l.flags & LGTF_ALLOCATED) == 0 || (l.flags & LGTF_DYNAMIC)) continue;
        if (!square_overlaps(l, x1, y1, x2, y2)) continue;
        l.flags = static_cast<u8>(l.flags | LGTF_CHANGED);
        any = true;
    }
    // With no static light in reach the base map stays as it is; a caller that needs it cleared
    // regardless must do so itself.
    if (any) light_map_reset_base_area(x1, y1, x2, y2);
}

void lights_invalidate_area(s32 x1, s32 y1, s32 x2, s32 y2) {
    for (u16 n = 1; n < LIGHTS_COUNT; ++n) {
        Light& l = game.lights[n];
        // For a cached light the flag forces new shadows at its next render; light_render ignores
        // it for an uncached one.
        if ((l.flags & LGTF_ALLOCATED) && (l.flags & LGTF_DYNAMIC) && square_overlaps(l, x1, y1, x2, y2))
            l.flags = static_cast<u8>(l.flags | LGTF_CHANGED);
    }
    lights_flag_static_in_area(x1, y1, x2, y2);
}

void lights_set_dynamic_enabled(int on) {
    game.dynamic_lights_enabled = on ? 1 : 0;
    game.light_ambient = on ? LIGHT_AMBIENT_DYNAMIC : LIGHT_AMBIENT_FLAT;
    // The ambient level must be set before this, as the reset reads it. The explicit reset also
    // covers a level without static lights, where the flagging below clears nothing.
    light_map_reset_base_area(0, 0, MAP_SUBTILES - 1, MAP_SUBTILES - 1);
    lights_flag_static_in_area(0, 0, MAP_SUBTILES - 1, MAP_SUBTILES - 1);
}

void lights_local_rebuild() {
    for (Light& l : game.lights)
        if (l.flags & LGTF_ALLOCATED) l.flags = static_cast<u8>(l.flags | LGTF_CHANGED);
    light_map_reset_base_area(0, 0, MAP_SUBTILES - 1, MAP_SUBTILES - 1);
}

void lights_set_ambient(s32 level) {
    if (level == game.light_ambient) return;
    game.light_ambient = level;
    lights_flag_static_in_area(0, 0, MAP_SUBTILES - 1, MAP_SUBTILES - 1);
}

// Draws a static light into the base map or a dynamic one into the final map. The radius is stored
// even when nothing is drawn. The changed flag of a static light is left for the caller to clear.
void light_render(u16 number) {
    if (number == 0 || number >= LIGHTS_COUNT) return;
    Light& l = game.lights[number];
    const bool dynamic = (l.flags & LGTF_DYNAMIC) != 0;
    const s32 base = l.intensity * 256;
    s32 b = base, d = base;
    if ((l.flicker >> 1) != 0) {
        game.light_flicker_seed = random_step(game.light_flicker_seed);
        // Flicker varies the drawn brightness d from base - 256 to base + 256, while the radius
        // comes from the fixed ceiling b. The radius, and with it the centre of the cache window,
        // therefore does not jump with each random step.
        b = base + 257;
        d = base - 256 + static_cast<s32>(game.light_flicker_seed % 513);
    }
    s32 reach = l.size;
    if (dynamic) {
        // The minimums enlarge only the radius; the brightness still follows the light's own size
        // and intensity.
        reach = std::max<s32>(reach, l.min_cached_size * 256);
        b = std::max<s32>(b, l.min_cached_intensity * 256);
    }
    // The fall-off per subtile: a reach below one subtile (or no brightness at all) stops
    // at the light's own corner.
    const s32 fall = reach >= 256 ? b / (reach / 256) : 0;
    s32 k = 0;
    const s32 ambient = ambient_level() * 256;
    // Counts the subtiles until b has fallen to the ambient level. Intensity 128, size 2048 and
    // ambient level 32 give a fall of 32768 / 8 = 4096 and a radius of (32768 - 8192) / 4096 + 1 =
    // 7.
    if (b >= ambient && fall > 0) k = std::min(LIGHT_RADIUS_MAX, (b - ambient) / fall + 1);
    l.radius = static_cast<u8>(k);
    if (l.size == 0 || d <= 0) return;

    Render r{&l, d, k, !dynamic, nullptr, std::min(k, LIGHT_RING_MAX)};
    if (!dynamic) {
        shadow_pass(LightMapKind::Base, r);
        return;
    }
    // A dynamic light without a valid cache number is drawn as if it were uncached.
    const bool cached = (l.flags & LGTF_UNCACHED) == 0 && l.shadow_cache > 0 && l.shadow_cache < SHADOW_CACHES_COUNT;
    if (!cached) {
        shadow_pass(LightMapKind::Final, r);
        return;
    }
    ShadowCache& cache = game.shadow_caches[l.shadow_cache];
    if (l.flags & LGTF_CHANGED) {
        std::memset(game.light_shadow_angles, 0, sizeof game.light_shadow_angles);
        std::memset(cache.rows, 0, sizeof cache.rows);
        // For a light buried in its column the rows stay empty, so later replays draw nothing
        // until it is flagged again.
        if (column_height_at(l.position.x >> 8, l.position.y >> 8) <= l.position.z / 256) {
            // The ray table leaves out the light's own cell, so shadow_pass would never record it.
            cache.rows[r.centre] = light_bit_table[r.centre];
            // The rows start at offset 1 of a packed record, so a plain u32 pointer into them
            // would be misaligned; the work is done on an aligned copy.
            u32 rows[SHADOW_CACHE_ROWS];
            std::memcpy(rows, cache.rows, sizeof rows);
            r.cache = rows;
            shadow_pass(LightMapKind::Final, r);
            std::memcpy(cache.rows, rows, sizeof rows);
        }
        l.flags = static_cast<u8>(l.flags & ~LGTF_CHANGED);
        return;
    }
    u32 rows[SHADOW_CACHE_ROWS];
    std::memcpy(rows, cache.rows, sizeof rows);
    replay_cache(r, rows);
}

// The order matters: changed static lights go into the base map, the base map is copied to the
// final one, and dynamic lights are drawn on top.
void light_map_update_area(s32 x1, s32 y1, s32 x2, s32 y2) {
    x1 = clamp_subtile(x1), y1 = clamp_subtile(y1), x2 = clamp_subtile(x2), y2 = clamp_subtile(y2);
    const s32 hx = (x2 - x1) / 2 + 1, hy = (y2 - y1) / 2 + 1;
    const s32 cx = x1 + hx, cy = y1 + hy;
    auto touches = [&](const Light& l) {
        const s32 sx = l.position.x >> 8, sy = l.position.y >> 8;
        return std::abs(cx - sx) < l.radius + hx && std::abs(cy - sy) < l.radius + hy;
    };
    const bool on = game.dynamic_lights_enabled != 0;
    if (on)
        for_each_in_list(game.static_lights, [&](u16 n) {
            Light& l = game.lights[n];
            // A changed light out of reach keeps its flag and is drawn when an update comes near
            // it.
            if ((l.flags & LGTF_CHANGED) == 0 || !touches(l)) return;
            light_render(n);
            l.flags = static_cast<u8>(l.flags & ~LGTF_CHANGED);
        });
    for (s32 y = y1; y <= y2; ++y)
        std::memcpy(&game.light_map[y][x1], &game.light_map_base[y][x1], sizeof(u16) * static_cast<size_t>(x2 - x1));
    if (on)
        for_each_in_list(game.dynamic_lights, [&](u16 n) {
            if (!touches(game.lights[n])) return;
            // Animation comes first, so a light it marks as changed rebuilds its cache in this
            // same turn.
            light_animate(n);
            light_render(n);
        });
}

// Blends the four surrounding map values by the position's fraction within the subtile, first
// along y and then along x. Values of 4096 and 8192 with fy = 128 give 6144.
u16 light_level_at(const MapPosition* pos) {
    const s32 sx = pos->x >> 8, fx = pos->x & 0xFF, sy = pos->y >> 8, fy = pos->y & 0xFF;
    const s32 sx1 = std::min(sx + 1, 255), sy1 = std::min(sy + 1, 255);
    const s32 nw = game.light_map[sy][sx], sw = game.light_map[sy1][sx];
    const s32 ne = game.light_map[sy][sx1], se = game.light_map[sy1][sx1];
    const s32 left = nw + (((sw - nw) * fy) >> 8);
    const s32 right = ne + ((fy * (se - ne)) >> 8);
    const s32 v = left + ((fx * (right - left)) >> 8);
    // Dark places are lifted so that things stay visible: 0 becomes 2048 and 6144 becomes 8192.
    // Values between 6144 and 8192 also give 8192, which keeps the curve from dipping.
    if (v >= 8192) return static_cast<u16>(v);
    if (v > 6144) return 8192;
    return static_cast<u16>(v + 2048);
}

u16 get_thing_light_level(const Thing* thing) {
    return light_level_at(&thing->position);
}

namespace {

// The walk of find_nearest_lights: n slots of distance, light and position, nearest first.
s32 nearest_lights(const MapPosition* pos, s32 n, u16* lights, MapPosition* positions) {
    // The local arrays hold NEAREST_LIGHTS_MAX entries, so callers must cap n at that. Zero or
    // less returns here, before distances[n - 1] could be read.
    if (n <= 0) return 0;
    s32 distances[NEAREST_LIGHTS_MAX];
    u16 numbers[NEAREST_LIGHTS_MAX] = {};
    MapPosition places[NEAREST_LIGHTS_MAX] = {};
    for (s32 i = 0; i < n; ++i) distances[i] = 0x7FFFFFFF;
    auto offer = [&](u16 number) {
        const Light& l = game.lights[number];
        if ((l.flags & LGTF_ALLOCATED) == 0) return;
        const s32 dist = get_chessboard_distance(&l.position, pos);
        // The limit of 2560 map units is 10 subtiles. An empty slot holds the largest distance, so
        // it refuses no light within that limit.
        if (dist >= 2560 || dist >= distances[n - 1]) return;
        if (l.position.x == pos->x || l.position.y == pos->y) return;
        for (s32 i = n - 1; i > 0; --i) {
            distances[i] = distances[i - 1];
            numbers[i] = numbers[i - 1];
            places[i] = places[i - 1];
        }
        distances[0] = dist;
        numbers[0] = number;
        places[0] = l.position;
    };
    for_each_in_list(game.static_lights, offer);
    for_each_in_list(game.dynamic_lights, offer);
    s32 filled = 0;
    while (filled < n && distances[filled] != 0x7FFFFFFF) ++filled;
    for (s32 i = 0; i < filled; ++i) {
        // Either output may be null; each overload of find_nearest_lights asks for just one.
        if (lights) lights[i] = numbers[i];
        if (positions) positions[i] = places[i];
    }
    return filled;
}

} // namespace

s32 find_nearest_lights(const MapPosition* pos, MapPosition* positions_out) {
    const s32 n = std::min<s32>(game_settings.thing_lights, NEAREST_LIGHTS_MAX);
    return nearest_lights(pos, n, nullptr, positions_out);
}

s32 find_nearest_lights(const MapPosition* pos, u16* lights_out, s32 max_count) {
    // A max_count of zero or less yields no lights and leaves lights_out untouched.
    const s32 n = std::min<s32>({game_settings.thing_lights, max_count, NEAREST_LIGHTS_MAX});
    return nearest_lights(pos, n, lights_out, nullptr);
}
