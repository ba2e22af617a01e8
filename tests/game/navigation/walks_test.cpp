// Walks across the built-in level 1, started as the game starts it and run by the game's
// own turn: orders send the keeper's workers to twenty subtiles across the dungeon and each
// arrives; a slab dug through the game's slab placement opens a way to floor no route
// reached before, and the next order takes it; two runs give the same record.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "game/core/ceiling.h"
#include "game/core/map.h"
#include "game/core/packet.h"
#include "game/core/setup.h"
#include "game/core/slab.h"
#include "game/core/structs.h"
#include "game/core/thing.h"
#include "game/core/tools.h"
#include "game/core/update.h"
#include "game/creatures/creature.h"
#include "game/navigation/move.h"
#include "game/navigation/navigate.h"
#include "game/navigation/routes.h"
#include "platform/clock.h"
#include "tests/game/core/installed_tree.h"
#include "tests/game/core/level_start.h"

namespace {

namespace fs = std::filesystem;

constexpr s32 WALKS_ORDERED = 20;
// Turns a walk may take before it counts as lost.
constexpr s32 WALK_TURNS_MAX = 3000;

MapPosition walks_centre(s32 x, s32 y) {
    return MapPosition{static_cast<u16>(x * 256 + 128), static_cast<u16>(y * 256 + 128), 0};
}

bool walks_floor(s32 x, s32 y) {
    return !nav_colour_is_solid(game.nav_map[y * MAP_SUBTILES + x]);
}

// Whether the worker has a route to the place: connected ground, and no door on the way that
// is closed to it (the ring's locked door on level 1 keeps its workers from the pool beyond).
bool walks_reaches(const Thing* w, const MapPosition& p) {
    return nav_positions_connected(&w->position, &p) &&
           creature_can_navigate_to(const_cast<Thing*>(w), &p, 0);
}

// One walk as the record keeps it.
struct WalkRecord {
    u16 creature;
    s32 target_x, target_y;
    s32 turns; // until it left its move state; -1 when it did not
    u16 end_x, end_y;
    bool operator==(const WalkRecord&) const = default;
};

struct WalksOutcome {
    std::vector<WalkRecord> walks;
    bool dig_refused_before = false;
    bool dig_walk_crossed = false;
    WalkRecord dig_walk{};
    u32 seed = 0;
    std::vector<u8> things;
    std::string reports;
};

// Level 1 is started by each run (start_level) on the tree the set-up installs.
class LevelOneWalks : public level_start::LevelOneTest {
  protected:
    LevelOneWalks() : LevelOneTest("walks") {}
    void SetUp() override { install(); }
    void TearDown() override {
        report_error_log_to(nullptr);
        LevelOneTest::TearDown();
    }

    static std::vector<u16> workers() {
        std::vector<u16> out;
        for (u16 n = game.dungeons[0].worker_list; n != 0 && out.size() < 8;
             n = creature_control_get(thing_get(n)->control_number)->next_creature)
            out.push_back(n);
        return out;
    }

    // Subtiles for the walks: centres of floor slabs the workers reach, far apart,
    // spread over the dungeon in a fixed order.
    static std::vector<MapPosition> walk_targets(const Thing* w) {
        std::vector<MapPosition> out;
        for (s32 sy = 1; sy < 84; ++sy)
            for (s32 sx = 1; sx < 84; ++sx) {
                const s32 x = 3 * sx + 1, y = 3 * sy + 1;
                bool open = true;
                for (s32 dy = -1; dy <= 1; ++dy)
                    for (s32 dx = -1; dx <= 1; ++dx) open = open && walks_floor(x + dx, y + dy);
                if (!open) continue;
                const MapPosition p = walks_centre(x, y);
                if (!walks_reaches(w, p)) continue;
                bool far = true;
                for (const MapPosition& q : out) far = far && get_chessboard_distance(&p, &q) >= 6 * 256;
                if (far) out.push_back(p);
            }
        return out;
    }

    // Runs turns until each walker left its move state; notes the turns each took.
    static void run_walks(const std::vector<u16>& walkers, std::vector<WalkRecord>& records, size_t first) {
        for (s32 turn = 1; turn <= WALK_TURNS_MAX; ++turn) {
            game_turn_update();
            bool walking = false;
            for (size_t i = 0; i < walkers.size(); ++i) {
                WalkRecord& r = records[first + i];
                if (r.turns >= 0) continue;
                const Thing* t = thing_get(walkers[i]);
                if (t->active_state == CrSt_WALKING_TO_POSITION) {
                    walking = true;
                    continue;
                }
                r.turns = turn;
                r.end_x = t->position.x;
                r.end_y = t->position.y;
            }
            if (!walking) return;
        }
    }

    // Order a walk; the worker waits in its start state when it gets there.
    static bool order(Thing* t, const MapPosition& p) {
        if (!creature_move_to_subtile(t, p.x >> 8, p.y >> 8, 0)) return false;
        t->continue_state = CrSt_NO_STATE;
        return true;
    }

    // A floor slab no route reaches from the worker, and the slabs of earth, gold or wall
    // between it and floor the worker reaches along a row or a column (the fewest found).
    static bool find_dig(const Thing* w, std::vector<std::pair<s32, s32>>* dig, MapPosition* beyond) {
        size_t best = 1000;
        for (s32 sy = 2; sy < 83; ++sy)
            for (s32 sx = 2; sx < 83; ++sx) {
                const MapPosition from = walks_centre(3 * sx + 1, 3 * sy + 1);
                if (!walks_floor(3 * sx + 1, 3 * sy + 1) || !walks_reaches(w, from)) continue;
                const s32 d[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
                for (const auto& o : d) {
                    std::vector<std::pair<s32, s32>> line;
                    for (s32 k = 1; k < 6; ++k) {
                        const s32 x = sx + o[0] * k, y = sy + o[1] * k;
                        if (x < 2 || y < 2 || x > 82 || y > 82) break;
                        const u8 kind = slab_map_entry(x, y)->kind;
                        const MapPosition p = walks_centre(3 * x + 1, 3 * y + 1);
                        if (walks_floor(3 * x + 1, 3 * y + 1)) {
                            if (!line.empty() && !walks_reaches(w, p) && line.size() < best) {
                                best = line.size();
                                *dig = line;
                                *beyond = p;
                            }
                            break;
                        }
                        const bool diggable = kind == SlK_EARTH || kind == SlK_TORCH_EARTH ||
                                              kind == SlK_GOLD ||
                                              (kind >= SlK_WALL_ODD && kind <= SlK_WALL_TORCH_PIECE);
                        if (!diggable) break;
                        line.emplace_back(x, y);
                    }
                }
            }
        return best < 1000;
    }

    WalksOutcome run_level() {
        WalksOutcome out;
        start_level();
        const std::vector<u16> walkers = workers();
        EXPECT_GE(walkers.size(), 2u);
        if (walkers.empty()) return out;
        const std::vector<MapPosition> targets = walk_targets(thing_get(walkers[0]));
        EXPECT_GE(targets.size(), 6u);
        if (targets.empty()) return out;
        // Each round sends every worker to its next target, the targets taken in turn
        // from both ends of the list so that each walk crosses the dungeon.
        size_t next = 0;
        while (out.walks.size() < WALKS_ORDERED) {
            const size_t first = out.walks.size();
            std::vector<u16> round;
            for (u16 n : walkers) {
                if (out.walks.size() >= WALKS_ORDERED) break;
                const size_t k = next % 2 == 0 ? next / 2 : targets.size() - 1 - next / 2;
                ++next;
                const MapPosition p = targets[k % targets.size()];
                Thing* t = thing_get(n);
                EXPECT_TRUE(order(t, p)) << "worker " << n << " to " << (p.x >> 8) << ", " << (p.y >> 8);
                out.walks.push_back(WalkRecord{n, p.x >> 8, p.y >> 8, -1, 0, 0});
                round.push_back(n);
            }
            run_walks(round, out.walks, first);
        }
        // A dig opens floor that no route reached.
        std::vector<std::pair<s32, s32>> dig;
        MapPosition beyond{};
        Thing* w = thing_get(walkers[0]);
        EXPECT_TRUE(find_dig(w, &dig, &beyond)) << "floor beyond a few slabs of earth";
        if (dig.empty()) return out;
        out.dig_refused_before = !creature_move_to_subtile(w, beyond.x >> 8, beyond.y >> 8, 0);
        for (const auto& s : dig) place_slab_type(SlK_PATH, 3 * s.first + 1, 3 * s.second + 1, 0, 0);
        std::vector<WalkRecord> dig_walk{WalkRecord{w->index, beyond.x >> 8, beyond.y >> 8, -1, 0, 0}};
        EXPECT_TRUE(order(w, beyond)) << "the dug slabs open a route";
        bool crossed = false;
        for (s32 turn = 1; turn <= WALK_TURNS_MAX && dig_walk[0].turns < 0; ++turn) {
            game_turn_update();
            for (const auto& s : dig)
                if ((w->position.x >> 8) / 3 == s.first && (w->position.y >> 8) / 3 == s.second)
                    crossed = true;
            if (w->active_state != CrSt_WALKING_TO_POSITION) {
                dig_walk[0].turns = turn;
                dig_walk[0].end_x = w->position.x;
                dig_walk[0].end_y = w->position.y;
            }
        }
        out.dig_walk = dig_walk[0];
        out.dig_walk_crossed = crossed;
        out.seed = game.game_seed;
        const u8* things = reinterpret_cast<const u8*>(game.things);
        out.things.assign(things, things + sizeof game.things);
        if (report_error_count() != 0) out.reports = report_error_last();
        return out;
    }
};

TEST_F(LevelOneWalks, TwentyOrderedWalksArriveADigOpensARouteAndTwoRunsAgree) {
    const WalksOutcome first = run_level();
    ASSERT_EQ(first.walks.size(), static_cast<size_t>(WALKS_ORDERED));
    for (const WalkRecord& r : first.walks) {
        const std::string walk = "worker " + std::to_string(r.creature) + " to " +
                                 std::to_string(r.target_x) + ", " + std::to_string(r.target_y);
        EXPECT_GE(r.turns, 0) << walk << " never arrived";
        EXPECT_EQ(r.end_x, r.target_x * 256 + 128) << walk;
        EXPECT_EQ(r.end_y, r.target_y * 256 + 128) << walk;
    }
    EXPECT_TRUE(first.dig_refused_before) << "no route before the dig";
    EXPECT_GE(first.dig_walk.turns, 0) << "the walk through the dug slabs arrived";
    EXPECT_EQ(first.dig_walk.end_x, first.dig_walk.target_x * 256 + 128);
    EXPECT_EQ(first.dig_walk.end_y, first.dig_walk.target_y * 256 + 128);
    EXPECT_TRUE(first.dig_walk_crossed) << "the walk went through the dug slabs";

    const WalksOutcome second = run_level();
    EXPECT_TRUE(first.walks == second.walks);
    EXPECT_TRUE(first.dig_walk == second.dig_walk);
    EXPECT_EQ(first.seed, second.seed);
    EXPECT_TRUE(first.things == second.things) << "the things of both runs are the same byte for byte";
}

} // namespace
