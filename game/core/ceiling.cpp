/*
 * Derives the ceiling heights of map subtiles from the solid columns around them, and moves those
 * heights to and from a level file. ceiling_set_params checks the limits and stores them in the
 * game record; the computing functions work on a clamped copy. They first write vertex heights
 * into one shared buffer, then search that buffer along map_spiral for each subtile. The buffer is
 * valid only for the area filled last, so filling must come before searching and must cover the
 * search's whole reach.
 */
#include "game/core/ceiling.h"

#include <cstring>

#include "game/core/column.h"
#include "game/core/file.h"
#include "game/core/map.h"
#include "game/core/structs.h"
#include "game/core/tools.h"
#include "library/dos/files.h"

// Nothing is stored unless every check passes, so a refused call leaves the old parameters in
// force. The step is tested first because it is the divisor below. With maximum 15, minimum 5 and
// step 2 the distance is 5, and the search square has 11 * 11 = 121 offsets.
int ceiling_set_params(s32 maximum, s32 minimum, s32 step) {
    if (step <= 0) {
        report_error("ceiling", __LINE__, "Illegal ceiling step value");
        return 0;
    }
    if (maximum >= 16) {
        report_error("ceiling", __LINE__, "Max height is too high");
        return 0;
    }
    if (maximum < minimum) {
        report_error("ceiling", __LINE__, "Ceiling max height is smaller than min height");
        return 0;
    }
    const s32 distance = (maximum - minimum) / step;
    if (distance > 20) {
        report_error("ceiling", __LINE__, "Ceiling search distance too big");
        return 0;
    }
    CeilingParams p;
    p.max_height = maximum;
    p.min_height = minimum;
    p.step = step;
    p.search_distance = distance;
    p.search_offsets = (2 * distance + 1) * (2 * distance + 1);
    game.ceiling_params = p;
    return 1;
}

namespace {

// One vertex height a subtile; bit 7 set means no solid at that vertex.
u8 vertex_heights[MAP_SUBTILES * MAP_SUBTILES];

// A lintel takes precedence over the solid flag and uses the column's top instead of its height
// bits. The result -1 means that this subtile offers no height, which differs from a real height
// of 0.
s32 subtile_vertex_value(s32 x, s32 y) {
    const MapElement* e = map_element_at(x, y);
    const Column& c = *map_element_column(e);
    if (column_lintel_bits(c) != 0) return column_get_top(&c);
    if ((e->flags & MAPFL_SOLID) != 0) return column_height_bits(c);
    return -1;
}

struct Params {
    s32 max, min, step, distance, offsets;
};

Params current_params() {
    const CeilingParams p = game.ceiling_params;
    Params r{p.max_height, p.min_height, p.step, p.search_distance, p.search_offsets};
    // The parameters are part of a loaded record: keep the search inside the spiral.
    if (r.offsets < 0) r.offsets = 0;
    if (r.offsets > MAP_SPIRAL_ENTRIES) r.offsets = MAP_SPIRAL_ENTRIES;
    if (r.distance < 0) r.distance = 0;
    if (r.distance > 20) r.distance = 20;
    return r;
}

// Moves from the solid's height h over d subtiles. Below the maximum it rises by step and stops at
// the maximum; above it, it falls and stops at the minimum. With max 10, min 4 and step 2, h = 5
// gives 9 at d = 2 and 10 at d = 3, while h = 14 gives 8 at d = 3.
s32 from_solid(const Params& p, s32 h, s32 d) {
    if (h < p.max) {
        const s32 v = h + d * p.step;
        return v < p.max ? v : p.max;
    }
    if (h == p.max) return h;
    const s32 v = h - d * p.step;
    return v > p.min ? v : p.min;
}

// The upper bounds are exclusive, and the caller must keep all four inside the map because the
// buffer index is not checked.
void fill_vertex_heights(s32 x0, s32 y0, s32 x1, s32 y1) {
    for (s32 y = y0; y < y1; ++y)
        for (s32 x = x0; x < x1; ++x) {
            const s32 h = ceiling_vertex_height(x, y);
            vertex_heights[y * MAP_SUBTILES + x] = h < 0 ? 0x80 : static_cast<u8>(h & 0x7F);
        }
}

s32 ceiling_from_buffer(const Params& p, s32 x, s32 y) {
    const u8 own = vertex_heights[y * MAP_SUBTILES + x];
    if ((own & 0x80) == 0) return own;
    // The first solid vertex in the table's order decides, even if a later one would give a lower
    // ceiling. Offsets beyond the map edge are skipped, not treated as solid.
    for (s32 i = 0; i < p.offsets; ++i) {
        const s32 dx = map_spiral[i].dx, dy = map_spiral[i].dy;
        const s32 nx = x + dx, ny = y + dy;
        if (nx < 0 || ny < 0 || nx >= MAP_SUBTILES || ny >= MAP_SUBTILES) continue;
        const u8 v = vertex_heights[ny * MAP_SUBTILES + nx];
        if ((v & 0x80) != 0) continue;
        const s32 adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
        // Distance is the larger of the two axis offsets, so a diagonal step counts as one: dx =
        // -3, dy = 2 gives 3.
        return from_solid(p, v, adx > ady ? adx : ady);
    }
    return p.max;
}

} // namespace

// A vertex is the corner shared by up to four subtiles: this one, its left and upper neighbours
// and the one diagonally between. They are asked in that order and the first height found wins,
// not the greatest. At x = 0 or y = 0 the missing neighbours are skipped.
s32 ceiling_vertex_height(s32 x, s32 y) {
    s32 h = subtile_vertex_value(x, y);
    if (h >= 0) return h;
    if (x > 0) {
        h = subtile_vertex_value(x - 1, y);
        if (h >= 0) return h;
    }
    if (y > 0) {
        h = subtile_vertex_value(x, y - 1);
        if (h >= 0) return h;
        if (x > 0) {
            h = subtile_vertex_value(x - 1, y - 1);
            if (h >= 0) return h;
        }
    }
    return -1;
}

s32 ceiling_from_solid(s32 h, s32 d) {
    return from_solid(current_params(), h, d);
}

void ceiling_compute_all() {
    const Params p = current_params();
    fill_vertex_heights(0, 0, MAP_SUBTILES, MAP_SUBTILES);
    for (s32 y = 0; y < MAP_SUBTILES - 1; ++y)
        for (s32 x = 0; x < MAP_SUBTILES - 1; ++x)
            map_element_set_ceiling(map_element_at(x, y), ceiling_from_buffer(p, x, y));
}

void ceiling_update_area(s32 x0, s32 y0, s32 x1, s32 y1) {
    const Params p = current_params();
    // The rewritten area grows by the search distance, but by no more than 4 on each side, which
    // bounds the cost of an update.
    const s32 g = p.distance < 4 ? p.distance : 4;
    auto low = [](s32 v) { return v < 1 ? 0 : v; };
    auto high = [](s32 v) { return v > 255 ? 256 : v; };
    x0 = low(x0 - g);
    y0 = low(y0 - g);
    x1 = high(x1 + g);
    y1 = high(y1 + g);
    if (x0 >= x1 || y0 >= y1) return;
    auto clamp = [](s32 v) { return v < 0 ? 0 : (v > 256 ? 256 : v); };
    // The buffer needs a further margin of the full distance, or searches near the border would
    // read stale heights. With distance 10, x from 50 to 53 rewrites 46 to 57 and fills 36 to 67,
    // upper ends excluded.
    fill_vertex_heights(clamp(x0 - p.distance), clamp(y0 - p.distance), clamp(x1 + p.distance),
                        clamp(y1 + p.distance));
    for (s32 y = y0; y < y1; ++y)
        for (s32 x = x0; x < x1; ++x)
            map_element_set_ceiling(map_element_at(x, y), ceiling_from_buffer(p, x, y));
}

// The length is checked before the first write, so a wrong size leaves the map untouched. Each
// byte is one map element in array order, and only its low four bits are used.
int ceiling_file_decode(const u8* data, s32 length) {
    if (length != MAP_SUBTILES * MAP_SUBTILES) return 0;
    for (s32 i = 0; i < MAP_SUBTILES * MAP_SUBTILES; ++i)
        map_element_set_ceiling(&game.map_elements[i], data[i] & 0x0F);
    return 1;
}

int ceiling_file_load(s32 level) {
    const char* path = level_file_path("LEVELS", "MAP%05d.cei", level);
    // A missing file returns 0 without a report, while one of the wrong length is reported;
    // neither changes the ceilings. Loading overwrites the shared level_scratch_buffer.
    if (!ZtFileExists(path)) return 0;
    const s32 length = ZtFileLoadAt(path, level_scratch_buffer, LEVEL_SCRATCH_SIZE);
    if (!ceiling_file_decode(level_scratch_buffer, length)) {
        report_error("file", __LINE__, "Bad ceiling file %s", path);
        return 0;
    }
    return 1;
}

int ceiling_file_save(s32 level) {
    // Writes the elements in the order ceiling_file_decode reads them, so the two must change
    // together. The previous content of level_scratch_buffer is lost.
    for (s32 i = 0; i < MAP_SUBTILES * MAP_SUBTILES; ++i)
        level_scratch_buffer[i] = static_cast<u8>(map_element_ceiling(&game.map_elements[i]));
    ZtFileSaveAt(level_file_path("LEVELS", "MAP%05d.cei", level), level_scratch_buffer,
                 MAP_SUBTILES * MAP_SUBTILES);
    return 1;
}
