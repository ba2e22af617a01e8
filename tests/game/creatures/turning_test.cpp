// Turning and line of sight: the turn rates of the kinds as the data tables file gives
// them, the shorter way round and the half-turn tie, the back turn, the speed limits, and
// sight across a small map built in code (a low wall, a high wall, a lava lake).
#include "game/creatures/turning.h"

#include <gtest/gtest.h>

#include "game/core/update.h"
#include "tests/game/creatures/sight_world.h"
#include "tests/packed_value.h"

namespace {

class Turning : public ::testing::Test {
  protected:
    void SetUp() override { sight_world::reset(); }
    static Thing* at_facing(u8 model, u16 facing) {
        Thing* t = sight_world::creature(model, 0, sight_world::subtile_centre(100, 100));
        t->facing = facing;
        return t;
    }
    static void set_turn_rate(u8 model, u16 rate) {
        std::memcpy(reinterpret_cast<u8*>(&game.creature_stats[model]) + CREATURE_STATS_TURN_SPEED, &rate,
                    sizeof rate);
    }
};

TEST_F(Turning, EachKindTurnsHalfARoundAtItsRateFromTheTable) {
    struct Case {
        const char* kind;
        u8 model;
        s32 rate; // angle units a call: the file's degrees x 2048 / 360
        s32 calls;
    } cases[] = {
        {"WIZARD, 45 degrees", 1, 256, 4}, {"BARBARIAN, 60 degrees", 2, 341, 4},
        {"FAIRY, 90 degrees", 11, 512, 2}, {"BILE_DEMON, 45 degrees", 22, 256, 4},
        {"IMP, 90 degrees", 23, 512, 2},
    };
    for (const Case& c : cases) {
        Thing* t = at_facing(c.model, 0);
        EXPECT_EQ(creature_stat_u16(c.model, CREATURE_STATS_TURN_SPEED), c.rate) << c.kind;
        s32 calls = 0, still = 1024;
        while (still != 0 && calls < 20) {
            const s32 before = t->facing;
            still = creature_turn_to_face_angle(t, 1024);
            ++calls;
            EXPECT_LE(angle_difference(before, t->facing), c.rate) << c.kind;
        }
        EXPECT_EQ(calls, c.calls) << c.kind;
        EXPECT_EQ(v(t->facing), 1024) << c.kind;
    }
}

TEST_F(Turning, TheShorterWayTheTieAndTheBack) {
    set_turn_rate(16, 100);
    struct Case {
        const char* what;
        u16 facing;
        s32 wanted;
        u16 facing_after;
        s32 still;
    } cases[] = {
        {"100 to 1948 goes through 0", 100, 1948, 0, 100},
        {"then reaches it", 0, 1948, 1948, 0},
        {"a half turn to the larger angle goes the positive way", 200, 1224, 300, 924},
        {"a half turn to the smaller angle goes the negative way", 1224, 200, 1124, 924},
        {"facing it already stays", 700, 700, 700, 0},
        {"the angle is taken modulo 2048", 10, 2048 + 40, 40, 0},
    };
    for (const Case& c : cases) {
        Thing* t = at_facing(16, c.facing);
        EXPECT_EQ(creature_turn_to_face_angle(t, c.wanted), c.still) << c.what;
        EXPECT_EQ(v(t->facing), c.facing_after) << c.what;
    }

    // The back toward a position straight behind: nothing to turn.
    Thing* t = at_facing(16, 0); // facing north (-y)
    const MapPosition behind = sight_world::subtile_centre(100, 110);
    EXPECT_EQ(creature_turn_back_to_position(t, &behind), 0);
    EXPECT_EQ(v(t->facing), 0);
    // Facing it needs a half turn, 100 at a time.
    EXPECT_EQ(creature_turn_to_face_position(t, &behind), 924);
}

TEST_F(Turning, SpeedIsLimitedAndAlwaysMarkedSet) {
    struct Case {
        s32 speed, stored;
    } cases[] = {{300, 256}, {-1000, -256}, {0, 0}, {-256, -256}, {128, 128}};
    for (const Case& c : cases) {
        Thing* t = at_facing(16, 0);
        CreatureControl* cctrl = creature_control_get(t->control_number);
        cctrl->control_flags = CCF_IN_USE;
        creature_set_speed(t, c.speed);
        EXPECT_EQ(v(cctrl->speed_this_turn), c.stored) << c.speed;
        EXPECT_TRUE(cctrl->control_flags & CCF_FORWARD_SET) << c.speed;
    }
}

// ---- Sight --------------------------------------------------------------------------------------

class SightLines : public Turning {
  protected:
    void SetUp() override {
        Turning::SetUp();
        // A low wall (2 cubes) across x = 60 and a high one (5 cubes) across x = 80, both
        // for y 40..60; a lava lake x 100..104; the floor of one cube everywhere else.
        for (s32 y = 40; y <= 60; ++y) {
            wall(60, y, {1, 1});
            wall(80, y, {1, 1, 1, 1, 1});
            for (s32 x = 100; x <= 104; ++x) map_test::put_column(x, y, {CUBE_LAVA_A});
        }
        sight_world::fill_nav_map();
    }
    static void wall(s32 x, s32 y, std::initializer_list<u16> cubes) {
        map_test::put_column(x, y, cubes);
        map_element_at(x, y)->flags |= MAPFL_SOLID;
    }
    // A target of the height at the subtile, on the floor of one cube.
    static Thing* target(s32 x, s32 y, u16 height) {
        Thing* t = sight_world::creature(16, 1, sight_world::subtile_centre(x, y));
        t->height = height;
        return t;
    }
};

TEST_F(SightLines, BaseOrTopOfTheTarget) {
    // The eyes 256 above the floor (the kinds' eye height in the table file).
    struct Case {
        const char* what;
        s32 from_x, to_x;
        u16 height;
        int seen;
    } cases[] = {
        {"open floor", 50, 58, 256, 1},
        {"base behind a low wall, top above it", 55, 65, 600, 1},
        {"base and top behind the low wall", 55, 65, 100, 0},
        {"behind a high wall", 75, 85, 600, 0},
    };
    for (const Case& c : cases) {
        Thing* eye = sight_world::creature(16, 0, sight_world::subtile_centre(c.from_x, 50));
        Thing* other = target(c.to_x, 50, c.height);
        EXPECT_EQ(creature_has_line_of_sight_to_thing(eye, other), c.seen) << c.what;
    }
}

TEST_F(SightLines, CombatSightAcrossLava) {
    // TROLL (16) takes lava damage; SKELETON (15) does not.
    struct Case {
        const char* what;
        u8 model;
        s32 from_x, to_x;
        s32 result;
    } cases[] = {
        {"fire-fearing across the lake: ranged only", 16, 98, 106, 2},
        {"fire-fearing standing in the lava", 16, 101, 106, 1},
        {"unharmed by lava across the lake", 15, 98, 106, 1},
        {"fire-fearing on open floor", 16, 90, 96, 1},
        {"behind the high wall", 16, 75, 85, 0},
    };
    for (const Case& c : cases) {
        MapPosition from = sight_world::subtile_centre(c.from_x, 50);
        from.z = static_cast<u16>(get_floor_height_at(&from));
        Thing* eye = sight_world::creature(c.model, 0, from);
        Thing* other = target(c.to_x, 50, 256);
        EXPECT_EQ(creature_sees_combat_target(eye, other), c.result) << c.what;
    }
}

} // namespace
