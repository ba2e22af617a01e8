// The spatial searches: the slab walk on slab maps drawn in code (straight lines, budgets,
// walls to go round, doors by lock and owner, lava by kind), the nearest-thing searches
// (ties, the hand, the creature list's own order, the distance limit), the nearest action
// point, and the random reachable gold hoard of a treasure room built on level 1.
#include "game/navigation/spatial.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/core/create.h"
#include "game/core/map.h"
#include "game/core/mapwho.h"
#include "game/core/slab.h"
#include "game/core/structs.h"
#include "game/core/thing.h"
#include "game/core/tools.h"
#include "game/fabric/room.h"
#include "tests/game/core/level_start.h"
#include "tests/game/core/map_fixture.h"

namespace {

constexpr u16 SPATIAL_WALKER = 1;

// A slab map drawn as rows of characters, slab (0, 0) at the top left of the first row:
// '.' path, '#' rock, '~' lava, 'D' a door slab of player 0 (locked), 'd' the same unlocked,
// 'E' a door slab of player 1 (unlocked); every slab outside the drawing is rock.
void spatial_draw(const std::vector<std::string>& rows) {
    map_test::world_reset();
    map_test::fill_slabs(SlK_ROCK, 0);
    u16 next_door = 100;
    for (size_t y = 0; y < rows.size(); ++y)
        for (size_t x = 0; x < rows[y].size(); ++x) {
            SlabMapEntry* e = slab_map_entry(static_cast<s32>(x), static_cast<s32>(y));
            const char c = rows[y][x];
            e->kind = c == '#' ? SlK_ROCK : c == '~' ? SlK_LAVA : SlK_PATH;
            if (c != 'D' && c != 'd' && c != 'E') continue;
            e->kind = 42;
            Thing* door = &game.things[next_door];
            door->in_use_flags = TF_IN_USE;
            door->index = next_door++;
            door->thing_class = TCls_Door;
            door->model = 1;
            door->owner = c == 'E' ? 1 : 0;
            door->door_locked = c == 'D' ? 1 : 0;
            door->position = MapPosition{static_cast<u16>(x * 768 + 384), static_cast<u16>(y * 768 + 384), 0};
            mapwho_place_thing(door);
        }
}

// The walker: a creature of player 0, kind 1, on the centre of the slab.
Thing* spatial_walker(s32 sx, s32 sy, bool hurt_by_lava = true) {
    Thing* t = &game.things[SPATIAL_WALKER];
    t->in_use_flags = TF_IN_USE;
    t->index = SPATIAL_WALKER;
    t->thing_class = TCls_Creature;
    t->model = 1;
    t->owner = 0;
    t->position = MapPosition{static_cast<u16>(sx * 768 + 384), static_cast<u16>(sy * 768 + 384), 0};
    game.creature_stats[1].lava_damage = hurt_by_lava ? 4 : 0;
    return t;
}

MapPosition spatial_slab_point(s32 sx, s32 sy) {
    // Off the slab's centre on purpose: the walk works on slabs.
    return MapPosition{static_cast<u16>(sx * 768 + 100), static_cast<u16>(sy * 768 + 700), 0};
}

class SpatialSlabWalk : public ::testing::Test {
  protected:
    void TearDown() override { std::memset(&game, 0, sizeof game); }
};

TEST_F(SpatialSlabWalk, StraightLinesAnswerStepsPlusOneWithinTheBudget) {
    spatial_draw({
        "........",
        "........",
    });
    const Thing* w = spatial_walker(1, 0);
    const struct {
        const char* what;
        s32 tx, ty, budget, expected;
    } cases[] = {
        {"own slab", 1, 0, 1, 1},
        {"own slab, budget 0", 1, 0, 0, 0},
        {"four east, budget 5", 5, 0, 5, 5},
        {"four east, budget 9", 5, 0, 9, 5},
        {"four east, budget 4", 5, 0, 4, 0},
        {"four east, budget 1", 5, 0, 1, 0},
        {"one west", 0, 0, 3, 2},
        {"diagonal: one south, one west", 0, 1, 5, 3},
        {"three east, one south", 4, 1, 8, 5},
    };
    for (const auto& c : cases) {
        const MapPosition target = spatial_slab_point(c.tx, c.ty);
        EXPECT_EQ(slab_walk_steps_to(w, &target, c.budget), c.expected) << c.what;
    }
}

TEST_F(SpatialSlabWalk, WallsAreWalkedRoundOrTheBudgetRunsOutWhileFollowing) {
    // A wall across the straight line, open below.
    spatial_draw({
        ".....",
        "..#..",
        "..#..",
        ".....",
    });
    const Thing* w = spatial_walker(0, 1);
    const MapPosition target = spatial_slab_point(4, 1);
    const s32 round = slab_walk_steps_to(w, &target, 40);
    // Four slabs straight; going round the wall costs more, but the walk gets there.
    EXPECT_GT(round, 5);
    EXPECT_LE(round, 12);
    // The walk meets the wall after two steps and then follows it: a budget that runs out
    // while following answers -1.
    EXPECT_EQ(slab_walk_steps_to(w, &target, 3), -1);
    // Same answers every time: the walk draws nothing.
    EXPECT_EQ(slab_walk_steps_to(w, &target, 40), round);

    // Shut in: the target lies behind a closed ring of rock.
    spatial_draw({
        ".......",
        "...###.",
        "...#.#.",
        "...###.",
        ".......",
    });
    const Thing* shut = spatial_walker(0, 2);
    const MapPosition inside = spatial_slab_point(4, 2);
    EXPECT_EQ(slab_walk_steps_to(shut, &inside, 60), -1) << "never reached, the walkers circle the ring";
}

TEST_F(SpatialSlabWalk, DoorsByLockAndOwnerAndLavaByKind) {
    const struct {
        const char* what;
        const char* middle; // slab (2, 0)
        bool hurt_by_lava;
        bool walkable;
    } cases[] = {
        {"path", ".", true, true},
        {"rock", "#", true, false},
        {"own door unlocked", "d", true, true},
        {"own door locked", "D", true, false},
        {"another player's door", "E", true, false},
        {"lava, hurt by it", "~", true, false},
        {"lava, unharmed by it", "~", false, true},
    };
    for (const auto& c : cases) {
        spatial_draw({std::string("..") + c.middle + "..", "#####"});
        const Thing* w = spatial_walker(0, 0, c.hurt_by_lava);
        EXPECT_EQ(slab_walkable_for(w, 7, 1), c.walkable) << c.what;
        EXPECT_EQ(slab_walkable_for(w, 6, 2), c.walkable) << c.what << ": any subtile of the slab";
        // A corridor with no way round: through the slab, or given up while following.
        const MapPosition target = spatial_slab_point(4, 0);
        EXPECT_EQ(slab_walk_steps_to(w, &target, 20), c.walkable ? 5 : -1) << c.what;
    }
    // A door slab with no door standing on it is not walkable; flying does not help on lava.
    spatial_draw({"....."});
    slab_map_entry(2, 0)->kind = 42;
    Thing* w = spatial_walker(0, 0);
    EXPECT_FALSE(slab_walkable_for(w, 7, 1));
    slab_map_entry(2, 0)->kind = SlK_LAVA;
    w->movement_flags = TMV_FLYING;
    EXPECT_FALSE(slab_walkable_for(w, 7, 1));
    EXPECT_FALSE(slab_walkable_for(w, -1, 0)) << "off the map";
    EXPECT_FALSE(slab_walkable_for(w, 0, 255)) << "the last subtile row lies outside the slab map";
}

TEST_F(SpatialSlabWalk, ALockedDoorInAnOpenHallIsWalkedRound) {
    spatial_draw({
        ".....",
        "..D..",
        ".....",
    });
    const Thing* w = spatial_walker(0, 1);
    const MapPosition target = spatial_slab_point(4, 1);
    const s32 locked = slab_walk_steps_to(w, &target, 30);
    EXPECT_GT(locked, 5) << "goes round";
    game.things[100].door_locked = 0;
    EXPECT_EQ(slab_walk_steps_to(w, &target, 30), 5) << "unlocked: straight through";
}

// ---- Nearest things ------------------------------------------------------------------------

Thing* spatial_thing(u16 n, u8 thing_class, u8 model, s32 x, s32 y) {
    Thing* t = &game.things[n];
    t->in_use_flags = TF_IN_USE;
    t->index = n;
    t->thing_class = thing_class;
    t->model = model;
    t->position = MapPosition{static_cast<u16>(x), static_cast<u16>(y), 0};
    return t;
}

class SpatialNearest : public ::testing::Test {
  protected:
    void SetUp() override { map_test::world_reset(); }
    void TearDown() override { std::memset(&game, 0, sizeof game); }
};

TEST_F(SpatialNearest, TiesGoToTheFirstInScanOrderAndHeldThingsAreSkipped) {
    // Objects at Manhattan distance 1000 in two ways, and one nearer that is held.
    spatial_thing(20, TCls_Object, 3, 11000, 10000);
    spatial_thing(9, TCls_Object, 3, 10500, 9500);
    Thing* held = spatial_thing(30, TCls_Object, 3, 10100, 10000);
    held->in_use_flags |= TF_IN_HAND;
    Thing* off = spatial_thing(31, TCls_Object, 3, 10000, 10050);
    off->motion_flags = TMF_OFF_MAP;
    spatial_thing(5, TCls_Object, 4, 10000, 10000); // another model
    spatial_thing(6, TCls_Trap, 3, 10000, 10010);   // another class
    Thing* free_record = spatial_thing(7, TCls_Object, 3, 10000, 10000);
    free_record->in_use_flags = 0;

    EXPECT_EQ(find_nearest_thing_of_class(10000, 10000, TCls_Object, 3), &game.things[9]);
    EXPECT_EQ(find_nearest_thing_of_class(10000, 10000, TCls_Object, -1), &game.things[5]);
    EXPECT_EQ(find_nearest_thing_of_class(10000, 10000, -1, -1), &game.things[5]);
    EXPECT_EQ(find_nearest_thing_of_class(10000, 10000, -1, 3), &game.things[6]);
    EXPECT_EQ(find_nearest_thing_of_class(10000, 10000, TCls_Shot, -1), nullptr);
    EXPECT_EQ(find_nearest_thing_of_class_excluding(10000, 10000, TCls_Object, 3, &game.things[9]),
              &game.things[20]);
    // The limited search takes held and off-map things, and nothing beyond the limit.
    EXPECT_EQ(find_nearest_thing_within(10000, 10000, TCls_Object, 3, 5000), off);
    EXPECT_EQ(find_nearest_thing_within(10000, 10000, TCls_Object, 3, 50), off);
    EXPECT_EQ(find_nearest_thing_within(10000, 10000, TCls_Object, 3, 49), nullptr);
}

TEST_F(SpatialNearest, AnyCreatureFollowsTheCreatureListInItsOwnOrder) {
    // Two creatures at the same distance: the list holds 40 before 12.
    Thing* late = spatial_thing(40, TCls_Creature, 2, 5000, 6000);
    Thing* early = spatial_thing(12, TCls_Creature, 3, 6000, 5000);
    Thing* unlisted = spatial_thing(8, TCls_Creature, 3, 5000, 5000);
    game.thing_class_lists[TngList_Creatures].first = 40;
    game.thing_class_lists[TngList_Creatures].count = 2;
    late->next_of_class = 12;
    early->prev_of_class = 40;
    EXPECT_EQ(find_nearest_thing_of_class(5000, 5000, TCls_Creature, -1), late) << "the list, not the table";
    // A given model scans the table: the creature that is not on the list is found.
    EXPECT_EQ(find_nearest_thing_of_class(5000, 5000, TCls_Creature, 3), unlisted);
    late->in_use_flags |= TF_IN_HAND;
    EXPECT_EQ(find_nearest_thing_of_class(5000, 5000, TCls_Creature, -1), early);
}

TEST_F(SpatialNearest, TheNearestActionPointInUse) {
    EXPECT_EQ(find_nearest_action_point(0, 0), nullptr);
    game.action_points[0] = ActionPoint{APF_IN_USE, 0, 0, 0, 0, 0}; // record 0 is never one
    game.action_points[3] = ActionPoint{APF_IN_USE, 9000, 9000, 256, 3, 0};
    game.action_points[5] = ActionPoint{0, 1000, 1000, 256, 5, 0};
    game.action_points[31] = ActionPoint{APF_IN_USE, 3000, 3000, 256, 31, 0};
    EXPECT_EQ(find_nearest_action_point(1000, 1000), &game.action_points[31]);
    EXPECT_EQ(find_nearest_action_point(8000, 8000), &game.action_points[3]);
}

// ---- Gold hoards on level 1 ----------------------------------------------------------------

class SpatialHoardLevel : public level_start::LevelOneTest {
  protected:
    SpatialHoardLevel() : LevelOneTest("spatial") {}
};

// The centres of the first claimed slabs of player 0 in reading order.
std::vector<MapPosition> spatial_claimed_centres(size_t count) {
    std::vector<MapPosition> out;
    for (s32 sy = 0; sy < MAP_SLABS && out.size() < count; ++sy)
        for (s32 sx = 0; sx < MAP_SLABS && out.size() < count; ++sx) {
            const SlabMapEntry* e = slab_map_entry(sx, sy);
            if (e->kind == SlK_CLAIMED && (e->owner & 7) == 0)
                out.push_back(
                    MapPosition{static_cast<u16>(sx * 768 + 384), static_cast<u16>(sy * 768 + 384), 0});
        }
    return out;
}

// A seed whose next draw modulo n is `want`.
u32 spatial_seed_drawing(u32 n, u32 want) {
    for (u32 s = 1;; ++s)
        if (random_step(s) % n == want) return s;
}

TEST_F(SpatialHoardLevel, TheDrawCountsReachableHoardsInSlabListOrder) {
    // A treasure room of four claimed slabs: hoards on the first, third and fourth.
    const std::vector<MapPosition> slabs = spatial_claimed_centres(6);
    ASSERT_EQ(slabs.size(), 6u) << "level 1 has claimed ground of player 0";
    Room* room = room_alloc();
    ASSERT_NE(room, nullptr);
    room->kind = RoK_TREASURE;
    room->owner = 0;
    room->slab_count = 4;
    room->total_capacity = 4000;
    SlabMapEntry* last = nullptr;
    for (size_t i = 0; i < 4; ++i) {
        const s32 sx = slabs[i].x / 768, sy = slabs[i].y / 768;
        SlabMapEntry* e = slab_map_entry(sx, sy);
        e->room = static_cast<u8>(room->index);
        e->next_in_room = 0;
        const u16 number = static_cast<u16>(sy * MAP_SLABS + sx);
        if (last == nullptr)
            room->first_slab = number;
        else
            last->next_in_room = number;
        room->last_slab = number;
        last = e;
    }
    std::vector<Thing*> hoards;
    for (size_t i : {0u, 2u, 3u}) {
        MapPosition at = slabs[i];
        at.z = static_cast<u16>(get_floor_height_at(&at));
        Thing* h = gold_hoard_create(room, &at, 1000);
        ASSERT_NE(h, nullptr) << report_error_last();
        hoards.push_back(h);
    }
    MapPosition start = slabs[5];
    start.z = static_cast<u16>(get_floor_height_at(&start));
    Thing* creature = thing_new_creature(&start, 1, 0);
    ASSERT_NE(creature, nullptr) << report_error_last();

    const struct {
        const char* what;
        u32 draw;
        size_t hoard;
    } cases[] = {
        {"a draw of 2: the second hoard", 2, 1},
        {"a draw of 1: the first", 1, 0},
        {"a draw of 3: the third", 3, 2},
        {"a draw of 0: the last of the list", 0, 2},
    };
    for (const auto& c : cases) {
        game.game_seed = spatial_seed_drawing(4, c.draw);
        EXPECT_EQ(room_find_reachable_gold_hoard(creature, room), hoards[c.hoard]) << c.what;
        EXPECT_EQ(u32{game.game_seed}, random_step(spatial_seed_drawing(4, c.draw)))
            << c.what << ": one draw";
    }
    room->slab_count = 0;
    EXPECT_EQ(room_find_reachable_gold_hoard(creature, room), nullptr) << "a room without slabs";
}

} // namespace
