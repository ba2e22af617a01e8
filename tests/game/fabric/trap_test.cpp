// Traps on level 1 as the game starts it: a corridor dug north and south through the earth
// east of the heart, traps made by the game core's thing creation and armed by the level
// start's arming, then set off through the core's trap class routine.
#include <gtest/gtest.h>

#include <vector>

#include "game/core/create.h"
#include "game/core/level.h"
#include "game/core/map.h"
#include "game/core/slab.h"
#include "game/core/structs.h"
#include "game/core/thing.h"
#include "game/core/tools.h"
#include "game/core/update.h"
#include "game/creatures/creature.h"
#include "game/fabric/shot.h"
#include "game/fabric/trap.h"
#include "tests/game/core/level_start.h"
#include "tests/packed_value.h"

namespace {

// The corridor: drawn column 12 of level 1, rows 1..15 (earth on both sides).
constexpr s32 TRAPS_COLUMN = 12;
constexpr s32 TRAPS_FIRST_ROW = 1;
constexpr s32 TRAPS_LAST_ROW = 15;
constexpr s32 TRAPS_MIDDLE_ROW = 8;
constexpr s32 TRAPS_ARCHER = 3;

class TrapsOnLevelOne : public level_start::LevelOneTest {
  protected:
    TrapsOnLevelOne() : LevelOneTest("traps") {}
    void SetUp() override {
        LevelOneTest::SetUp();
        if (HasFatalFailure()) return;
        const MapPosition heart = game.dungeons[0].heart_position;
        ox_ = (heart.x >> 8) / 3 - 6;
        oy_ = (heart.y >> 8) / 3 - 6;
        for (s32 row = TRAPS_FIRST_ROW; row <= TRAPS_LAST_ROW; ++row) dig(TRAPS_COLUMN, row, SlK_PATH);
        cx_ = 3 * (ox_ + TRAPS_COLUMN) + 1;
        cy_ = 3 * (oy_ + TRAPS_MIDDLE_ROW) + 1;
        report_error_reset();
    }

    void dig(s32 col, s32 row, s32 kind) const {
        place_slab_type(kind, 3 * (ox_ + col) + 1, 3 * (oy_ + row) + 1, game.neutral_player_number, 1);
    }
    static MapPosition at(s32 x, s32 y) { return MapPosition{u16(x * 256 + 128), u16(y * 256 + 128), 256}; }
    // A trap of the keeper on the subtile, armed as the level start arms traps.
    Thing* trap(s32 kind, s32 x, s32 y, s32 owner = 0) const {
        const MapPosition p = at(x, y);
        Thing* t = thing_new_trap(&p, kind, owner);
        trap_arm_all();
        return t;
    }
    Thing* creature(s32 x, s32 y, s32 owner) const {
        const MapPosition p = at(x, y);
        return thing_new_creature(&p, TRAPS_ARCHER, owner);
    }
    static std::vector<Thing*> shots_of_kind(s32 kind) {
        std::vector<Thing*> out;
        for (s32 n = game.thing_class_lists[TngList_Shots].first; n > 0;) {
            Thing* t = thing_get(u32(n));
            if (t->model == kind) out.push_back(t);
            n = t->next_of_class;
        }
        return out;
    }
    static void remove_shots() {
        for (Thing* s : shots_of_kind(15)) thing_delete(s, 0);
        for (Thing* s : shots_of_kind(29)) thing_delete(s, 0);
    }

    s32 ox_ = 0, oy_ = 0, cx_ = 0, cy_ = 0;
};

// The boulder's box is the three subtiles about its middle (footprint 640): the line looks
// to and including 20 subtiles north of the box, 19 south of it, and no farther than a wall.
TEST_F(TrapsOnLevelOne, BoulderLineTriggerReachesTwentyNorthNineteenSouthAndStopsAtWalls) {
    struct Case {
        const char* name;
        s32 dy; // the creature's row from the trap's middle
        bool wall_between;
        bool fires;
        u16 facing;
    };
    const Case cases[] = {
        {"20 north of the box", -21, false, true, 0},   {"21 north of the box", -22, false, false, 0},
        {"19 south of the box", 20, false, true, 1024}, {"20 south of the box", 21, false, false, 0},
        {"4 north behind earth", -5, true, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.wall_between) dig(TRAPS_COLUMN, TRAPS_MIDDLE_ROW - 1, SlK_EARTH);
        Thing* boulder = trap(TRAP_BOULDER, cx_, cy_);
        ASSERT_NE(boulder, nullptr);
        const s8 shots = boulder->trap_shots;
        ASSERT_GT(v(shots), 0);
        Thing* hero = creature(cx_, cy_ + c.dy, game.hero_player_number);
        ASSERT_NE(hero, nullptr);
        trap_thing_update(boulder);
        const std::vector<Thing*> rolled = shots_of_kind(15);
        EXPECT_EQ(v(boulder->trap_fired), c.fires ? 1 : 0);
        EXPECT_EQ(v(boulder->trap_shots), c.fires ? shots - 1 : shots);
        ASSERT_EQ(v(rolled.size()), c.fires ? 1u : 0u);
        if (c.fires) {
            EXPECT_EQ(v(rolled[0]->facing), c.facing);
            EXPECT_EQ(v(rolled[0]->hit_type), 9);
            s16 speed[3];
            vector_from_angles(c.facing, 0, shot_kind_info[15].speed, speed);
            EXPECT_EQ(v(rolled[0]->pending_velocity.x), speed[0]);
            EXPECT_EQ(v(rolled[0]->pending_velocity.y), speed[1]);
            EXPECT_NE(v(speed[1]), 0);
            EXPECT_EQ(v(boulder->trap_rearm_turn),
                      s32(game.GameTurn) + game.workshop_item_stats[TRAP_BOULDER].shot_interval);
        }
        remove_shots();
        thing_delete(hero, 0);
        trap_delete(boulder);
        if (c.wall_between) dig(TRAPS_COLUMN, TRAPS_MIDDLE_ROW - 1, SlK_PATH);
    }
    EXPECT_EQ(v(report_error_count()), 0) << report_error_last();
}

// Who sets a trap off: a creature of another player, unless it is taken, unconscious, or of a
// player allied with the trap's owner both ways.
TEST_F(TrapsOnLevelOne, OnlyEnemiesNotAlliedBothWaysSetATrapOff) {
    struct Case {
        const char* name;
        bool own, taken, unconscious, owner_allies, hero_allies;
        bool fires;
    };
    const Case cases[] = {
        {"an enemy", false, false, false, false, false, true},
        {"the keeper's own", true, false, false, false, false, false},
        {"a taken enemy", false, true, false, false, false, false},
        {"an unconscious enemy", false, false, true, false, false, false},
        {"the keeper allied to it, not back", false, false, false, true, false, true},
        {"it allied to the keeper, not back", false, false, false, false, true, true},
        {"allied both ways", false, false, false, true, true, false},
    };
    const s32 hero = game.hero_player_number;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Thing* alarm = trap(TRAP_ALARM, cx_, cy_);
        ASSERT_NE(alarm, nullptr);
        Thing* visitor = creature(cx_ + 1, cy_ - 1, c.own ? 0 : hero);
        ASSERT_NE(visitor, nullptr);
        if (c.taken) visitor->motion_flags |= TMF_TAKEN;
        if (c.unconscious) visitor->active_state = CrSt_UNCONSCIOUS;
        game.players[0].alliances = u8(1u | (c.owner_allies ? 1u << hero : 0u));
        game.players[hero].alliances = u8((1u << hero) | (c.hero_allies ? 1u : 0u));
        trap_thing_update(alarm);
        EXPECT_EQ(v(alarm->trap_fired), c.fires ? 1 : 0);
        thing_delete(visitor, 0);
        trap_delete(alarm);
    }
}

// Two enemies on a gas trap's slab: one shot, then nothing until the rearm turn.
TEST_F(TrapsOnLevelOne, SlabTriggerFiresOnceThenWaitsItsRearmTime) {
    Thing* gas = trap(TRAP_POISON_GAS, cx_, cy_);
    ASSERT_NE(gas, nullptr);
    const s8 shots = gas->trap_shots;
    ASSERT_EQ(v(shots), s8(game.workshop_item_stats[TRAP_POISON_GAS].shots));
    creature(cx_ - 1, cy_ - 1, game.hero_player_number);
    creature(cx_ + 1, cy_ + 1, game.hero_player_number);
    const s32 interval = game.workshop_item_stats[TRAP_POISON_GAS].shot_interval;
    ASSERT_GT(interval, 1);
    const u32 start = game.GameTurn;
    trap_thing_update(gas);
    EXPECT_EQ(v(gas->trap_shots), shots - 1);
    EXPECT_EQ(v(gas->trap_rearm_turn), s32(start) + interval);
    game.GameTurn = start + u32(interval) - 1;
    EXPECT_EQ(v(trap_is_ready(gas)), 0);
    trap_thing_update(gas);
    EXPECT_EQ(v(gas->trap_shots), shots - 1);
    game.GameTurn = start + u32(interval);
    trap_thing_update(gas);
    EXPECT_EQ(v(gas->trap_shots), shots - 2);
}

// A trap with endless shots fires each time its rearm turn comes and keeps its count; the
// lightning shot is made in place with no shooter and the kind's hit type.
TEST_F(TrapsOnLevelOne, EndlessShotsFireEveryRearmTurn) {
    Thing* lightning = trap(TRAP_LIGHTNING, cx_, cy_);
    ASSERT_NE(lightning, nullptr);
    lightning->trap_shots = -1;
    creature(cx_, cy_, game.hero_player_number);
    const s32 interval = game.workshop_item_stats[TRAP_LIGHTNING].shot_interval;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        trap_thing_update(lightning);
        const std::vector<Thing*> made = shots_of_kind(29);
        ASSERT_EQ(v(made.size()), 1u);
        EXPECT_EQ(v(made[0]->parent), 0);
        EXPECT_EQ(v(made[0]->hit_type), 4);
        EXPECT_EQ(v(made[0]->position.x), v(lightning->position.x));
        EXPECT_EQ(v(lightning->trap_shots), -1);
        remove_shots();
        game.GameTurn += u32(interval);
    }
}

// A lava trap turns its slab into the neutral player's lava; the core's routine then takes
// the trap away as it takes any trap standing on lava.
TEST_F(TrapsOnLevelOne, LavaTrapTurnsItsSlabIntoNeutralLavaAndGoes) {
    Thing* lava = trap(TRAP_LAVA, cx_, cy_);
    ASSERT_NE(lava, nullptr);
    creature(cx_ + 1, cy_, game.hero_player_number);
    EXPECT_EQ(v(trap_thing_update(lava)), 0);
    const SlabMapEntry* slab = slab_map_entry(ox_ + TRAPS_COLUMN, oy_ + TRAPS_MIDDLE_ROW);
    EXPECT_EQ(v(slab->kind), SlK_LAVA);
    EXPECT_EQ(v(slab->owner & 7), game.neutral_player_number);
    EXPECT_EQ(find_trap_at(cx_, cy_), nullptr);
    EXPECT_EQ(v(report_error_count()), 0) << report_error_last();
}

// The slapped boulder rolls where it is sent; its last shot takes the trap with it.
TEST_F(TrapsOnLevelOne, SlappedBoulderRollsAndItsLastShotEndsTheTrap) {
    Thing* boulder = trap(TRAP_BOULDER, cx_, cy_);
    ASSERT_NE(boulder, nullptr);
    EXPECT_EQ(v(trap_can_be_slapped(boulder, 0)), 1);
    EXPECT_EQ(v(trap_can_be_slapped(boulder, game.hero_player_number)), 0);
    boulder->trap_shots = 2;
    trap_fire_shot_at_angle(boulder, 1024);
    ASSERT_EQ(v(shots_of_kind(15).size()), 1u);
    EXPECT_EQ(v(shots_of_kind(15)[0]->facing), 1024);
    EXPECT_EQ(v(boulder->trap_shots), 1);
    EXPECT_EQ(v(trap_can_be_slapped(boulder, 0)), 0) << "waiting for its rearm turn";
    game.GameTurn = u32(boulder->trap_rearm_turn);
    trap_fire_shot_at_angle(boulder, 0);
    EXPECT_EQ(v(boulder->health), -1);
    EXPECT_EQ(v(trap_thing_update(boulder)), 0);
    EXPECT_EQ(find_trap_on_slab(ox_ + TRAPS_COLUMN, oy_ + TRAPS_MIDDLE_ROW), nullptr);
}

// Looking on a slab goes column by column from the north-west; zooming goes round the
// player's traps of the kind in the trap list's order with packet action 85.
TEST_F(TrapsOnLevelOne, SlabLookUpOrderAndZoomingRoundTheTraps) {
    Thing* south_west = trap(TRAP_ALARM, cx_ - 1, cy_ + 1);
    Thing* north = trap(TRAP_ALARM, cx_, cy_ - 1);
    ASSERT_NE(south_west, nullptr);
    ASSERT_NE(north, nullptr);
    EXPECT_EQ(find_trap_on_slab(ox_ + TRAPS_COLUMN, oy_ + TRAPS_MIDDLE_ROW), south_west);
    EXPECT_EQ(find_trap_at(cx_, cy_ - 1), north);
    EXPECT_EQ(find_trap_at(cx_, cy_), nullptr);
    EXPECT_EQ(v(player_has_trap_of_kind(TRAP_ALARM, 0)), 1);
    EXPECT_EQ(v(player_has_trap_of_kind(TRAP_BOULDER, 0)), 0);
    std::vector<u16> zoomed;
    for (int i = 0; i < 3; ++i) {
        zoom_to_next_trap_of_kind(TRAP_ALARM, 0);
        const Packet* packet = player_packet(player_get(0));
        EXPECT_EQ(v(packet->action), 85);
        zoomed.push_back(packet->param1);
    }
    EXPECT_NE(zoomed[0], zoomed[1]);
    EXPECT_EQ(zoomed[0], zoomed[2]);
}

} // namespace
