// Creature needs on the built-in level 1, with rooms built on the claimed ring around the
// heart: the order of the needs (critical rest before pay and food, ordinary rest last), the
// first anger from hunger, the chickens a meal still owes after stored ones, the payday lost
// without a treasure room, the lair anger of a hurt creature without a lair, and the
// untrained turns that a walk to training does not count.
#include <gtest/gtest.h>

#include <algorithm>

#include "game/core/create.h"
#include "game/core/map.h"
#include "game/core/mapwho.h"
#include "game/core/structs.h"
#include "game/core/tools.h"
#include "game/creatures/anger.h"
#include "game/creatures/creature.h"
#include "game/creatures/moodneed.h"
#include "game/fabric/room.h"
#include "tests/game/core/level_start.h"
#include "tests/packed_value.h"

namespace {

constexpr u8 kNeedsFly = 19;
constexpr u8 kNeedsDragon = 17;

class MoodneedLevelOne : public level_start::HeartGridTest {
  protected:
    MoodneedLevelOne() : HeartGridTest("moodneed") {}
    void SetUp() override {
        HeartGridTest::SetUp();
        if (HasFatalFailure()) return;
        hold_level_creatures_away();
        // Away from every kind's starving turn (thing number + turn a multiple of 100).
        game.GameTurn = 1001;
        report_error_reset();
    }
    // A creature of player 0 on the claimed ring north of the heart (grid slab (col, 4)).
    Thing* make(u8 kind, s32 col = 5) {
        const MapPosition at = at_subtile(stl_x(col), stl_y(4));
        Thing* creature = thing_new_creature(&at, kind, 0);
        EXPECT_NE(creature, nullptr);
        return creature ? creature : thing_get(0);
    }
    static CreatureControl* ctrl(const Thing* t) { return creature_control_get(t->control_number); }
    static s32 level(const Thing* t, AngerKind kind) { return s32(ctrl(t)->anger_levels[kind - 1]); }
    static const CreatureStats& stats(u8 kind) { return game.creature_stats[kind]; }
    Room* room(u8 kind, s32 col, s32 row) {
        Room* r = room_place_slab(0, kind, u16(stl_x(col)), u16(stl_y(row)));
        EXPECT_NE(r, nullptr);
        return r;
    }
    // A treasure room with a hoard, a lair and a garden on the ring.
    void build_rooms() {
        Room* treasury = room(RoK_TREASURE, 8, 6);
        const MapPosition spot = at_subtile(stl_x(8), stl_y(6));
        ASSERT_NE(gold_hoard_create(treasury, &spot, 800), nullptr);
        room(RoK_LAIR, 4, 6);
        room(RoK_GARDEN, 6, 8);
    }
    static s32 full_health(const Thing* t) {
        return creature_max_health_at_level(t->model, ctrl(t)->exp_level);
    }
};

TEST_F(MoodneedLevelOne, TheFirstAngerFromHungerComesOnceEatsIsPassed) {
    Thing* fly = make(kNeedsFly);
    const s32 eats = stats(kNeedsFly).eats;
    ASSERT_GT(eats, 0);
    ctrl(fly)->hunger_turns = u32(eats - 1);
    process_creature_needs(fly);
    EXPECT_EQ(v(ctrl(fly)->hunger_turns), u32(eats));
    EXPECT_EQ(level(fly, ANGER_HUNGER), 0);
    EXPECT_EQ(creature_count_hunger(fly), 1); // the next turn counts it starving
    ctrl(fly)->hunger_turns = u32(eats);
    ++game.GameTurn;
    process_creature_needs(fly);
    // No garden: the hunger anger of the data set, with an eighth of it as annoyance.
    const s32 anger = std::max<s32>(stats(kNeedsFly).hunger_anger, 0);
    EXPECT_EQ(level(fly, ANGER_HUNGER), anger);
    EXPECT_EQ(level(fly, ANGER_ANNOYANCE), anger * 32 / 256);
    // Starving blows come every starve_interval turns; an interval of 0 from the data tables
    // gives none (and no division by zero).
    const s16 health = fly->health;
    game.starve_interval = 0;
    EXPECT_EQ(creature_count_hunger(fly), 1);
    EXPECT_EQ(v(fly->health), health);
    game.starve_interval = 1;
    EXPECT_EQ(creature_count_hunger(fly), 1);
    EXPECT_EQ(v(fly->health), s16(health - game.starve_damage));
    // A frozen creature's hunger does not count on.
    ctrl(fly)->immobile_flags = CIF_FROZEN;
    const u32 before = ctrl(fly)->hunger_turns;
    EXPECT_EQ(creature_count_hunger(fly), 0);
    EXPECT_EQ(v(ctrl(fly)->hunger_turns), before);
}

TEST_F(MoodneedLevelOne, CriticalRestComesBeforePayAndFoodAndOrdinaryRestLast) {
    build_rooms();
    if (HasFatalFailure()) return;
    struct Case {
        const char* what;
        s32 health_share; // 256ths of full health
        u8 paydays;
        bool hungry;
        u8 state;
    } cases[] = {
        {"below 1/8: rest first", 20, 1, true, CrSt_GOING_TO_SLEEP},
        {"below the heal requirement: pay first", 48, 1, true, CrSt_SEEKING_PAY},
        {"then food", 48, 0, true, CrSt_GOING_TO_EAT},
        {"then rest", 48, 0, false, CrSt_GOING_TO_SLEEP},
        {"healthy and content", 256, 0, false, 0},
    };
    ASSERT_EQ(v(stats(kNeedsFly).heal_requirement), 64);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Thing* fly = make(kNeedsFly);
        const u8 start = fly->active_state;
        fly->health = s16(full_health(fly) * c.health_share / 256);
        ctrl(fly)->paydays_owed = c.paydays;
        if (c.hungry) ctrl(fly)->hunger_turns = u32(stats(kNeedsFly).eats + 10);
        process_creature_needs(fly);
        EXPECT_EQ(v(fly->active_state), c.state ? c.state : start);
        thing_delete(fly, 0);
    }
}

TEST_F(MoodneedLevelOne, AHurtCreatureWithoutALairGrowsLairAngerEveryTurn) {
    Thing* fly = make(kNeedsFly);
    fly->health = s16(full_health(fly) / 5);
    const s32 rest_anger = stats(kNeedsFly).rest_anger;
    ASSERT_GT(rest_anger, 0);
    for (s32 turn = 1; turn <= 3; ++turn) {
        process_creature_needs(fly);
        ++game.GameTurn;
        EXPECT_EQ(level(fly, ANGER_LAIR), turn * rest_anger);
        EXPECT_EQ(v(ctrl(fly)->sleep_try_turn), v(game.GameTurn) - 1);
    }
}

TEST_F(MoodneedLevelOne, StoredChickensFeedFirstAndTheMealOwesTheRest) {
    room(RoK_GARDEN, 6, 8);
    struct Case {
        u8 per_meal;
        u8 extra;
        bool goes_to_eat;
        u8 owed;
        u8 extra_after;
    } cases[] = {
        {3, 5, false, 0, 2}, // three of the stored five are eaten
        {3, 2, true, 1, 0},  // the garden gives the one missing
        {3, 0, true, 3, 0},
        {1, 1, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.per_meal) << " a meal, " << int(c.extra) << " stored");
        game.creature_stats[kNeedsFly].chickens_per_meal = c.per_meal;
        Thing* fly = make(kNeedsFly);
        const u8 start = fly->active_state;
        ctrl(fly)->hunger_turns = u32(stats(kNeedsFly).eats + 1);
        ctrl(fly)->extra_chickens = c.extra;
        process_creature_needs(fly);
        EXPECT_EQ(v(fly->active_state), c.goes_to_eat ? u8(CrSt_GOING_TO_EAT) : start);
        EXPECT_EQ(v(ctrl(fly)->chickens_owed), c.owed);
        EXPECT_EQ(v(ctrl(fly)->extra_chickens), c.extra_after);
        if (!c.goes_to_eat) {
            EXPECT_EQ(level(fly, ANGER_HUNGER), 0);
            EXPECT_EQ(v(ctrl(fly)->last_meal_try_turn), v(game.GameTurn));
        }
        thing_delete(fly, 0);
    }
}

TEST_F(MoodneedLevelOne, APaydayWithoutATreasureRoomIsLostAndAngers) {
    Thing* fly = make(kNeedsFly);
    ASSERT_GT(v(game.dungeons[0].gold_total), 0);
    const s32 lost = stats(kNeedsFly).anger_no_treasury;
    ASSERT_GE(lost, v(stats(kNeedsFly).anger_threshold));
    const u8 start = fly->active_state;
    ctrl(fly)->paydays_owed = 2;
    process_creature_needs(fly);
    EXPECT_EQ(v(ctrl(fly)->paydays_owed), 1);
    EXPECT_EQ(level(fly, ANGER_PAY), lost);
    EXPECT_EQ(level(fly, ANGER_ANNOYANCE), lost * 32 / 256);
    EXPECT_TRUE(creature_is_angry(fly));
    EXPECT_EQ(v(game.dungeons[0].creatures_annoyed), 1);
    EXPECT_EQ(v(fly->active_state), start);
    // A treasure room without gold, while the dungeon has gold: the creature walks there to
    // take its pay, and the payday stays owed.
    Room* treasury = room(RoK_TREASURE, 8, 6);
    ++game.GameTurn;
    process_creature_needs(fly);
    EXPECT_EQ(v(ctrl(fly)->paydays_owed), 1);
    EXPECT_EQ(v(fly->active_state), CrSt_WALKING_TO_POSITION);
    EXPECT_EQ(v(fly->continue_state), CrSt_TAKING_PAY);
    EXPECT_EQ(v(ctrl(fly)->target_room), v(treasury->index));
}

TEST_F(MoodneedLevelOne, AWalkToTrainingCountsNoUntrainedTurns) {
    const s32 interval = stats(kNeedsDragon).training_interval;
    const s32 anger = stats(kNeedsDragon).untrained_anger;
    ASSERT_GT(interval, 0);
    ASSERT_GT(anger, 0);
    Thing* dragon = make(kNeedsDragon);
    ctrl(dragon)->untrained_turns = u32(interval - 2);
    process_creature_needs(dragon);
    EXPECT_EQ(v(ctrl(dragon)->untrained_turns), u32(interval - 1));
    internal_set_creature_state(dragon, CrSt_WALKING_TO_POSITION);
    dragon->continue_state = CrSt_TRAINING;
    process_creature_needs(dragon);
    EXPECT_EQ(v(ctrl(dragon)->untrained_turns), u32(interval - 1));
    EXPECT_EQ(level(dragon, ANGER_ANNOYANCE), 0);
    dragon->continue_state = CrSt_PICKING_FIGHT_WITH_FELLOWS;
    process_creature_needs(dragon);
    EXPECT_EQ(v(ctrl(dragon)->untrained_turns), 0u);
    EXPECT_EQ(level(dragon, ANGER_ANNOYANCE), anger);
}

} // namespace
