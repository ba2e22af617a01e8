// Creature generation and arrival on level 1 started as the game starts it: the attraction
// scores of a dungeon, the intervals between arrivals, the weighted kind draw for given
// seeds, the pool, a creature arriving through the keeper's portal within its gold and lair
// space, and creatures leaving through the portal.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "game/core/create.h"
#include "game/core/structs.h"
#include "game/core/tools.h"
#include "game/creatures/creature.h"
#include "game/creatures/entrance.h"
#include "game/fabric/event.h"
#include "game/fabric/room.h"
#include "tests/game/core/level_start.h"
#include "tests/packed_value.h"

namespace {

constexpr s32 ENTRANCE_TEST_TROLL = 16, ENTRANCE_TEST_FLY = 19, ENTRANCE_TEST_BUG = 24,
              ENTRANCE_TEST_SPIRIT = 31;

class EntranceLevelOne : public level_start::LevelOneTest {
  protected:
    EntranceLevelOne() : LevelOneTest("entrance") {}
    static Dungeon& keeper() { return game.dungeons[0]; }
    static Room* portal() { return room_get(game.first_entrance); }
    // The keeper's first worker claims the level's neutral portal.
    static void claim_portal() {
        const u16 worker_number = keeper().worker_list;
        ASSERT_NE(worker_number, 0);
        ASSERT_EQ(v(room_claim_neutral(portal(), thing_get(worker_number))), 1);
        ASSERT_EQ(v(portal()->owner), 0);
        ASSERT_EQ(v(keeper().rooms_of_kind[RoK_ENTRANCE]), 1);
    }
    // The keeper's creatures (workers are on another list).
    static s32 creature_count() {
        s32 n = 0;
        for (u16 c = keeper().creature_list; c != 0;
             c = creature_control_get(thing_get(c)->control_number)->next_creature)
            ++n;
        return n;
    }
};

// The scores of the keeper for given totals. Level 1's keeper has one kind of room, its
// heart; the point totals count in 256ths, and a total past 2^31 (a long level) counts as
// the large number it is.
TEST_F(EntranceLevelOne, TheAttractionScoresOfADungeon) {
    ASSERT_EQ(v(keeper().rooms_of_kind[RoK_DUNGEON_HEART]), 1);
    struct Case {
        const char* what;
        u16 room_area;
        s32 gold;
        u16 area;
        u8 workers, creatures;
        u16 annoyed;
        u32 research, manufacture;
        u16 won, lost, gained, scavenged_lost;
        s32 scavenging;
        s32 score, net, best;
    };
    const Case cases[] = {
        {"a small dungeon", 20, 3000, 50, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 88, 94, 88},
        {"every term at its cap, a quarter annoyed, a research total past 2^31", 500, 100000, 2000, 50, 200,
         50, 0xF0000000u, 96000u * 512, 50, 0, 3, 5, 20, 832, 568, 832},
        {"more creatures than it is worth: the net score at its least", 0, 0, 0, 0, 10, 0, 0, 0, 0, 0, 0, 0,
         0, 5, 1, 832},
        {"more annoyed than counted", 20, 3000, 50, 4, 1, 2, 0, 0, 0, 0, 0, 0, 0, 89, 1, 832},
    };
    keeper().best_attraction_score = 0;
    for (const Case& c : cases) {
        Dungeon& d = keeper();
        d.room_area = c.room_area;
        d.gold_total = c.gold;
        d.claimed_area = c.area;
        d.worker_count = c.workers;
        d.creature_count = c.creatures;
        d.creatures_annoyed = c.annoyed;
        d.research_points_total = c.research;
        d.manufacture_points_total = c.manufacture;
        d.training_points_total = 0;
        d.battles_won = c.won;
        d.battles_lost = c.lost;
        d.scavenged_gained = c.gained;
        d.scavenged_lost = c.scavenged_lost;
        d.scavenging_this_turn = c.scavenging;
        compute_dungeon_attraction_scores();
        EXPECT_EQ(v(d.attraction_score), c.score) << c.what;
        EXPECT_EQ(v(d.attraction_score_net), c.net) << c.what;
        EXPECT_EQ(v(d.best_attraction_score), c.best) << c.what << ": the best score seen is kept";
    }
}

// The most attractive keeper waits the generation speed (400 turns on level 1), a less
// attractive one proportionally longer; a speed of -1 makes every interval 0.
TEST_F(EntranceLevelOne, TheGenerationIntervalsFollowTheScores) {
    EXPECT_EQ(v(game.generate_speed), 400) << "the level's script";
    EXPECT_EQ(v(keeper().generation_interval), 400) << "computed at the level start";
    player_get(1)->player_flags |= PLF_IN_USE;
    player_get(1)->player_kind = 1;
    keeper().attraction_score_net = 94;
    game.dungeons[1].attraction_score_net = 10;
    compute_generation_intervals();
    EXPECT_EQ(v(keeper().generation_interval), 400);
    EXPECT_EQ(v(game.dungeons[1].generation_interval), 400 * 94 / 10);
    game.generate_speed = u16(-1);
    compute_generation_intervals();
    EXPECT_EQ(v(keeper().generation_interval), 0);
    EXPECT_EQ(v(game.dungeons[1].generation_interval), 0);
}

// Level 1 lets flies (weight 3) and bugs (weight 6) come; trolls need a workshop it does not
// have. The draw is the seed's next value modulo the total of the weights.
TEST_F(EntranceLevelOne, TheKindDrawnForAGivenSeed) {
    struct Case {
        const char* what;
        u32 seed;
        s32 pool_bug, spirit_available, flies_counted;
        s32 kind;
    };
    const Case cases[] = {
        {"seed 1 draws 6 of 9: a bug", 1, 6, 0, 0, ENTRANCE_TEST_BUG},
        {"seed 2 draws 1 of 9: a fly", 2, 6, 0, 0, ENTRANCE_TEST_FLY},
        {"seed 21 draws 5 of 9: a bug", 21, 6, 0, 0, ENTRANCE_TEST_BUG},
        {"seed 0xdeadbeef draws 0 of 9: a fly", 0xdeadbeefu, 6, 0, 0, ENTRANCE_TEST_FLY},
        {"no bug left in the pool: a fly whatever the seed", 1, 0, 0, 0, ENTRANCE_TEST_FLY},
        {"an unlimited bug entry stays drawable", 1, -1, 0, 0, ENTRANCE_TEST_BUG},
        {"the spirit of weight 0 counts 1: seed 2 draws 9 of 10", 2, 6, 1, 0, ENTRANCE_TEST_SPIRIT},
        {"seed 3 draws 0 of 10: a fly", 3, 6, 1, 0, ENTRANCE_TEST_FLY},
        {"five flies already: their weight 3 - 5 counts 1, seed 5 draws 0 of 7", 5, 6, 0, 5,
         ENTRANCE_TEST_FLY},
        {"five flies already: seed 1 draws 1 of 7, a bug", 1, 6, 0, 5, ENTRANCE_TEST_BUG},
    };
    const s32 pool_bug = game.creature_pool[ENTRANCE_TEST_BUG];
    EXPECT_EQ(v(game.creature_pool[ENTRANCE_TEST_FLY]), 10);
    EXPECT_EQ(v(pool_bug), 6);
    EXPECT_EQ(v(game.creature_pool[ENTRANCE_TEST_TROLL]), 3);
    EXPECT_EQ(v(game.creature_stats[ENTRANCE_TEST_TROLL].EntranceRoom[0]), RoK_WORKSHOP);
    for (const Case& c : cases) {
        game.creature_pool[ENTRANCE_TEST_BUG] = c.pool_bug;
        game.creature_pool[ENTRANCE_TEST_SPIRIT] = -1;
        keeper().creature_available[ENTRANCE_TEST_SPIRIT] = u8(c.spirit_available);
        keeper().creature_kind_count[ENTRANCE_TEST_FLY] = u8(c.flies_counted);
        game.game_seed = c.seed;
        EXPECT_EQ(v(choose_generated_creature_kind(0)), c.kind) << c.what;
        EXPECT_EQ(v(game.game_seed), random_step(c.seed)) << c.what << ": one draw";
    }
    // With no kind allowed nothing is drawn.
    keeper().creature_available[ENTRANCE_TEST_SPIRIT] = 0;
    game.creature_pool[ENTRANCE_TEST_FLY] = 0;
    game.creature_pool[ENTRANCE_TEST_BUG] = 0;
    game.game_seed = 77;
    EXPECT_EQ(v(choose_generated_creature_kind(0)), 0);
    EXPECT_EQ(v(game.game_seed), 77u);
    EXPECT_EQ(v(report_error_count()), 0) << report_error_last();
}

TEST_F(EntranceLevelOne, ThePoolGivesWhatItHoldsAndAnUnlimitedEntryStays) {
    game.creature_pool[ENTRANCE_TEST_BUG] = 1;
    EXPECT_EQ(v(creature_pool_remove(ENTRANCE_TEST_BUG)), 1);
    EXPECT_EQ(v(game.creature_pool[ENTRANCE_TEST_BUG]), 0);
    EXPECT_EQ(v(creature_pool_remove(ENTRANCE_TEST_BUG)), 0);
    EXPECT_NE(v(std::string(report_error_last()).find("Trying to remove an unavailable creature")),
              v(std::string::npos));
    EXPECT_EQ(v(game.creature_pool[ENTRANCE_TEST_BUG]), 0);
    game.creature_pool[ENTRANCE_TEST_BUG] = -1;
    EXPECT_EQ(v(creature_pool_remove(ENTRANCE_TEST_BUG)), 1);
    EXPECT_EQ(v(game.creature_pool[ENTRANCE_TEST_BUG]), -1);
    EXPECT_EQ(v(creature_pool_remove(32)), 0);
    EXPECT_EQ(v(creature_pool_remove(-1)), 0);
}

// With the level's portal claimed, a creature comes when the keeper's interval has passed:
// at 0 free lair space it still comes, below 0 none comes; without the gold for its pay none
// comes either. The first of a kind raises its event once.
TEST_F(EntranceLevelOne, ACreatureArrivesThroughTheKeepersPortalWithinItsGoldAndLairSpace) {
    game.GameTurn = 400;
    process_creature_generation();
    EXPECT_EQ(v(creature_count()), 0) << "no portal of its own yet";
    EXPECT_EQ(v(keeper().generation_turn), 400u) << "the attempt was due all the same";
    claim_portal();
    EXPECT_EQ(v(dungeon_free_lair_space(&keeper())), 0);
    const s32 pool_before = game.creature_pool[ENTRANCE_TEST_FLY] + game.creature_pool[ENTRANCE_TEST_BUG];
    game.GameTurn = 400 + 399;
    process_creature_generation();
    EXPECT_EQ(v(creature_count()), 0) << "the interval of 400 has not passed";
    game.GameTurn = 400 + 400;
    process_creature_generation();
    ASSERT_EQ(v(creature_count()), 1);
    EXPECT_EQ(v(keeper().generation_turn), 800u);
    Thing* first = thing_get(keeper().creature_list);
    EXPECT_TRUE(first->model == ENTRANCE_TEST_FLY || first->model == ENTRANCE_TEST_BUG) << int(first->model);
    EXPECT_EQ(get_room_thing_is_in(first), portal()) << "it stands in the portal";
    EXPECT_EQ(v(game.creature_pool[ENTRANCE_TEST_FLY] + game.creature_pool[ENTRANCE_TEST_BUG]),
              pool_before - 1);
    EXPECT_EQ(v(keeper().creatures_attracted), 1);
    EXPECT_EQ(v(keeper().creatures_attracted_by_kind[first->model]), 1);
    EXPECT_EQ(v(keeper().last_attracted_kind), v(s32(first->model)));
    EXPECT_EQ(v(portal()->arrival_count), 1);
    const Event* joined = event_find_of_kind(EvK_CREATURE_JOINED, 0);
    ASSERT_NE(joined, nullptr);
    EXPECT_EQ(v(joined->target), v(s32(first->index)));
    EXPECT_EQ(v(keeper().creature_kind_announced[first->model]), 1);
    EXPECT_EQ(event_find_of_kind(EvK_LAIR_SPACE_NEEDED, 0), nullptr) << "the keeper has no lair";

    // Its lair space is owed now: below 0 no creature comes.
    EXPECT_LT(v(dungeon_free_lair_space(&keeper())), 0);
    game.GameTurn += 400;
    process_creature_generation();
    EXPECT_EQ(v(creature_count()), 1);
    // With lair space but no gold for the pay, none comes either.
    creature_control_get(first->control_number)->lair_room = 1;
    EXPECT_EQ(v(dungeon_free_lair_space(&keeper())), 0);
    keeper().gold_total = 19;
    game.GameTurn += 400;
    process_creature_generation();
    EXPECT_EQ(v(creature_count()), 1);
    keeper().gold_total = 3000;
    game.GameTurn += 400;
    process_creature_generation();
    EXPECT_EQ(v(creature_count()), 2);
    creature_control_get(first->control_number)->lair_room = 0;
}

// A creature told to leave walks into the portal and leaves the game; the others of its
// keeper grow annoyed by their kind's leaving anger, and the dungeon counts it.
TEST_F(EntranceLevelOne, ACreatureLeavesThroughThePortal) {
    claim_portal();
    Thing* leaving = create_creature_at_entrance(portal(), ENTRANCE_TEST_BUG);
    ASSERT_NE(leaving, nullptr);
    const Thing* heart = thing_get(keeper().heart_thing);
    Thing* staying = thing_new_creature(&heart->position, ENTRANCE_TEST_TROLL, 0);
    ASSERT_NE(staying, nullptr);
    const u16 leaving_number = leaving->index;
    const u32 born = leaving->creation_turn;
    ASSERT_EQ(v(external_set_creature_state(leaving, CrSt_LEAVING_DUNGEON)), 1);
    bool gone = false;
    s64 rise = 0;
    for (int turn = 0; turn < 200 && !gone; ++turn) {
        const u32 before = creature_control_get(staying->control_number)->anger_levels[3];
        game_turn_update();
        const Thing* t = thing_get(leaving_number);
        gone = !(t->in_use_flags & TF_IN_USE) || t->creation_turn != born;
        rise = s64(creature_control_get(staying->control_number)->anger_levels[3]) - before;
    }
    EXPECT_TRUE(gone) << "it left within 200 turns";
    EXPECT_EQ(v(keeper().creatures_left), 1);
    EXPECT_EQ(v(creature_count()), 1);
    EXPECT_GE(v(rise), v(s64(game.creature_stats[ENTRANCE_TEST_TROLL].leaving_anger)))
        << "the troll's annoyance on the turn the bug left";
    EXPECT_EQ(v(game.thing_class_lists[TngList_DeadCreatrs].count), 0u) << "no body";

    // Outside a portal a creature in the portal state goes back to walking there.
    ASSERT_EQ(v(initialise_creature_state(staying, CrSt_LEAVING_THROUGH_PORTAL)), 1);
    EXPECT_EQ(v(process_leaving_through_portal(staying)), 1);
    EXPECT_EQ(v(staying->active_state), CrSt_LEAVING_DUNGEON);
}

// A creature dropped into a portal leaves at once, even one of another keeper; elsewhere
// it starts afresh.
TEST_F(EntranceLevelOne, ACreatureDismissedIntoAPortalLeavesAtOnce) {
    Thing* dropped = create_creature_at_entrance(portal(), ENTRANCE_TEST_BUG);
    ASSERT_NE(dropped, nullptr);
    EXPECT_EQ(v(dropped->owner), v(s8(game.neutral_player_number)));
    change_creature_owner(dropped, 0);
    const u16 number = dropped->index;
    EXPECT_EQ(v(process_dismissed_through_portal(dropped)), -1);
    EXPECT_EQ(v(thing_get(number)->in_use_flags & TF_IN_USE), 0);
    const Thing* heart = thing_get(keeper().heart_thing);
    Thing* elsewhere = thing_new_creature(&heart->position, ENTRANCE_TEST_TROLL, 0);
    ASSERT_NE(elsewhere, nullptr);
    EXPECT_EQ(v(process_dismissed_through_portal(elsewhere)), 1);
    EXPECT_EQ(v(elsewhere->in_use_flags & TF_IN_USE), TF_IN_USE);
}

// A neutral creature walking near the keeper's heart joins the keeper.
TEST_F(EntranceLevelOne, ANeutralCreatureNearTheHeartJoins) {
    const Thing* heart = thing_get(keeper().heart_thing);
    MapPosition near = heart->position;
    near.x = u16(near.x + 1536);
    Thing* wild = thing_new_creature(&near, ENTRANCE_TEST_SPIRIT, game.neutral_player_number);
    ASSERT_NE(wild, nullptr);
    EXPECT_EQ(v(check_neutral_near_heart(wild)), 1);
    EXPECT_EQ(v(wild->owner), 0);
    const Event* joined = event_find_of_kind(EvK_CREATURE_JOINED, 0);
    ASSERT_NE(joined, nullptr);
    EXPECT_EQ(v(joined->target), v(s32(wild->index)));
    near.x = u16(near.x + 1);
    Thing* farther = thing_new_creature(&near, ENTRANCE_TEST_SPIRIT, game.neutral_player_number);
    ASSERT_NE(farther, nullptr);
    EXPECT_EQ(v(check_neutral_near_heart(farther)), 0);
    EXPECT_EQ(v(farther->owner), v(s8(game.neutral_player_number)));
}

} // namespace
