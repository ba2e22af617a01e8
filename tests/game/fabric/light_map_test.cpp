// The light map: the ray table, the shadow pass, the shadow caches, the update around the
// camera, the light level of things and the nearest lights.
#include "game/core/settings.h"
#include "game/core/structs.h"
#include "game/core/thing.h"
#include "game/core/tools.h"
#include "game/fabric/light.h"
#include "game/fabric/light_map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

template <class T> T lm_val(T v) {
    return v;
}

constexpr u16 kLmFloor = 1; // one cube high
constexpr u16 kLmWall = 2;  // five cubes high

void lm_world() {
    std::memset(&game, 0, sizeof game);
    report_error_reset();
    game.columns[kLmFloor].bitfields = 1 << 4;
    game.columns[kLmWall].bitfields = 5 << 4;
    for (MapElement& e : game.map_elements) e.data = kLmFloor;
    lights_reset();
    lights_set_dynamic_enabled(1);
}

void lm_wall(s32 x, s32 y) {
    game.map_elements[y * MAP_SUBTILES + x].data = kLmWall;
}

// A light at the centre of a subtile, in the second cube (above the floor).
u16 lm_light(s32 x, s32 y, u16 size, u8 intensity, bool dynamic, u8 flicker = 0, s32 fx = 128, s32 fy = 128) {
    LightDesc d{};
    auto put16 = [&](int at, u32 v) {
        d.bytes[at] = static_cast<u8>(v);
        d.bytes[at + 1] = static_cast<u8>(v >> 8);
    };
    put16(LDESC_SIZE, size);
    d.bytes[LDESC_INTENSITY] = intensity;
    d.bytes[LDESC_FLICKER] = flicker;
    put16(LDESC_X, static_cast<u32>(x * 256 + fx));
    put16(LDESC_Y, static_cast<u32>(y * 256 + fy));
    put16(LDESC_Z, 384);
    d.bytes[LDESC_DYNAMIC] = dynamic ? 1 : 0;
    return light_create(&d);
}

// The final map, row by row.
std::vector<u16> lm_map_copy() {
    std::vector<u16> out(MAP_SUBTILES * MAP_SUBTILES);
    std::memcpy(out.data(), game.light_map, sizeof game.light_map);
    return out;
}

// The cells of the final map above the flat ambient level.
std::set<std::pair<int, int>> lm_lit_cells() {
    std::set<std::pair<int, int>> out;
    for (int y = 0; y < MAP_SUBTILES; ++y)
        for (int x = 0; x < MAP_SUBTILES; ++x)
            if (game.light_map[y][x] > LIGHT_AMBIENT_DYNAMIC * 256) out.insert({x, y});
    return out;
}

TEST(LightRayTable, NearestFirstEveryCellOnceWithItsLastRing) {
    lm_world();
    ASSERT_EQ(lm_val(game.light_tables_built), 1);
    // Worked out apart from the game: 700 cells within 15 rings.
    ASSERT_EQ(lm_val(game.light_ray_count), 700);
    const LightRay& first = game.light_rays[0];
    EXPECT_EQ(lm_val(first.in_use), 1);
    EXPECT_EQ(lm_val(first.ring), 2); // the ring of 512 passes through it last
    EXPECT_EQ(lm_val(first.dx), 0);
    EXPECT_EQ(lm_val(first.dy), -1);
    EXPECT_EQ(lm_val(first.distance), 256);
    const LightRay& last = game.light_rays[699];
    EXPECT_EQ(lm_val(last.ring), 15);
    EXPECT_EQ(lm_val(last.dx), -15);
    EXPECT_EQ(lm_val(last.dy), 0);
    EXPECT_EQ(lm_val(last.distance), 3840);
    std::set<std::pair<int, int>> cells;
    for (int i = 0; i < 700; ++i) {
        const LightRay& r = game.light_rays[i];
        EXPECT_TRUE(cells.insert({r.dx, r.dy}).second) << "entry " << i;
        EXPECT_GE(r.ring, 1);
        EXPECT_LE(r.ring, LIGHT_RING_MAX);
        if (i > 0) {
            EXPECT_LE(lm_val(game.light_rays[i - 1].distance), lm_val(r.distance)) << "entry " << i;
        }
        EXPECT_EQ(lm_val(r.distance), get_2d_distance_xy(0, 0, 256 * r.dx, 256 * r.dy)) << "entry " << i;
    }
    EXPECT_EQ(lm_val(game.light_rays[700].in_use), 0);
    // Built once: a later reset keeps the table.
    game.light_rays[0].ring = 9;
    lights_reset();
    EXPECT_EQ(lm_val(game.light_rays[0].ring), 9);
}

TEST(LightRadius, ByIntensitySizeAndKind) {
    struct Case {
        const char* what;
        u16 size;
        u8 intensity;
        bool dynamic;
        u8 radius;
    };
    const Case cases[] = {
        {"intensity at the ambient level", 2560, 10, false, 1},
        {"a torch", 1280, 48, false, 4},              // (12288 - 2560) / (12288 / 5) + 1
        {"the hand light", 2560, 48, true, 8},        // (12288 - 2560) / (12288 / 10) + 1
        {"below the ambient level", 2560, 9, false, 0},
        {"the largest reach", 65535, 255, true, LIGHT_RADIUS_MAX},
        {"a reach under a subtile", 100, 40, false, 0},
        {"no reach", 0, 40, true, 0},
    };
    for (const Case& c : cases) {
        lm_world();
        const u16 l = lm_light(100, 100, c.size, c.intensity, c.dynamic);
        light_map_update_area(70, 70, 130, 130);
        EXPECT_EQ(lm_val(game.lights[l].radius), c.radius) << c.what;
    }
}

// A reach below one subtile used to divide by zero; it lights its own corner only, and a
// size of 0 lights nothing.
TEST(LightRadius, AReachUnderASubtileLightsItsOwnCornerOnly) {
    for (bool dynamic : {false, true}) {
        lm_world();
        lm_light(60, 60, 200, 40, dynamic, 0, 10, 10);
        light_map_update_area(30, 30, 90, 90);
        EXPECT_EQ(lm_lit_cells(), (std::set<std::pair<int, int>>{{60, 60}})) << "dynamic " << dynamic;
        lm_world();
        lm_light(60, 60, 0, 40, dynamic);
        light_map_update_area(30, 30, 90, 90);
        EXPECT_TRUE(lm_lit_cells().empty()) << "dynamic " << dynamic;
    }
}

TEST(LightShadows, ALightInsideATallColumnLightsNothing) {
    struct Case {
        const char* what;
        bool dynamic;
        bool uncached;
    };
    for (const Case& c : {Case{"static", false, false}, Case{"cached", true, false}, Case{"uncached", true, true}}) {
        lm_world();
        lm_wall(80, 80);
        const u16 l = lm_light(80, 80, 2560, 60, c.dynamic);
        if (c.uncached) light_set_uncached(l);
        light_map_update_area(50, 50, 110, 110);
        light_map_update_area(50, 50, 110, 110); // a cached light replays on the second
        EXPECT_TRUE(lm_lit_cells().empty()) << c.what;
        if (c.dynamic && !c.uncached) {
            u32 rows[SHADOW_CACHE_ROWS];
            std::memcpy(rows, game.shadow_caches[game.lights[l].shadow_cache].rows, sizeof rows);
            for (u32 row : rows) EXPECT_EQ(row, 0u) << c.what;
        }
    }
}

// A cell's value belongs to its north-west corner. A wall row north of the light hides the
// floor behind it, and its own corners lie on its far side; a wall row south of the light
// shows its corners to the light and hides the floor behind it.
TEST(LightShadows, AWallHidesWhatLiesBehindIt) {
    lm_world();
    for (int x = 95; x <= 105; ++x) {
        lm_wall(x, 97);
        lm_wall(x, 103);
    }
    lm_light(100, 100, 2560, 60, false);
    light_map_update_area(70, 70, 130, 130);
    const u16 ambient = LIGHT_AMBIENT_DYNAMIC * 256;
    struct Case {
        int x, y;
        bool lit;
        const char* what;
    };
    const Case cases[] = {
        {100, 99, true, "open floor north"},
        {100, 98, true, "the floor at the north wall's foot"},
        {100, 97, false, "the north wall, its corner on the far side"},
        {100, 95, false, "behind the north wall"},
        {101, 94, false, "behind the north wall, off the axis"},
        {100, 103, true, "the south wall, facing the light"},
        {100, 105, false, "behind the south wall"},
        {108, 100, true, "the open east side"},
    };
    for (const Case& c : cases) EXPECT_EQ(lm_val(game.light_map[c.y][c.x]) > ambient, c.lit) << c.what;
}

TEST(LightShadows, TwoLightsKeepTheBrighterValue) {
    lm_world();
    lm_light(100, 100, 2560, 60, false);
    light_map_update_area(70, 70, 130, 130);
    const std::vector<u16> alone = lm_map_copy();
    lm_world();
    lm_light(104, 100, 2560, 30, false);
    light_map_update_area(70, 70, 130, 130);
    const std::vector<u16> other = lm_map_copy();
    lm_world();
    lm_light(100, 100, 2560, 60, false);
    lm_light(104, 100, 2560, 30, false);
    light_map_update_area(70, 70, 130, 130);
    int raised_by_both = 0;
    const std::vector<u16> both = lm_map_copy();
    for (int i = 0; i < MAP_SUBTILES * MAP_SUBTILES; ++i) {
        ASSERT_EQ(both[i], std::max(alone[i], other[i])) << "cell " << i;
        if (alone[i] > LIGHT_AMBIENT_DYNAMIC * 256 && other[i] > LIGHT_AMBIENT_DYNAMIC * 256) ++raised_by_both;
    }
    EXPECT_GT(raised_by_both, 10);
}

// The pass ends at the first cell whose value is not above the ambient level (10, not
// 2560): every lit cell is above it and the map elsewhere keeps the base.
TEST(LightShadows, ThePassEndsAtTheAmbientLevel) {
    lm_world();
    const u16 l = lm_light(100, 100, 1280, 48, false);
    light_map_update_area(70, 70, 130, 130);
    const s32 k = game.lights[l].radius;
    for (int y = 70; y <= 130; ++y)
        for (int x = 70; x < 130; ++x) {
            const u16 v = game.light_map[y][x];
            if (v == LIGHT_AMBIENT_DYNAMIC * 256) continue;
            EXPECT_GT(v, LIGHT_AMBIENT_DYNAMIC) << x << "," << y;
            EXPECT_LE(std::abs(x - 100), k) << x << "," << y;
            EXPECT_LE(std::abs(y - 100), k) << x << "," << y;
        }
    // The falling value reaches 0 at the size: the farthest lit cells lie within it.
    for (int y = 70; y <= 130; ++y)
        for (int x = 70; x < 130; ++x)
            if (game.light_map[y][x] > LIGHT_AMBIENT_DYNAMIC * 256) {
                EXPECT_LT(get_2d_distance_xy(100 * 256 + 128, 100 * 256 + 128, x * 256, y * 256), 1280);
            }
    // With dynamic lighting off nothing is drawn: the flat ambient 32 x 256.
    lights_set_dynamic_enabled(0);
    light_map_update_area(70, 70, 130, 130);
    EXPECT_EQ(lm_val(game.light_map[100][100]), LIGHT_AMBIENT_FLAT * 256);
    EXPECT_EQ(lm_val(game.light_map[101][101]), LIGHT_AMBIENT_FLAT * 256);
}

// A cached light lights, on the turns after, only the cells it recorded (most of them: the
// replay measures from the light's subtile grid, the rebuild from its exact place): away
// from the edges, at the edges, and with a radius past the cache's 15 rings (which used to
// index rows 32..46 and shift by negative counts). The floor here has no column, so the
// base map is 0 and every raised cell shows.
TEST(LightCache, AReplayLightsOnlyTheCellsTheRebuildLit) {
    struct Case {
        const char* what;
        s32 x, y;
        u16 size;
        u8 intensity;
    };
    const Case cases[] = {
        {"away from the edges", 100, 100, 2560, 48},
        {"at the north-west corner", 2, 1, 2560, 48},
        {"at the south-east corner", 254, 255, 2560, 48},
        {"a radius of 31", 100, 100, 65535, 255},
        {"a radius of 31 at the west edge", 1, 120, 65535, 255},
    };
    auto raised = [] {
        std::set<std::pair<int, int>> out;
        for (int y = 0; y < MAP_SUBTILES; ++y)
            for (int x = 0; x < MAP_SUBTILES; ++x)
                if (game.light_map[y][x] != 0) out.insert({x, y});
        return out;
    };
    for (const Case& c : cases) {
        lm_world();
        for (MapElement& e : game.map_elements) e.data = 0;
        for (int x = c.x - 3; x <= c.x + 3; ++x)
            if (x >= 0 && x < 256 && c.y + 2 < 256) lm_wall(x, c.y + 2); // some shadow to keep
        light_map_reset_base_area(0, 0, 255, 255);
        const u16 l = lm_light(c.x, c.y, c.size, c.intensity, true);
        const s32 x1 = std::max(0, c.x - 30), y1 = std::max(0, c.y - 30);
        const s32 x2 = std::min(255, c.x + 30), y2 = std::min(255, c.y + 30);
        light_map_update_area(x1, y1, x2, y2);
        ASSERT_FALSE(game.lights[l].flags & LGTF_CHANGED) << c.what;
        const auto rebuilt = raised();
        ASSERT_GT(rebuilt.size(), 20u) << c.what;
        light_map_update_area(x1, y1, x2, y2);
        const auto replayed = raised();
        size_t inside = 0;
        for (const auto& cell : replayed) {
            EXPECT_TRUE(rebuilt.count(cell)) << c.what << ": " << cell.first << "," << cell.second;
            inside += rebuilt.count(cell);
        }
        EXPECT_GE(inside * 10, rebuilt.size() * 9) << c.what;
        // The map changing near it makes it rebuild.
        lights_invalidate_area(c.x, c.y, c.x, c.y);
        EXPECT_TRUE(game.lights[l].flags & LGTF_CHANGED) << c.what;
    }
}

TEST(LightUpdate, CopiesTheBaseMapOverTheCameraArea) {
    lm_world();
    for (int y = 0; y < MAP_SUBTILES; ++y)
        for (int x = 0; x < MAP_SUBTILES; ++x) game.light_map_base[y][x] = 1000;
    light_map_update_area(10, 20, 10, 30); // x1 = x2: no column is copied
    EXPECT_EQ(lm_val(game.light_map[25][10]), 0);
    light_map_update_area(10, 20, 14, 30);
    EXPECT_EQ(lm_val(game.light_map[20][10]), 1000);
    EXPECT_EQ(lm_val(game.light_map[30][13]), 1000);
    EXPECT_EQ(lm_val(game.light_map[30][14]), 0); // column x2 is not copied
    EXPECT_EQ(lm_val(game.light_map[31][10]), 0);
    // The base map where a corner touches open space is 0.
    lm_world();
    game.map_elements[50 * MAP_SUBTILES + 50].data = 0;
    light_map_reset_base_area(0, 0, 255, 255);
    EXPECT_EQ(lm_val(game.light_map_base[50][50]), 0);
    EXPECT_EQ(lm_val(game.light_map_base[50][51]), 0);
    EXPECT_EQ(lm_val(game.light_map_base[51][50]), 0);
    EXPECT_EQ(lm_val(game.light_map_base[51][51]), 0);
    EXPECT_EQ(lm_val(game.light_map_base[50][52]), LIGHT_AMBIENT_DYNAMIC * 256);
    EXPECT_EQ(lm_val(game.light_map_base[49][50]), LIGHT_AMBIENT_DYNAMIC * 256);
}

// A record from elsewhere (a loaded game, a resynchronisation) brings lights whose drawing
// this machine's maps and caches do not hold: after the rebuild the next update draws them
// all again, as if they were new.
TEST(LightUpdate, ARebuildDrawsEveryLightAgain) {
    lm_world();
    lm_light(100, 100, 2560, 60, false);
    const u16 cached = lm_light(104, 100, 2560, 40, true);
    light_map_update_area(70, 70, 130, 130);
    const std::vector<u16> drawn = lm_map_copy();
    std::memset(game.light_map_base, 0, sizeof game.light_map_base);
    std::memset(game.shadow_caches[game.lights[cached].shadow_cache].rows, 0, 128);
    lights_local_rebuild();
    light_map_update_area(70, 70, 130, 130);
    EXPECT_EQ(lm_map_copy(), drawn);
}

TEST(LightLevel, AThingTakesTheMapWithItsFloor) {
    struct Case {
        u16 corner;
        u16 level;
    };
    const Case cases[] = {{6000, 8048}, {7000, 8192}, {9000, 9000}, {6144, 8192}, {0, 2048}};
    for (const Case& c : cases) {
        lm_world();
        for (int y = 0; y < MAP_SUBTILES; ++y)
            for (int x = 0; x < MAP_SUBTILES; ++x) game.light_map[y][x] = c.corner;
        Thing t{};
        t.position = MapPosition{40 * 256 + 77, 40 * 256 + 200, 256};
        EXPECT_EQ(get_thing_light_level(&t), c.level) << c.corner;
    }
    // Between corners the value is interpolated: a quarter of the way from 4096 to 8192.
    lm_world();
    game.light_map[10][10] = 4096;
    game.light_map[10][11] = 8192;
    game.light_map[11][10] = 4096;
    game.light_map[11][11] = 8192;
    const MapPosition quarter{10 * 256 + 64, 10 * 256, 0};
    EXPECT_EQ(light_level_at(&quarter), 5120 + 2048);
}

// The list is walked from its newest light: made nearer, far, near, the lights are met near,
// far, nearer. Each one closer than the last slot goes to the front.
TEST(LightNearest, EachCloserLightGoesToTheFront) {
    lm_world();
    const GameSettings saved = game_settings;
    game_settings.thing_lights = 2;
    const MapPosition at{100 * 256 + 10, 100 * 256 + 10, 256};
    lm_light(100, 103, 2560, 20, false, 0, 10, 10); // the same x as the thing: never counted
    const u16 nearer = lm_light(101, 100, 2560, 20, false);
    const u16 far = lm_light(108, 100, 2560, 20, false);
    lm_light(102, 100, 2560, 20, false);                 // near
    lm_light(111, 100, 2560, 20, false, 0, 200, 128);   // 3006 away: too far to count
    ASSERT_EQ(lm_val(game.static_lights.first), 5);
    MapPosition out[NEAREST_LIGHTS_MAX] = {};
    ASSERT_EQ(find_nearest_lights(&at, out), 2);
    EXPECT_EQ(lm_val(out[0].x), lm_val(game.lights[nearer].position.x));
    EXPECT_EQ(lm_val(out[1].x), lm_val(game.lights[far].position.x));
    u16 numbers[NEAREST_LIGHTS_MAX] = {};
    ASSERT_EQ(find_nearest_lights(&at, numbers, 1), 1);
    EXPECT_EQ(numbers[0], nearer); // one slot: near, far not closer than it, then nearer
    game_settings.thing_lights = 0;
    EXPECT_EQ(find_nearest_lights(&at, out), 0);
    game_settings = saved;
}

} // namespace
