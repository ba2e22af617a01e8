// What a keeper's creature does of its own accord, on the built-in level 1 started as the
// game starts it: the activity choice by its kind's job preferences, collecting its pay;
// the wander points each player keeps; and the graveyard's rotting bodies and the
// creatures that rise from them.
#include "game/creatures/evil.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/core/create.h"
#include "game/core/map.h"
#include "game/core/player.h"
#include "game/core/structs.h"
#include "game/core/tools.h"
#include "game/core/update.h"
#include "game/creatures/anger.h"
#include "game/creatures/creature.h"
#include "game/creatures/gravyard.h"
#include "game/fabric/room.h"
#include "game/navigation/move.h"
#include "game/navigation/routes.h"
#include "tests/game/core/level_start.h"
#include "tests/packed_value.h"

namespace {

constexpr u8 kEvilTroll = 16;

// Level 1 with a creature of the keeper's on the claimed ground north of the heart.
class EvilLevelOne : public level_start::HeartGridTest {
  protected:
    EvilLevelOne() : HeartGridTest("evil") {}
    void SetUp() override {
        HeartGridTest::SetUp();
        if (HasFatalFailure()) return;
        game.GameTurn = 1000;
        report_error_reset();
    }
    Thing* make(u8 kind, s32 col = 6, s32 row = 4) {
        MapPosition at = at_subtile(stl_x(col), stl_y(row));
        Thing* t = thing_new_creature(&at, kind, 0);
        EXPECT_FALSE(thing_is_invalid(t));
        return t;
    }
    static CreatureControl* ctl(const Thing* t) { return creature_control_get(t->control_number); }
    // Leaves in the owner's explored wander points only those the creature can walk to.
    static void keep_reachable_wander_points(Thing* t) {
        WanderList* list = &player_get(static_cast<u32>(t->owner))->wander_explored;
        s32 kept = 0;
        for (s32 i = 0; i < list->points_count; ++i) {
            const MapPosition at = at_subtile(list->points[i].x, list->points[i].y);
            if (creature_can_navigate_to(t, &at, 0)) list->points[kept++] = list->points[i];
        }
        ASSERT_GT(kept, 0);
        list->points_count = kept;
        list->next_point = kept % WANDER_POINTS_MAX;
    }
    // The state a creature is in, or walks to.
    static s32 aim_state(const Thing* t) {
        return t->active_state == CrSt_WALKING_TO_POSITION ? t->continue_state : t->active_state;
    }
    // Every step of state 17 but the job roll has just been tried.
    static void only_the_job_roll(Thing* t) {
        CreatureControl* c = ctl(t);
        c->lair_try_turn = game.GameTurn;
        c->primary_job_turn = game.GameTurn;
        c->sleep_try_turn = game.GameTurn;
        c->explore_try_turn = game.GameTurn;
        c->assigned_job = 0;
        c->lair_room = 0;
        c->job_mask_turn = 0;
    }
    // A seed whose second draw masked to 0..511 is r (the first picks where the rotating
    // choices of state 17 start).
    static u32 evil_seed_for_second_draw(u32 r) {
        for (u32 s = 1;; ++s) {
            const u32 second = random_step(random_step(s));
            if (second % 512 == r) return s;
        }
    }
};

// ---- Job choice -----------------------------------------------------------------------------

TEST_F(EvilLevelOne, LikedJobsAreTheMainOneAndTheOthers) {
    Thing* troll = make(kEvilTroll);
    CreatureStats& stats = game.creature_stats[kEvilTroll];
    stats.job_primary = JOB_MANUFACTURE;
    stats.job_others = JOB_TRAIN | JOB_GUARD;
    struct Case {
        u32 job;
        int liked;
    } cases[] = {{JOB_MANUFACTURE, 1}, {JOB_TRAIN, 1}, {JOB_GUARD, 1}, {JOB_RESEARCH, 0}, {JOB_EXPLORE, 0}};
    for (const Case& c : cases) EXPECT_EQ(creature_likes_job(troll, c.job), c.liked) << std::hex << c.job;
}

// The roll of the other jobs: the draw must exceed the running sum, which grows by one step
// (512 over the bit length of the mask) for each job passed over and for a failed attempt at
// the prisoners, not for other failed attempts. With nothing taken up the creature wanders.
TEST_F(EvilLevelOne, TheJobRollFollowsTheKindsMaskAndTheDraw) {
    struct Case {
        const char* what;
        u16 mask;
        u32 draw;
        s32 state;
    } cases[] = {
        {"a draw at the step tries nothing", JOB_HUNT | JOB_EXPLORE, 34, CrSt_WANDERING_AIMLESSLY},
        {"a draw past the step tries the first job", JOB_HUNT | JOB_EXPLORE, 35, CrSt_HUNTING_ENEMIES},
        {"the highest draw tries the jobs in order", JOB_HUNT | JOB_EXPLORE, 511, CrSt_HUNTING_ENEMIES},
        {"exploring alone", JOB_EXPLORE, 35, CrSt_EXPLORING_DUNGEON},
        {"training is not available: the next job is tried at the same sum", JOB_TRAIN | JOB_EXPLORE, 60,
         CrSt_EXPLORING_DUNGEON},
        {"both passed over", JOB_TRAIN | JOB_EXPLORE, 30, CrSt_WANDERING_AIMLESSLY},
        {"a failed attack on prisoners grows the sum", JOB_ATTACK_PRISONERS | JOB_EXPLORE, 60,
         CrSt_WANDERING_AIMLESSLY},
        {"beyond the grown sum", JOB_ATTACK_PRISONERS | JOB_EXPLORE, 69, CrSt_EXPLORING_DUNGEON},
        {"the temple alone has the step 39 and is not available", JOB_TEMPLE, 40, CrSt_WANDERING_AIMLESSLY},
        {"no other job at all", 0, 511, CrSt_WANDERING_AIMLESSLY},
    };
    for (const Case& c : cases) {
        Thing* troll = make(kEvilTroll);
        game.creature_stats[kEvilTroll].job_others = c.mask;
        only_the_job_roll(troll);
        initialise_creature_state(troll, CrSt_CHOOSING_ACTIVITY);
        game.game_seed = evil_seed_for_second_draw(c.draw);
        process_choosing_activity(troll);
        EXPECT_EQ(aim_state(troll), c.state) << c.what;
        EXPECT_EQ(v(ctl(troll)->job_mask_turn), v(game.GameTurn)) << c.what;
        thing_delete(troll, 0);
    }
}

TEST_F(EvilLevelOne, AnIllegalAssignedJobIsForgottenAndTheMainJobTriedInTheSameTurn) {
    Thing* troll = make(kEvilTroll);
    game.creature_stats[kEvilTroll].job_primary = JOB_EXPLORE;
    CreatureControl* c = ctl(troll);
    c->lair_try_turn = game.GameTurn;
    c->assigned_job = 0x0400;
    c->assigned_job_turn = 0;
    c->primary_job_turn = 0;
    initialise_creature_state(troll, CrSt_CHOOSING_ACTIVITY);
    EXPECT_EQ(process_choosing_activity(troll), 1);
    EXPECT_EQ(v(c->assigned_job), 0);
    EXPECT_NE(std::string(report_error_last()).find("Illegal Job Preference 1024"), std::string::npos)
        << report_error_last();
    EXPECT_EQ(v(troll->active_state), CrSt_EXPLORING_DUNGEON);
    // The room jobs of modules still to come are no job yet; the no-jobs are none at all.
    for (u32 job : {u32(JOB_RESEARCH), u32(JOB_TRAIN), u32(JOB_TORTURE), u32(JOB_TEMPLE), 0u, 1u, 2u})
        EXPECT_EQ(creature_try_job(troll, job), 0) << job;
}

// The kinds' own preferences from the data file: a troll's main job is manufacture, whose
// workshop is still to come, so the try fails and is stamped; the creature goes on to the
// rotating choices and, with nothing else to do, explores the places its keeper has seen.
TEST_F(EvilLevelOne, AKindsMainJobThatFailsIsStampedAndTheCreatureGoesOn) {
    ASSERT_EQ(v(game.creature_stats[kEvilTroll].job_primary), JOB_MANUFACTURE);
    Thing* troll = make(kEvilTroll);
    CreatureControl* c = ctl(troll);
    c->lair_try_turn = game.GameTurn;
    c->sleep_try_turn = game.GameTurn;
    c->job_mask_turn = game.GameTurn;
    // The keeper has seen the portal in the earth and the pool behind the ring's locked door:
    // places it cannot walk to, where an explore walk would not start. It explores the ones
    // it can reach.
    keep_reachable_wander_points(troll);
    initialise_creature_state(troll, CrSt_CHOOSING_ACTIVITY);
    EXPECT_EQ(process_choosing_activity(troll), 1);
    EXPECT_EQ(v(c->primary_job_turn), v(game.GameTurn));
    EXPECT_EQ(v(c->explore_try_turn), v(game.GameTurn));
    EXPECT_EQ(v(troll->active_state), CrSt_WALKING_TO_POSITION);
    EXPECT_EQ(v(troll->continue_state), CrSt_CHOOSING_ACTIVITY);
    // Within 128 turns neither is tried again: the creature wanders instead.
    game.GameTurn += 128;
    initialise_creature_state(troll, CrSt_CHOOSING_ACTIVITY);
    EXPECT_EQ(process_choosing_activity(troll), 0);
    EXPECT_EQ(v(troll->active_state), CrSt_WANDERING_AIMLESSLY);
    EXPECT_EQ(v(c->state_timer), u16(game.GameTurn));
}

TEST_F(EvilLevelOne, WanderingLastsItsTurnsThenTheCreatureChoosesAgain) {
    Thing* troll = make(kEvilTroll);
    internal_set_creature_state(troll, CrSt_WANDERING_AIMLESSLY);
    ctl(troll)->state_timer = u16(game.GameTurn - 127);
    EXPECT_EQ(process_wandering_aimlessly(troll), 1);
    EXPECT_EQ(aim_state(troll), CrSt_WANDERING_AIMLESSLY);
    // The stamp holds 16 bits of the turn: the count is the same past turn 65535.
    game.GameTurn = 70000;
    internal_set_creature_state(troll, CrSt_WANDERING_AIMLESSLY);
    ctl(troll)->state_timer = u16(game.GameTurn - 128);
    EXPECT_EQ(process_wandering_aimlessly(troll), 0);
    EXPECT_EQ(v(troll->active_state), CrSt_CHOOSING_ACTIVITY);
}

// ---- Pay ---------------------------------------------------------------------------------

TEST_F(EvilLevelOne, PayGrowsWithTheLevelAndIsHalvedWhileTheKindIsTortured) {
    Room* treasury = room_place_slab(0, RoK_TREASURE, u16(stl_x(6)), u16(stl_y(8)));
    ASSERT_NE(treasury, nullptr);
    struct Case {
        u16 pay;
        u8 level;
        u16 tortured;
        s32 paid;
    } cases[] = {{100, 0, 0, 100}, {100, 9, 0, 415}, {100, 9, 2, 207}, {60, 3, 0, 123}, {0, 5, 0, 0}};
    for (const Case& c : cases) {
        Thing* troll = make(kEvilTroll, 6, 8);
        game.creature_stats[kEvilTroll].pay = c.pay;
        ctl(troll)->exp_level = c.level;
        ctl(troll)->paydays_owed = 1;
        game.dungeons[0].kind_in_torture_count[kEvilTroll] = c.tortured;
        treasury->used_capacity = 1;
        game.dungeons[0].gold_total = 5000;
        game.dungeons[0].gold_paid_out = 0;
        internal_set_creature_state(troll, CrSt_TAKING_PAY);
        process_taking_pay(troll);
        EXPECT_EQ(v(game.dungeons[0].gold_paid_out), u32(c.paid)) << c.pay << " at level " << int(c.level);
        EXPECT_EQ(v(ctl(troll)->paydays_owed), 0);
        EXPECT_EQ(v(troll->active_state), CrSt_CHOOSING_ACTIVITY);
        thing_delete(troll, 0);
    }
}

TEST_F(EvilLevelOne, WithNoGoldInATreasuryAPaydayIsLostInAnger) {
    Room* treasury = room_place_slab(0, RoK_TREASURE, u16(stl_x(6)), u16(stl_y(8)));
    ASSERT_NE(treasury, nullptr);
    treasury->used_capacity = 0;
    Thing* troll = make(kEvilTroll);
    game.creature_stats[kEvilTroll].anger_no_treasury = 50;
    ctl(troll)->paydays_owed = 2;
    const u32 before = ctl(troll)->anger_levels[ANGER_PAY - 1];
    internal_set_creature_state(troll, CrSt_SEEKING_PAY);
    EXPECT_EQ(process_seeking_pay(troll), 0);
    EXPECT_EQ(v(ctl(troll)->paydays_owed), 1);
    EXPECT_GT(v(ctl(troll)->anger_levels[ANGER_PAY - 1]), before);
    EXPECT_EQ(v(troll->active_state), CrSt_CHOOSING_ACTIVITY);
    // With gold there the creature sets off to take its pay.
    treasury->used_capacity = 1;
    internal_set_creature_state(troll, CrSt_SEEKING_PAY);
    EXPECT_EQ(process_seeking_pay(troll), 1);
    EXPECT_EQ(v(troll->continue_state), CrSt_TAKING_PAY);
    EXPECT_EQ(v(ctl(troll)->target_room), v(treasury->index));
    EXPECT_EQ(v(ctl(troll)->paydays_owed), 1);
}

// ---- Wander points ---------------------------------------------------------------------------

class WanderPointsLevelOne : public level_start::LevelOneTest {
  protected:
    WanderPointsLevelOne() : LevelOneTest("wander") {}
    static s32 centre_of(s32 slab) {
        return (3 * (slab / MAP_SLABS) + 1) * MAP_SUBTILES + 3 * (slab % MAP_SLABS) + 1;
    }
    static s32 point_subtile(const WanderList& list, s32 i) {
        return list.points[i].y * MAP_SUBTILES + list.points[i].x;
    }
    // Makes exactly the slabs the test names open floor at their centres (every other centre
    // solid), for the hero player's explored list, which takes every open slab.
    template <class Open> static void open_only(Open open) {
        for (s32 slab = 0; slab < MAP_SLABS * MAP_SLABS; ++slab) {
            const s32 c = centre_of(slab);
            game.nav_map[c] = u8(game.nav_map[c] & ~NAV_BYTE_LAVA);
            if (open(slab))
                game.map_elements[c].flags = u8(game.map_elements[c].flags & ~MAPFL_SOLID);
            else
                game.map_elements[c].flags = u8(game.map_elements[c].flags | MAPFL_SOLID);
        }
    }
};

TEST_F(WanderPointsLevelOne, AtLevelStartTheExploredListHoldsTheSeenOpenSlabsInOrder) {
    const WanderList& list = player_get(0)->wander_explored;
    std::vector<s32> seen;
    for (s32 slab = 0; slab < MAP_SLABS * MAP_SLABS; ++slab) {
        const s32 c = centre_of(slab);
        const bool revealed = (game.map_elements[c].data >> MAPEL_REVEALED_SHIFT) & 1u;
        if (revealed && !(game.map_elements[c].flags & MAPFL_SOLID) && !(game.nav_map[c] & NAV_BYTE_LAVA))
            seen.push_back(c);
    }
    ASSERT_GT(seen.size(), 0u);
    ASSERT_LE(seen.size(), 200u) << "level 1 shows its keeper less than 200 open slabs at first";
    EXPECT_EQ(v(list.points_count), s32(seen.size()));
    EXPECT_EQ(v(list.next_point), s32(seen.size()));
    EXPECT_EQ(v(list.explored), 1);
    EXPECT_EQ(v(list.player), 0);
    EXPECT_EQ(v(list.player_bit), 1);
    EXPECT_EQ(v(list.slabs_per_turn), 20);
    EXPECT_EQ(v(list.points_per_turn), 4);
    for (size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(point_subtile(list, s32(i)), seen[i]) << i;
    // Nothing unseen is reachable from the walled-in heart.
    EXPECT_EQ(v(player_get(0)->wander_unexplored.points_count), 0);
    EXPECT_EQ(v(player_get(0)->wander_unexplored.explored), 0);
}

// Many candidates are spread over the 200 places by a running double sum of the step n / 200,
// truncated: for n = 3612 the step is 18.06 and the slabs taken are 0, 18, 36, ...
TEST_F(WanderPointsLevelOne, ALargeMapIsSpreadOverTheWholeList) {
    for (s32 n : {3612, 201, 7225}) {
        open_only([n](s32 slab) { return slab < n; });
        WanderList list{};
        ASSERT_EQ(init_wander_points(&list, game.hero_player_number, 1), 1);
        EXPECT_EQ(v(list.points_count), 200) << n;
        EXPECT_EQ(v(list.next_point), 0) << n;
        const double step = double(n) / 200.0;
        double at = 0.0;
        for (s32 k = 0; k < 200; ++k) {
            EXPECT_EQ(point_subtile(list, k), centre_of(s32(at))) << "n " << n << " place " << k;
            at = at + step;
        }
        if (n == 3612) {
            EXPECT_EQ(point_subtile(list, 1), centre_of(18));
            EXPECT_EQ(point_subtile(list, 2), centre_of(36));
            EXPECT_EQ(point_subtile(list, 199), centre_of(3593));
        }
        if (n == 201) {
            EXPECT_EQ(point_subtile(list, 199), centre_of(199));
        }
    }
}

// Each turn 20 slabs are tested from where the last turn stopped, wrapping at the map's end;
// of 9 that qualify the 1st, 3rd, 5th and 7th are added (steps of 2.25, truncated).
TEST_F(WanderPointsLevelOne, ATurnTestsTwentySlabsAndAddsAtMostFour) {
    struct Case {
        s32 start;
        s32 next;
        std::vector<s32> open;
        std::vector<s32> added;
    } cases[] = {
        {1000, 1020, {1000, 1002, 1004, 1006, 1008, 1010, 1012, 1014, 1016}, {1000, 1004, 1008, 1012}},
        {1000, 1020, {1003, 1019, 1020}, {1003, 1019}},
        {7215, 10, {7220, 7224, 0, 9, 10}, {7220, 7224, 0, 9}},
        {500, 520, {}, {}},
    };
    for (const Case& c : cases) {
        open_only([&c](s32 slab) {
            for (s32 o : c.open)
                if (o == slab) return true;
            return false;
        });
        WanderList list{};
        init_wander_points(&list, game.hero_player_number, 1);
        const s32 before = list.points_count;
        const s32 first_new = list.next_point;
        list.next_slab = c.start;
        update_wander_points(&list);
        EXPECT_EQ(v(list.next_slab), c.next) << c.start;
        ASSERT_EQ(v(list.points_count), before + s32(c.added.size())) << c.start;
        for (size_t i = 0; i < c.added.size(); ++i)
            EXPECT_EQ(point_subtile(list, (first_new + s32(i)) % 200), centre_of(c.added[i]))
                << c.start << " " << i;
    }
}

TEST_F(WanderPointsLevelOne, TheGameTurnRefreshesBothListsOfTheKeeper) {
    Player* keeper = player_get(0);
    const s32 explored_from = keeper->wander_explored.next_slab;
    const s32 unexplored_from = keeper->wander_unexplored.next_slab;
    game_turn_update();
    game_turn_update();
    EXPECT_EQ(v(keeper->wander_explored.next_slab), (explored_from + 40) % (MAP_SLABS * MAP_SLABS));
    EXPECT_EQ(v(keeper->wander_unexplored.next_slab), (unexplored_from + 40) % (MAP_SLABS * MAP_SLABS));
}

TEST_F(WanderPointsLevelOne, ARandomPointIsTheCornerOfAListedSubtile) {
    WanderList list{};
    MapPosition out{7, 7, 99};
    const u32 seed = game.game_seed;
    EXPECT_EQ(get_random_wander_point(&list, &out), 0);
    EXPECT_EQ(v(game.game_seed), seed) << "an empty list draws nothing";
    list.points_count = 1;
    list.points[0] = WanderPoint{100, 40};
    EXPECT_EQ(get_random_wander_point(&list, &out), 1);
    EXPECT_EQ(v(out.x), 100 * 256);
    EXPECT_EQ(v(out.y), 40 * 256);
    EXPECT_EQ(v(out.z), 99);
    EXPECT_NE(v(game.game_seed), seed);
}

// ---- Graveyard -------------------------------------------------------------------------------

class GraveyardLevelOne : public level_start::HeartGridTest {
  protected:
    GraveyardLevelOne() : HeartGridTest("graveyard") {}
    void SetUp() override {
        HeartGridTest::SetUp();
        if (HasFatalFailure()) return;
        for (s32 col : {4, 5, 6, 7, 8}) {
            graveyard_ = room_place_slab(0, RoK_GRAVEYARD, u16(stl_x(col)), u16(stl_y(8)));
            ASSERT_NE(graveyard_, nullptr);
        }
        ASSERT_GT(v(graveyard_->total_capacity), 0);
        report_error_reset();
    }
    Thing* body(s32 col = 6) {
        MapPosition at = at_subtile(stl_x(col), stl_y(8));
        Thing* b = thing_new_dead_creature(&at, kEvilTroll, DEAD_CREATURE_LYING, 0, 0);
        EXPECT_FALSE(thing_is_invalid(b));
        return b;
    }
    static s32 count_of_kind(s32 kind) {
        s32 n = 0;
        for (u32 i = 1; i < THINGS_COUNT; ++i) {
            const Thing* t = thing_get(i);
            if ((t->in_use_flags & TF_IN_USE) && t->thing_class == TCls_Creature && t->model == kind &&
                t->owner == 0)
                ++n;
        }
        return n;
    }
    Room* graveyard_ = nullptr;
};

// With N bodies to a rising, the first creature rises with the (N + 1)-th rotted body and then
// one with every N-th.
TEST_F(GraveyardLevelOne, RottedBodiesAreCountedAndRaiseCreaturesAsCounted) {
    const u8 from_data = game.bodies_per_vampire;
    for (u8 per : {from_data, u8(3)}) {
        game.bodies_per_vampire = per;
        Dungeon& keeper = game.dungeons[0];
        keeper.rot_count = 0;
        keeper.bodies_rotted = 0;
        keeper.vampires_raised = 0;
        const s32 risen_before = count_of_kind(GRAVEYARD_RISEN_KIND);
        for (s32 k = 1; k <= 3 * per + 1; ++k) {
            Thing* b = body();
            graveyard_add_body(b, graveyard_);
            ASSERT_EQ(v(graveyard_->used_capacity), 1);
            graveyard_body_rotted(b);
            thing_delete(b, 0);
            EXPECT_EQ(v(graveyard_->used_capacity), 0);
            const s32 risen = (k - 1) / per;
            EXPECT_EQ(v(keeper.bodies_rotted), k) << "N " << int(per);
            EXPECT_EQ(v(keeper.vampires_raised), risen) << "N " << int(per) << " body " << k;
            EXPECT_EQ(v(keeper.rot_count), k - risen * per) << "N " << int(per) << " body " << k;
            EXPECT_EQ(count_of_kind(GRAVEYARD_RISEN_KIND) - risen_before, risen);
        }
    }
    EXPECT_EQ(report_error_count(), 0u) << report_error_last();
}

TEST_F(GraveyardLevelOne, ABodyIsLaidOnceAndAFullGraveyardRefusesIt) {
    graveyard_->total_capacity = 2; // room for a second body: the same one is still refused
    Thing* b = body();
    graveyard_add_body(b, graveyard_);
    graveyard_add_body(b, graveyard_);
    EXPECT_EQ(v(graveyard_->used_capacity), 1);
    EXPECT_NE(std::string(report_error_last()).find("Creature already decomposing in graveyard"),
              std::string::npos);
    EXPECT_EQ(v(b->health), v(game.body_decay_turns));
    Thing* other = body(5);
    graveyard_->used_capacity = graveyard_->total_capacity;
    graveyard_add_body(other, graveyard_);
    EXPECT_EQ(v(other->body_in_graveyard), 0);
    EXPECT_NE(std::string(report_error_last()).find("Graveyard has no space for another corpse"),
              std::string::npos);
}

// Through the game's own turn: the body rots for its decay turns and is then gone, counted.
TEST_F(GraveyardLevelOne, ABodyRotsAwayInItsDecayTurns) {
    Thing* b = body();
    const u16 number = b->index;
    graveyard_add_body(b, graveyard_);
    for (s32 turn = 0; turn + 1 < game.body_decay_turns; ++turn) game_turn_update();
    EXPECT_EQ(v(thing_get(number)->thing_class), TCls_DeadCreature);
    EXPECT_EQ(v(game.dungeons[0].bodies_rotted), 0);
    game_turn_update();
    game_turn_update();
    EXPECT_EQ(v(game.dungeons[0].bodies_rotted), 1);
    EXPECT_EQ(v(graveyard_->used_capacity), 0);
    EXPECT_FALSE((thing_get(number)->in_use_flags & TF_IN_USE) &&
                 thing_get(number)->thing_class == TCls_DeadCreature);
}

} // namespace
