// Creature anger on the built-in level 1: the kinds that get angry and their thresholds as
// the data set gives them, the levels with their knock-ons and bounds, the flags and the
// dungeon's count of annoyed creatures, the panel's reading, and the anger jobs: the choice
// over a mask, the band that leaves below level 6, stealing gold and fighting fellows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "game/core/create.h"
#include "game/core/map.h"
#include "game/core/mapwho.h"
#include "game/core/structs.h"
#include "game/core/tables.h"
#include "game/core/tools.h"
#include "game/creatures/anger.h"
#include "game/creatures/creature.h"
#include "game/creatures/instance.h"
#include "game/fabric/event.h"
#include "game/fabric/room.h"
#include "game/navigation/move.h"
#include "tests/game/core/level_start.h"
#include "tests/packed_value.h"

namespace {

constexpr u8 kAngerFly = 19;
constexpr u8 kAngerTroll = 16;
constexpr u8 kAngerImp = 23;
constexpr u8 kAngerSkeleton = 15;
constexpr u8 kAngerThief = 12;
constexpr u8 kAngerOrc = 30;          // small enough to stand beside a wall
constexpr s32 kAngerThreshold = 1500; // the data set's threshold of every kind that gets angry

class AngerLevelOne : public level_start::HeartGridTest {
  protected:
    AngerLevelOne() : HeartGridTest("anger") {}
    void SetUp() override {
        HeartGridTest::SetUp();
        if (HasFatalFailure()) return;
        hold_level_creatures_away();
        game.GameTurn = 1000;
        report_error_reset();
    }
    // A creature of player 0 on the claimed ring north of the heart (grid slab (col, 4)).
    Thing* make(u8 kind, s32 col = 5, s32 owner = 0) {
        const MapPosition at = at_subtile(stl_x(col), stl_y(4));
        Thing* creature = thing_new_creature(&at, kind, owner);
        EXPECT_NE(creature, nullptr);
        return creature ? creature : thing_get(0);
    }
    static CreatureControl* ctrl(const Thing* t) { return creature_control_get(t->control_number); }
    static s32 level(const Thing* t, AngerKind kind) { return s32(ctrl(t)->anger_levels[kind - 1]); }
    static void set_levels(Thing* t, s32 pay, s32 hunger, s32 lair, s32 annoyance) {
        creature_set_anger_level(t, pay, ANGER_PAY);
        creature_set_anger_level(t, hunger, ANGER_HUNGER);
        creature_set_anger_level(t, lair, ANGER_LAIR);
        creature_set_anger_level(t, annoyance, ANGER_ANNOYANCE);
    }
    static u16 annoyed() { return game.dungeons[0].creatures_annoyed; }
    Room* room(u8 kind, s32 col, s32 row) {
        return room_place_slab(0, kind, u16(stl_x(col)), u16(stl_y(row)));
    }
};

// ---- Kinds and levels -----------------------------------------------------------------------

TEST_F(AngerLevelOne, TheDataSetsKindsGetAngryAtTheirThresholds) {
    struct Case {
        u8 kind;
        const char* name;
        s32 threshold;
    } cases[] = {
        {kAngerFly, "FLY", kAngerThreshold},
        {kAngerTroll, "TROLL", kAngerThreshold},
        {24, "BUG", kAngerThreshold},
        {17, "DRAGON", kAngerThreshold},
        {kAngerImp, "IMP", 0},
        {kAngerSkeleton, "SKELETON", 0},
        {28, "GHOST", 0},
        {1, "WIZARD", kAngerThreshold},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(v(game.creature_stats[c.kind].anger_threshold), c.threshold);
        Thing* t = make(c.kind);
        creature_set_anger_level(t, c.threshold - 1, ANGER_HUNGER);
        EXPECT_FALSE(creature_is_angry(t));
        EXPECT_EQ(creature_make_angry(t, ANGER_PAY), c.threshold ? 1 : 0);
        EXPECT_EQ(creature_is_angry(t), c.threshold ? 1 : 0);
        EXPECT_EQ(level(t, ANGER_PAY), c.threshold);
        EXPECT_FALSE(creature_is_very_angry(t));
        // Already angry: nothing changes.
        EXPECT_EQ(creature_make_angry(t, ANGER_ANNOYANCE), 0);
        EXPECT_EQ(level(t, ANGER_ANNOYANCE), 0);
        if (c.threshold) {
            creature_set_anger_level(t, 2 * c.threshold, ANGER_LAIR);
            EXPECT_TRUE(creature_is_very_angry(t));
            EXPECT_EQ(creature_main_anger_kind(t), ANGER_LAIR);
        }
        thing_delete(t, 0);
    }
}

TEST_F(AngerLevelOne, ChangesKnockOnToAnnoyanceAndBackAndStayInBounds) {
    struct Case {
        const char* what;
        s32 start[4]; // pay, hunger, lair, annoyance
        s32 amount;
        AngerKind kind;
        u8 combat_role;
        u8 state_flags;
        s32 expected[4];
    } cases[] = {
        {"hunger up 800 raises annoyance by 100", {0, 0, 0, 0}, 800, ANGER_HUNGER, 0, 0, {0, 800, 0, 100}},
        {"annoyance down 800 lowers the others by 100",
         {500, 500, 500, 1000},
         -800,
         ANGER_ANNOYANCE,
         0,
         0,
         {400, 400, 400, 200}},
        {"pay down leaves annoyance", {500, 0, 0, 500}, -300, ANGER_PAY, 0, 0, {200, 0, 0, 500}},
        {"annoyance up has no knock-on", {0, 0, 0, 0}, 400, ANGER_ANNOYANCE, 0, 0, {0, 0, 0, 400}},
        {"an eighth rounds down", {0, 0, 0, 0}, 7, ANGER_LAIR, 0, 0, {0, 0, 7, 0}},
        {"held at 65534", {0, 0, 65000, 65400}, 30000, ANGER_LAIR, 0, 0, {0, 0, 65534, 65534}},
        {"held at 0", {100, 100, 100, 100}, -30000, ANGER_ANNOYANCE, 0, 0, {0, 0, 0, 0}},
        {"a fighter gets no angrier", {0, 300, 0, 0}, 800, ANGER_HUNGER, 0x01, 0, {0, 300, 0, 0}},
        {"a fighter calms down", {0, 300, 0, 400}, -200, ANGER_ANNOYANCE, 0x02, 0, {0, 275, 0, 200}},
        {"no rise with flag 0x08", {0, 0, 0, 0}, 800, ANGER_PAY, 0, CSF_NO_ANGER_RISE, {0, 0, 0, 0}},
        {"a fall with flag 0x08", {900, 0, 0, 0}, -800, ANGER_PAY, 0, CSF_NO_ANGER_RISE, {100, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Thing* t = make(kAngerFly);
        set_levels(t, c.start[0], c.start[1], c.start[2], c.start[3]);
        ctrl(t)->combat_role = c.combat_role;
        ctrl(t)->state_flags = c.state_flags;
        creature_change_anger(t, c.amount, c.kind);
        for (AngerKind k : {ANGER_PAY, ANGER_HUNGER, ANGER_LAIR, ANGER_ANNOYANCE})
            EXPECT_EQ(level(t, k), c.expected[k - 1]) << "kind " << int(k);
        ctrl(t)->combat_role = 0;
        creature_clear_anger(t, 0);
        thing_delete(t, 0);
    }
    // A kind without a threshold and the game's anger-off flag change nothing.
    Thing* skeleton = make(kAngerSkeleton);
    creature_change_anger(skeleton, 5000, ANGER_PAY);
    EXPECT_EQ(level(skeleton, ANGER_PAY), 0);
    EXPECT_EQ(level(skeleton, ANGER_ANNOYANCE), 0);
    Thing* fly = make(kAngerFly, 6);
    game.anger_off = 1;
    creature_change_anger(fly, 5000, ANGER_PAY);
    EXPECT_EQ(level(fly, ANGER_PAY), 0);
    game.anger_off = 0;
    // All four at once, without the knock-on.
    creature_change_all_anger(fly, 80);
    for (AngerKind k : {ANGER_PAY, ANGER_HUNGER, ANGER_LAIR, ANGER_ANNOYANCE}) EXPECT_EQ(level(fly, k), 80);
    creature_change_all_anger(fly, -100);
    for (AngerKind k : {ANGER_PAY, ANGER_HUNGER, ANGER_LAIR, ANGER_ANNOYANCE}) EXPECT_EQ(level(fly, k), 0);
    // Levels a saved record brings beyond the highest are read as the highest: a rise stays
    // there and a fall starts from it (no signed overflow either way).
    ctrl(fly)->anger_levels[ANGER_PAY - 1] = 0x7FFFFFF0u;
    ctrl(fly)->anger_levels[ANGER_HUNGER - 1] = 0x80000000u;
    creature_change_anger(fly, 100, ANGER_PAY);
    creature_change_anger(fly, -100, ANGER_HUNGER);
    EXPECT_EQ(level(fly, ANGER_PAY), 65534);
    EXPECT_EQ(level(fly, ANGER_HUNGER), 65434);
}

TEST_F(AngerLevelOne, TheDungeonCountsItsAngryCreaturesAndIsTold) {
    Thing* fly = make(kAngerFly);
    Thing* troll = make(kAngerTroll, 7);
    creature_change_anger(fly, 1400, ANGER_PAY);
    EXPECT_EQ(annoyed(), 0);
    EXPECT_EQ(event_find_of_kind(16, 0), nullptr);
    creature_change_anger(fly, 100, ANGER_PAY);
    EXPECT_EQ(annoyed(), 1);
    const Event* told = event_find_of_kind(16, 0);
    ASSERT_NE(told, nullptr);
    EXPECT_EQ(v(told->target), s32(fly->index));
    // Angrier still, or angry of a second kind: counted once.
    creature_change_anger(fly, 1600, ANGER_HUNGER);
    EXPECT_EQ(annoyed(), 1);
    creature_make_angry(troll, ANGER_LAIR);
    EXPECT_EQ(annoyed(), 2);
    // Calm again: the count drops; a miscount is reported and left at 0.
    creature_clear_anger(fly, 0);
    EXPECT_FALSE(creature_is_angry(fly));
    EXPECT_EQ(annoyed(), 1);
    game.dungeons[0].creatures_annoyed = 0;
    report_error_reset();
    creature_clear_anger(troll, 0);
    EXPECT_EQ(annoyed(), 0);
    EXPECT_NE(std::string(report_error_last()).find("REMOVING ANNOYED CREATURE - NON TO Remove"),
              std::string::npos);
    // The temple's curse angers every creature of the list, once.
    dungeon_make_creatures_angry(0);
    EXPECT_TRUE(creature_is_angry(fly));
    EXPECT_TRUE(creature_is_angry(troll));
    EXPECT_EQ(level(fly, ANGER_ANNOYANCE), kAngerThreshold);
}

TEST_F(AngerLevelOne, ThePanelReadsTheHighestLevelOfTwiceTheThreshold) {
    struct Case {
        s32 levels[4];
        int found;
        s32 kind;
        s32 shown;
    } cases[] = {
        {{0, 0, 0, 0}, 0, 0, 0},
        {{750, 0, 0, 0}, 1, ANGER_PAY, 64},
        {{0, 1500, 1500, 0}, 1, ANGER_HUNGER, 128}, // the first of equals
        {{0, 0, 0, 9000}, 1, ANGER_ANNOYANCE, 256}, // held at twice the threshold
    };
    for (const Case& c : cases) {
        Thing* t = make(kAngerFly);
        set_levels(t, c.levels[0], c.levels[1], c.levels[2], c.levels[3]);
        s32 kind = -1, shown = -1;
        EXPECT_EQ(creature_anger_for_gui(t, &kind, &shown), c.found);
        EXPECT_EQ(kind, c.kind);
        EXPECT_EQ(shown, c.shown);
        creature_clear_anger(t, 0);
        thing_delete(t, 0);
    }
    Thing* imp = make(kAngerImp);
    s32 kind = -1, shown = -1;
    EXPECT_EQ(creature_anger_for_gui(imp, &kind, &shown), 0);
    EXPECT_EQ(kind, 0);
    EXPECT_EQ(shown, 0);
}

TEST_F(AngerLevelOne, OnlyAFreeCreatureActsOnItsAnger) {
    Thing* fly = make(kAngerFly);
    EXPECT_TRUE(creature_can_act_on_anger(fly));
    ctrl(fly)->state_flags = CSF_CHICKEN;
    EXPECT_FALSE(creature_can_act_on_anger(fly));
    ctrl(fly)->state_flags = 0;
    fly->in_use_flags |= TF_IN_HAND;
    EXPECT_FALSE(creature_can_act_on_anger(fly));
    fly->in_use_flags &= u8(~TF_IN_HAND);
    game.dungeons[0].obey_start_turn = 900;
    EXPECT_FALSE(creature_can_act_on_anger(fly));
    game.dungeons[0].obey_start_turn = 0;
    EXPECT_TRUE(creature_can_act_on_anger(fly));
}

TEST_F(AngerLevelOne, TheDecisionSendsAnAngryCreatureToItsLairOnceIn128Turns) {
    Room* lair = room(RoK_LAIR, 4, 6);
    ASSERT_NE(lair, nullptr);
    struct Case {
        const char* what;
        AngerKind kind;
        u8 state;
    } cases[] = {
        {"pay: it sulks", ANGER_PAY, CrSt_GOING_TO_SULK_IN_LAIR},
        {"lair: it goes to sleep", ANGER_LAIR, CrSt_GOING_TO_SLEEP},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Thing* troll = make(kAngerTroll);
        const CreatureStats& stats = game.creature_stats[kAngerTroll];
        const u8 start = troll->active_state;
        // Not angry: nothing.
        ctrl(troll)->lair_room = lair->index;
        EXPECT_EQ(anger_decision(troll, stats), 0);
        creature_make_angry(troll, c.kind);
        EXPECT_EQ(anger_decision(troll, stats), 1);
        EXPECT_EQ(v(troll->active_state), c.state);
        EXPECT_EQ(v(ctrl(troll)->last_lair_try_turn), v(game.GameTurn));
        // Back in its start state within 128 turns: no new try.
        internal_set_creature_state(troll, start);
        game.GameTurn += 128;
        EXPECT_EQ(anger_decision(troll, stats), 0);
        EXPECT_EQ(v(troll->active_state), start);
        game.GameTurn += 1;
        EXPECT_EQ(anger_decision(troll, stats), 1);
        // On an anger job already (category 10): nothing more.
        internal_set_creature_state(troll, CrSt_PICKING_FIGHT_WITH_FELLOWS);
        game.GameTurn += 200;
        EXPECT_EQ(anger_decision(troll, stats), 0);
        EXPECT_EQ(v(troll->active_state), CrSt_PICKING_FIGHT_WITH_FELLOWS);
        game.GameTurn = 1000;
        creature_clear_anger(troll, 0);
        thing_delete(troll, 0);
    }
}

// ---- Anger jobs ---------------------------------------------------------------------------------

// A game_seed whose next draw modulo n is `wanted`.
u32 anger_seed_drawing(u32 n, u32 wanted) {
    for (u32 seed = 1; seed < 100000; ++seed) {
        u32 s = seed;
        if (seed_random(s, n) == wanted) return seed;
    }
    ADD_FAILURE() << "no seed draws " << wanted << " of " << n;
    return 1;
}

TEST_F(AngerLevelOne, TheJobChoiceStartsAtADrawnSetBitAndTriesOnUpwards) {
    // Mask 0x29: fighting fellows (bit 0), stealing gold (bit 3) and roaming (bit 5). The
    // draw is among 6 positions; with no treasure room stealing cannot start and the tries
    // go on upwards to roaming.
    struct Case {
        u32 draw; // 0..5: the start is the (draw + 1)-th set bit, counting on round
        u8 job;
        u8 state;
    } cases[] = {
        {0, AngerJob_FIGHT_FELLOWS, CrSt_PICKING_FIGHT_WITH_FELLOWS},
        {1, AngerJob_ROAM, CrSt_ROAMING_ANGRILY},
        {2, AngerJob_ROAM, CrSt_ROAMING_ANGRILY},
        {3, AngerJob_FIGHT_FELLOWS, CrSt_PICKING_FIGHT_WITH_FELLOWS},
        {4, AngerJob_ROAM, CrSt_ROAMING_ANGRILY},
        {5, AngerJob_ROAM, CrSt_ROAMING_ANGRILY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.draw);
        Thing* troll = make(kAngerTroll);
        game.game_seed = anger_seed_drawing(6, c.draw);
        EXPECT_EQ(creature_choose_anger_job(troll, 0x29), c.job);
        EXPECT_EQ(v(troll->active_state), c.state);
        if (c.job == AngerJob_ROAM) {
            EXPECT_TRUE(ctrl(troll)->state_flags & CSF_ANGRY_JOB);
        }
        thing_delete(troll, 0);
    }
    // No job in the mask, or only bits that name none: nothing starts, nothing is drawn.
    Thing* troll = make(kAngerTroll);
    const u32 seed = game.game_seed;
    EXPECT_EQ(creature_choose_anger_job(troll, 0), 0);
    EXPECT_EQ(creature_choose_anger_job(troll, 0x300), 0);
    EXPECT_EQ(v(game.game_seed), seed);
}

TEST_F(AngerLevelOne, ABandBelowLevelSixLeavesAloneThroughThePortal) {
    // Without a portal of its own the creature cannot leave: no job.
    Thing* young = make(kAngerTroll);
    EXPECT_EQ(creature_choose_anger_job(young, AngerJob_DESERT_WITH_BAND), 0);
    ASSERT_NE(room(RoK_ENTRANCE, 8, 6), nullptr);
    EXPECT_EQ(creature_choose_anger_job(young, AngerJob_DESERT_WITH_BAND), AngerJob_DESERT_WITH_BAND);
    EXPECT_EQ(v(young->active_state), CrSt_WALKING_TO_POSITION);
    EXPECT_EQ(v(young->continue_state), CrSt_LEAVING_THROUGH_PORTAL);
    // At level 6 it gathers a band of 1 to min(5, creatures) first.
    Thing* old = make(kAngerTroll, 6);
    creature_set_level_full_health(old, 6);
    EXPECT_EQ(creature_choose_anger_job(old, AngerJob_DESERT_WITH_BAND), AngerJob_DESERT_WITH_BAND);
    EXPECT_EQ(v(old->active_state), CrSt_GATHERING_DESERTERS);
    const s32 band = ctrl(old)->job_counter;
    EXPECT_GE(band, 1);
    EXPECT_LE(band, std::min<s32>(5, game.dungeons[0].creature_count));
}

TEST_F(AngerLevelOne, AThiefTakesWhatItCanCarryFromTheHoard) {
    Room* treasury = room(RoK_TREASURE, 4, 6);
    ASSERT_NE(treasury, nullptr);
    const MapPosition spot = at_subtile(stl_x(4), stl_y(6));
    Thing* hoard = gold_hoard_create(treasury, &spot, 1000);
    ASSERT_NE(hoard, nullptr);
    const s32 held = s32(hoard->gold_amount);
    Thing* thief = make(kAngerThief, 4);
    const s32 hold = game.creature_stats[kAngerThief].gold_hold;
    ASSERT_GT(hold, 100);
    thief->gold_carried = 100;
    thing_set_position(thief, &spot);
    internal_set_creature_state(thief, CrSt_STEALING_GOLD);
    EXPECT_EQ(process_stealing_gold(thief), 0);
    EXPECT_EQ(v(thief->gold_carried), hold);
    ASSERT_GT(held, hold - 100);
    EXPECT_EQ(v(hoard->gold_amount), u32(held - (hold - 100)));
    EXPECT_NE(v(thief->active_state), CrSt_STEALING_GOLD);
}

TEST_F(AngerLevelOne, AFellowOnTheSameSlabIsFoughtToTheDeath) {
    Thing* troll = make(kAngerTroll, 5);
    Thing* imp = make(kAngerImp, 5);
    internal_set_creature_state(troll, CrSt_WALKING_TO_POSITION);
    troll->continue_state = CrSt_PICKING_FIGHT_WITH_FELLOWS;
    // Workers are spared.
    EXPECT_EQ(check_picking_fight_with_fellows(troll), 0);
    Thing* fly = make(kAngerFly, 5);
    EXPECT_EQ(check_picking_fight_with_fellows(troll), 1);
    EXPECT_EQ(v(troll->active_state), CrSt_FIGHTING);
    EXPECT_EQ(v(ctrl(troll)->enemy), v(fly->index));
    EXPECT_EQ(v(ctrl(troll)->fight_to_death), 1);
    EXPECT_NE(v(ctrl(troll)->enemy), v(imp->index));
}

TEST_F(AngerLevelOne, ABandTakesNoMoreRecruitsThanItLacks) {
    Thing* leader = make(kAngerTroll, 5);
    make(kAngerFly, 5);
    make(kAngerFly, 5);
    make(kAngerImp, 5); // workers are not recruited
    internal_set_creature_state(leader, CrSt_WALKING_TO_POSITION);
    leader->continue_state = CrSt_GATHERING_DESERTERS;
    ctrl(leader)->job_counter = 1;
    EXPECT_EQ(check_gathering_deserters(leader), 0);
    EXPECT_EQ(v(ctrl(leader)->job_counter), 0); // not wrapped round to 255 by the second fly
    EXPECT_EQ(check_gathering_deserters(leader), 0);
    EXPECT_EQ(v(ctrl(leader)->job_counter), 0);
}

TEST_F(AngerLevelOne, AWallDamagerStandsBesideItsOwnersWallAndStrikes) {
    // On the ring west of the heart: the wall ring of player 0 lies one slab west.
    const MapPosition beside = at_subtile(stl_x(4), stl_y(5));
    Thing* orc = thing_new_creature(&beside, kAngerOrc, 0);
    ASSERT_NE(orc, nullptr);
    internal_set_creature_state(orc, CrSt_WALKING_TO_POSITION);
    orc->continue_state = CrSt_SEEKING_WALL_TO_DAMAGE;
    EXPECT_EQ(check_seeking_wall_to_damage(orc), 1);
    EXPECT_EQ(v(orc->continue_state), CrSt_DAMAGING_WALL);
    const u16 wall = u16(stl_x(3) | (stl_y(5) << 8));
    EXPECT_EQ(v(ctrl(orc)->wall_target), wall);
    // Two subtiles out from the wall's centre on the creature's side.
    EXPECT_EQ(s32(ctrl(orc)->move_target.x >> 8), stl_x(3) + 2);
    EXPECT_EQ(s32(ctrl(orc)->move_target.y >> 8), stl_y(5));
    // There it turns to the wall and strikes it.
    const MapPosition stand = at_subtile(stl_x(3) + 2, stl_y(5));
    thing_set_position(orc, &stand);
    internal_set_creature_state(orc, CrSt_DAMAGING_WALL);
    ctrl(orc)->wall_target = wall;
    orc->facing = 0;
    bool struck = false;
    for (s32 turn = 0; turn < 20 && !struck; ++turn) {
        EXPECT_EQ(process_damaging_wall(orc), 1);
        struck = ctrl(orc)->instance_id == CrInst_DAMAGE_WALL;
    }
    EXPECT_TRUE(struck);
    // A wall of no one, or no wall, ends the job.
    slab_map_entry(stl_x(3) / 3, stl_y(5) / 3)->owner = 5;
    ctrl(orc)->instance_id = 0;
    EXPECT_EQ(process_damaging_wall(orc), 0);
    EXPECT_NE(v(orc->active_state), CrSt_DAMAGING_WALL);
}

TEST(AngerTables, AThresholdOutsideTheLevelsIsBoundedWhereRead) {
    struct Case {
        const char* cell;
        s16 stored;
        u32 reports;
    } cases[] = {
        {"1500", 1500, 0},
        {"-20", 0, 1},       // every level would count as angry
        {"40000", 32767, 1}, // would wrap to a negative s16
    };
    for (const Case& c : cases) {
        std::memset(&game, 0, sizeof game);
        report_error_reset();
        std::string row = "CREATURE\t19";
        for (int column = 1; column < 17; ++column) row += "\t1";
        const std::string text = row + "\t" + c.cell + "\n";
        ASSERT_EQ(data_tables_parse(reinterpret_cast<const u8*>(text.data()), u32(text.size())), 1);
        EXPECT_EQ(v(game.creature_stats[19].anger_threshold), c.stored) << c.cell;
        EXPECT_EQ(report_error_count(), c.reports) << c.cell;
    }
    std::memset(&game, 0, sizeof game);
}

TEST_F(AngerLevelOne, AnAngryCreatureThatTheTempleSoothesSeeksItFirst) {
    Thing* troll = make(kAngerTroll);
    const CreatureStats& stats = game.creature_stats[kAngerTroll];
    ASSERT_LT(v(stats.temple_anger), 0);
    creature_make_angry(troll, ANGER_PAY);
    // No temple: nothing to do (no lair either).
    EXPECT_EQ(anger_decision(troll, stats), 0);
    ASSERT_NE(room(RoK_TEMPLE, 4, 6), nullptr);
    EXPECT_EQ(anger_decision(troll, stats), 1);
    EXPECT_EQ(v(troll->active_state), CrSt_WALKING_TO_POSITION);
    EXPECT_EQ(v(troll->continue_state), CrSt_STARTING_PRAYER);
    EXPECT_EQ(v(ctrl(troll)->last_temple_try_turn), v(game.GameTurn));
    // On its way it counts as seen to.
    game.GameTurn += 200;
    EXPECT_EQ(anger_decision(troll, stats), 1);
    EXPECT_EQ(v(troll->continue_state), CrSt_STARTING_PRAYER);
}

} // namespace
