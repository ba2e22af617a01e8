// The navigation mesh: the whole build of each built-in level and of the largest map the
// levels allow (a full map of floor at three levels with rock pillars on every third slab
// of two rows in five, near the point table's limit), and the partial update per dug slab
// on a built-in level and on that largest map.
// Counters give the triangles and points of the mesh. The route searches per second (with
// the level's own edge test) on level 1 and on the largest map report the high-water marks
// of the region ring and of the search heap. Route following gives the steps per second of
// one walker of level 1 sent between floor subtiles of its dungeon, each step placing it on
// the step point it was given.
#include "game/core/ceiling.h"
#include "game/core/map.h"
#include "game/core/packet.h"
#include "game/core/structs.h"
#include "game/core/thing.h"
#include "game/core/tools.h"
#include "game/navigation/follow.h"
#include "game/navigation/move.h"
#include "game/navigation/navigate.h"
#include "game/navigation/routes.h"
#include "tests/game/core/installed_tree.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The navigation bytes of a built-in level, started as the front end starts it (the level
// start fills the byte map of the game record).
std::vector<u8> level_map(const std::string& name, s32 number, bool with_script = false) {
    std::memset(&game, 0, sizeof game);
    const fs::path root = fs::temp_directory_path() / ("vorlak-navbench-" + std::to_string(::getpid()));
    fs::remove_all(root);
    std::vector<u8> map;
    if (!installed_tree::write(root, name, with_script).empty()) return map;
    const fs::path back = installed_tree::enter(root);
    // The roof over open ground, as the game's set-up gives it before any level.
    if (with_script) ceiling_set_params(12, 4, 1);
    game.level_number = static_cast<u8>(number);
    game.game_mode = 2;
    my_player_number = 0;
    player_get(0)->player_kind = 1;
    netsync_level_start();
    map.assign(game.nav_map, game.nav_map + MAP_SUBTILES * MAP_SUBTILES);
    installed_tree::leave(back, root);
    return map;
}

std::vector<u8> largest_map() {
    std::vector<u8> map(MAP_SUBTILES * MAP_SUBTILES, 15);
    for (s32 y = 3; y < 252; y++)
        for (s32 x = 3; x < 252; x++) {
            const s32 sx = x / 3, sy = y / 3;
            map[y * MAP_SUBTILES + x] =
                (sx % 3 == 0 && (sy % 5 == 0 || sy % 5 == 2)) ? 15 : static_cast<u8>((sx / 9 + sy / 9) % 3);
        }
    return map;
}

void mesh_counters(benchmark::State& state) {
    state.counters["triangles"] = nav_mesh.triangles_used;
    state.counters["points"] = nav_mesh.points_used;
    state.counters["reports"] = report_error_count();
}

void BM_WholeBuild(benchmark::State& state, const std::string& name, s32 number) {
    const std::vector<u8> map = level_map(name, number);
    if (map.empty()) {
        state.SkipWithError("the level was not built");
        return;
    }
    report_error_reset();
    for (auto _ : state) {
        triangulate_map(map.data());
        benchmark::DoNotOptimize(nav_mesh.triangles_used);
    }
    mesh_counters(state);
}
BENCHMARK_CAPTURE(BM_WholeBuild, level01, std::string("level01"), 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WholeBuild, level02, std::string("level02"), 2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WholeBuild, level50, std::string("level50"), 50)->Unit(benchmark::kMillisecond);

void BM_WholeBuildLargest(benchmark::State& state) {
    const std::vector<u8> map = largest_map();
    report_error_reset();
    for (auto _ : state) {
        triangulate_map(map.data());
        benchmark::DoNotOptimize(nav_mesh.triangles_used);
    }
    mesh_counters(state);
}
BENCHMARK(BM_WholeBuildLargest)->Unit(benchmark::kMillisecond);

// One partial update per iteration: the rock slabs beside floor are dug out to floor one
// after another, and on the next round filled in again.
void BM_PartialUpdatePerSlab(benchmark::State& state, bool largest) {
    std::vector<u8> map = largest ? largest_map() : level_map("level01", 1);
    if (map.empty()) {
        state.SkipWithError("the level was not built");
        return;
    }
    std::vector<std::pair<s32, s32>> slabs;
    for (s32 sy = 1; sy < 84; sy++)
        for (s32 sx = 1; sx < 84; sx++) {
            if (map[(3 * sy + 1) * MAP_SUBTILES + 3 * sx + 1] != 15) continue;
            const s32 d[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
            for (const auto& o : d)
                if (map[(3 * (sy + o[1]) + 1) * MAP_SUBTILES + 3 * (sx + o[0]) + 1] != 15) {
                    slabs.push_back({sx, sy});
                    break;
                }
        }
    if (slabs.size() > 200) slabs.resize(200);
    triangulate_map(map.data());
    report_error_reset();
    size_t next = 0;
    u8 byte = 0;
    for (auto _ : state) {
        const auto [sx, sy] = slabs[next];
        for (s32 y = 3 * sy; y < 3 * sy + 3; y++)
            for (s32 x = 3 * sx; x < 3 * sx + 3; x++) map[y * MAP_SUBTILES + x] = byte;
        triangulate_area(map.data(), std::max(3 * sx - 1, 2), std::max(3 * sy - 1, 2),
                         std::min(3 * sx + 3, 252), std::min(3 * sy + 3, 252));
        if (++next == slabs.size()) next = 0, byte = byte == 0 ? 15 : 0;
    }
    state.counters["updates_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["slabs"] = static_cast<double>(slabs.size());
    mesh_counters(state);
}
BENCHMARK_CAPTURE(BM_PartialUpdatePerSlab, level01, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PartialUpdatePerSlab, largest, true)->Unit(benchmark::kMicrosecond);

// Route searches between floor subtiles spread over the map, in a fixed order, for each
// radius class, with the edge test the level installs (doors of player 0 block, no lava).
void BM_RouteSearches(benchmark::State& state, bool largest) {
    std::vector<u8> map = largest ? largest_map() : level_map("level01", 1);
    if (map.empty()) {
        state.SkipWithError("the level was not built");
        return;
    }
    triangulate_map(map.data());
    nav_edge_test_set(routes_edge_test);
    nav_door_owner = 0;
    nav_lava_allowed = 0;
    std::vector<std::pair<s32, s32>> floor;
    for (s32 y = 4; y < MAP_SUBTILES - 1; y += 6)
        for (s32 x = 4; x < MAP_SUBTILES - 1; x += 6)
            if (!nav_colour_is_solid(map[y * MAP_SUBTILES + x]))
                floor.emplace_back(x * 256 + 128, y * 256 + 128);
    if (floor.size() < 2) {
        state.SkipWithError("no floor");
        return;
    }
    static NavPath path;
    region_queue_max_reset();
    nav_heap_max_reset();
    report_error_reset();
    s64 searches = 0, found = 0, waypoints = 0;
    size_t i = 0;
    for (auto _ : state) {
        const auto& a = floor[i % floor.size()];
        const auto& b = floor[(i * 7 + floor.size() / 2) % floor.size()];
        for (s32 r = 0; r < 3; r++) {
            path_init8(&path, a.first, a.second, b.first, b.second, NAV_MODE_SHORTEST, r);
            ++searches;
            if (path.waypoint_count > 0) ++found, waypoints += path.waypoint_count;
        }
        ++i;
    }
    state.SetItemsProcessed(searches);
    state.counters["searches/s"] =
        benchmark::Counter(static_cast<double>(searches), benchmark::Counter::kIsRate);
    state.counters["found"] = static_cast<double>(found);
    state.counters["waypoints/route"] =
        found > 0 ? static_cast<double>(waypoints) / static_cast<double>(found) : 0;
    state.counters["region_queue_max"] = region_queue_max();
    state.counters["nav_heap_max"] = nav_heap_max();
    mesh_counters(state);
    nav_door_owner = -1;
}
BENCHMARK_CAPTURE(BM_RouteSearches, level01, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_RouteSearches, largest, true)->Unit(benchmark::kMicrosecond);

// One route step of a worker of level 1 per iteration; on arrival it is sent on to the
// next floor subtile of its dungeon (a new plan every few dozen steps).
void BM_RouteFollowingStep(benchmark::State& state) {
    if (level_map("level01", 1, true).empty()) {
        state.SkipWithError("the level was not built");
        return;
    }
    Thing* walker = thing_get(game.dungeons[0].worker_list);
    if (game.dungeons[0].worker_list == 0 || thing_is_invalid(walker)) {
        state.SkipWithError("no worker");
        return;
    }
    std::vector<MapPosition> floor;
    for (s32 y = 4; y < MAP_SUBTILES - 1; y += 3)
        for (s32 x = 4; x < MAP_SUBTILES - 1; x += 3) {
            MapPosition p{static_cast<u16>(x * 256 + 128), static_cast<u16>(y * 256 + 128), 0};
            p.z = static_cast<u16>(std::clamp<s32>(get_thing_floor_height_at(walker, &p), 0, 0xFFFF));
            if (!nav_colour_is_solid(game.nav_map[y * MAP_SUBTILES + x]) &&
                nav_positions_connected(&walker->position, &p) && !thing_in_wall_at(walker, &p))
                floor.push_back(p);
        }
    if (floor.size() < 2) {
        state.SkipWithError("no floor");
        return;
    }
    report_error_reset();
    size_t next = 0;
    MapPosition target = floor[0];
    s64 steps = 0, arrivals = 0, lost = 0;
    for (auto _ : state) {
        MapPosition point{};
        const s32 answer = creature_route_step(walker, &target, &point, 128, 0);
        ++steps;
        if (answer == ROUTE_UNDER_WAY) {
            const CreatureRoute& r = creature_control_get(walker->control_number)->route;
            if (r.manoeuvre == ROUTE_MANOEUVRE_WALL) walker->facing = r.wall_heading;
            thing_set_position(walker, &point);
            continue;
        }
        if (answer == ROUTE_ARRIVED)
            ++arrivals;
        else
            ++lost;
        next = (next * 7 + 3) % floor.size();
        target = floor[next];
    }
    state.SetItemsProcessed(steps);
    state.counters["steps/s"] = benchmark::Counter(static_cast<double>(steps), benchmark::Counter::kIsRate);
    state.counters["arrivals"] = static_cast<double>(arrivals);
    state.counters["lost"] = static_cast<double>(lost);
    state.counters["reports"] = report_error_count();
}
BENCHMARK(BM_RouteFollowingStep)->Unit(benchmark::kMicrosecond);

} // namespace
