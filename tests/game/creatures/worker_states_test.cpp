// The worker states on the built-in level 1, started as the game starts it: the keeper's
// workers dig out the slabs tagged for them, claim the floor they opened, mine gold and carry
// it to a treasure room; and the single states stop, drop, count down and hand over as they
// should when the world around them changes.
#include "game/creatures/worker_states.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/core/map.h"
#include "game/core/mapwho.h"
#include "game/core/slab.h"
#include "game/core/structs.h"
#include "game/core/tools.h"
#include "game/core/update.h"
#include "game/creatures/creature.h"
#include "game/creatures/dig.h"
#include "game/creatures/instance.h"
#include "game/creatures/worker_continue.h"
#include "game/creatures/worker_take.h"
#include "game/fabric/room.h"
#include "game/navigation/move.h"
#include "tests/game/core/level_start.h"
#include "tests/packed_value.h"

namespace {

// Level 1 as the player meets it. The level's drawn map puts the heart at column 6, row 6;
// (c, r) below are drawn places: the claimed ground about the heart reaches (9, 4), with
// earth east of it and a gold seam at (8..10, 1..2).
class WorkerStatesLevel : public level_start::LevelOneTest {
  protected:
    WorkerStatesLevel() : LevelOneTest("workerstates", {2026, 12, 17, 7, 0, 0, 0, 0}, 23) {}

    void SetUp() override {
        LevelOneTest::SetUp();
        const MapPosition heart = game.dungeons[0].heart_position;
        ox_ = (heart.x >> 8) / 3 - 6;
        oy_ = (heart.y >> 8) / 3 - 6;
    }

    // Slab coordinates of a drawn place.
    s32 sx(s32 c) const { return ox_ + c; }
    s32 sy(s32 r) const { return oy_ + r; }
    SlabMapEntry* slab(s32 c, s32 r) const { return slab_map_entry(sx(c), sy(r)); }
    // The centre subtile of a drawn place, as x + 256 y.
    u16 centre(s32 c, s32 r) const { return u16(3 * sx(c) + 1 + 256 * (3 * sy(r) + 1)); }

    static std::vector<Thing*> workers() {
        std::vector<Thing*> out;
        for (u16 n = game.dungeons[0].worker_list; n != 0;
             n = creature_control_get(thing_get(n)->control_number)->next_creature)
            out.push_back(thing_get(n));
        return out;
    }

    // Puts the worker on the centre of the subtile, on its floor.
    static void put(Thing* w, s32 x, s32 y) {
        MapPosition p{u16(x * 256 + 128), u16(y * 256 + 128), 0};
        p.z = u16(get_thing_floor_height_at(w, &p));
        thing_set_position(w, &p);
    }

    static CreatureControl* ctl(Thing* w) { return creature_control_get(w->control_number); }
    // Makes the subtile the worker's walk target, as a finished walk there leaves it.
    static void aim(Thing* w, s32 x, s32 y) {
        ctl(w)->move_target = MapPosition{u16(x * 256 + 128), u16(y * 256 + 128), 0};
    }

    // Builds a treasure room of the keeper on the claimed drawn places.
    void build_treasury(std::initializer_list<std::pair<s32, s32>> places) {
        for (auto [c, r] : places)
            ASSERT_NE(room_place_slab(0, RoK_TREASURE, u16(3 * sx(c) + 1), u16(3 * sy(r) + 1)), nullptr);
    }

    // Shows the keeper a drawn place, as its workers' sight would.
    void reveal(s32 c, s32 r) const {
        for (s32 y = 3 * sy(r); y < 3 * sy(r) + 3; ++y)
            for (s32 x = 3 * sx(c); x < 3 * sx(c) + 3; ++x)
                map_element_at(x, y)->data |= 1u << MAPEL_REVEALED_SHIFT;
    }

    bool dug(s32 c, s32 r) const {
        const u8 kind = slab(c, r)->kind;
        return kind == SlK_PATH || kind == SlK_CLAIMED;
    }

    s32 ox_ = 0, oy_ = 0;
};

// ---- The whole cycle ------------------------------------------------------------------------

TEST_F(WorkerStatesLevel, TaggedEarthIsDugOutAndItsFloorClaimed) {
    const std::pair<s32, s32> corridor[] = {{10, 4}, {11, 4}, {12, 4}};
    for (auto [c, r] : corridor) ASSERT_EQ(tag_slab_for_dig(3 * sx(c) + 1, 3 * sy(r) + 1, 0), 1) << c;
    ASSERT_EQ(v(game.dungeons[0].dig_stack_live), 3);
    bool all_dug = false;
    s32 turn = 0;
    for (; turn < 3000 && !all_dug; ++turn) {
        game_turn_update();
        all_dug = true;
        for (auto [c, r] : corridor) all_dug = all_dug && dug(c, r);
    }
    ASSERT_TRUE(all_dug) << "after " << turn << " turns";
    EXPECT_EQ(v(game.dungeons[0].dig_stack_live), 0);
    EXPECT_EQ(v(game.dungeons[0].slabs_dug), 3);
    // The workers go on to claim what they opened.
    bool claimed = false;
    for (s32 more = 0; more < 3000 && !claimed; ++more) {
        game_turn_update();
        claimed = true;
        for (auto [c, r] : corridor) claimed = claimed && slab(c, r)->kind == SlK_CLAIMED;
    }
    EXPECT_TRUE(claimed);
    for (auto [c, r] : corridor) EXPECT_EQ(slab(c, r)->owner & 7, 0) << c;
}

TEST_F(WorkerStatesLevel, MinedGoldEndsInTheTreasuryAndTheDungeonsGold) {
    build_treasury({{4, 6}, {4, 7}, {4, 8}});
    if (HasFatalFailure()) return;
    const s32 gold_before = game.dungeons[0].gold_total;
    // A way north from the opening, through the earth, into the seam.
    reveal(10, 3);
    reveal(10, 2);
    for (s32 r : {4, 3, 2}) ASSERT_EQ(tag_slab_for_dig(3 * sx(10) + 1, 3 * sy(r) + 1, 0), 1) << r;
    EXPECT_EQ(v(game.dungeons[0].dig_stack[dig_stack_find(0, centre(10, 2))].kind), DIGTASK_MINE);
    s32 stored = 0;
    for (s32 turn = 0; turn < 5000; ++turn) {
        game_turn_update();
        const Room* room = get_room_at_subtile(3 * sx(4) + 1, 3 * sy(7) + 1);
        stored = room != nullptr ? room->stored_amount : 0;
        if (dug(10, 2) && stored > 0) break;
    }
    EXPECT_TRUE(dug(10, 3));
    EXPECT_TRUE(dug(10, 2));
    EXPECT_GT(stored, 0);
    EXPECT_EQ(v(game.dungeons[0].gold_total), gold_before + stored);
}

// ---- The single states ----------------------------------------------------------------------

TEST_F(WorkerStatesLevel, AWorkerPushedOffItsSpotStopsDigging) {
    ASSERT_EQ(tag_slab_for_dig(3 * sx(10) + 1, 3 * sy(4) + 1, 0), 1);
    Thing* w = workers().at(0);
    put(w, 3 * sx(9) + 2, 3 * sy(4) + 1);
    internal_set_creature_state(w, CrSt_DIGGING);
    ctl(w)->dig_target = centre(10, 4);
    ctl(w)->dig_task_index = u16(dig_stack_find(0, centre(10, 4)));
    aim(w, 3 * sx(9) + 2, 3 * sy(4) + 1);
    // On its spot it keeps at the work.
    for (int i = 0; i < 20; ++i) EXPECT_EQ(process_digging(w), 1);
    EXPECT_EQ(v(w->active_state), CrSt_DIGGING);
    // Pushed a subtile away it stops, its blow cut short.
    put(w, 3 * sx(9) + 2, 3 * sy(4) + 2);
    EXPECT_EQ(process_digging(w), 0);
    EXPECT_EQ(v(w->active_state), CrSt_WORKER_CHOOSING_NEXT_JOB);
    EXPECT_EQ(v(ctl(w)->instance_id), 0);
}

TEST_F(WorkerStatesLevel, ATaskRemovedUnderTheDiggerStopsIt) {
    ASSERT_EQ(tag_slab_for_dig(3 * sx(10) + 1, 3 * sy(4) + 1, 0), 1);
    Thing* w = workers().at(0);
    put(w, 3 * sx(9) + 2, 3 * sy(4) + 1);
    internal_set_creature_state(w, CrSt_DIGGING);
    ctl(w)->dig_target = centre(10, 4);
    ctl(w)->dig_task_index = u16(dig_stack_find(0, centre(10, 4)));
    aim(w, 3 * sx(9) + 2, 3 * sy(4) + 1);
    ASSERT_GT(untag_slab_for_dig(3 * sx(10) + 1, 3 * sy(4) + 1, 0), 0);
    EXPECT_EQ(process_digging(w), 0);
    EXPECT_EQ(v(w->active_state), CrSt_WORKER_CHOOSING_NEXT_JOB);
}

TEST_F(WorkerStatesLevel, AMinerDropsOnlyWhatItCannotCarryAndTripsAtMostEvery128Turns) {
    // The earth below the seam is gone, so the miner stands in it, under the gold.
    place_slab_type(SlK_PATH, 3 * sx(10) + 1, 3 * sy(3) + 1, 5, 0);
    reveal(10, 3);
    reveal(10, 2);
    ASSERT_EQ(tag_slab_for_dig(3 * sx(10) + 1, 3 * sy(2) + 1, 0), 1);
    Thing* w = workers().at(0);
    const s32 x = 3 * sx(10) + 1, y = 3 * sy(3);
    put(w, x, y);
    internal_set_creature_state(w, CrSt_MINING);
    ctl(w)->dig_target = centre(10, 2);
    ctl(w)->dig_task_index = u16(dig_stack_find(0, centre(10, 2)));
    ASSERT_EQ(v(game.dungeons[0].dig_stack[ctl(w)->dig_task_index].kind), DIGTASK_MINE);
    aim(w, x, y);
    const s32 hold = game.creature_stats[CREATURE_MODEL_IMP].gold_hold;
    ASSERT_GT(hold, 0);
    // The last trip was tried just now: no trip, the excess is dropped where it stands.
    w->gold_carried = hold + 70;
    ctl(w)->gold_trip_turn = game.GameTurn;
    for (int i = 0; i < 50 && v(w->gold_carried) != hold; ++i) process_digging(w);
    EXPECT_EQ(v(w->gold_carried), hold);
    const Thing* pile = mapwho_find_thing(TCls_Object, GOLD_PILE_MODEL, x, y);
    ASSERT_NE(pile, nullptr);
    EXPECT_EQ(v(pile->gold_amount), 70u);
    EXPECT_EQ(v(w->active_state), CrSt_MINING);
    // Long after it, with no treasure room to go to: the try is made and noted, and the
    // excess dropped again.
    ctl(w)->gold_trip_turn = game.GameTurn - 200;
    w->gold_carried = hold + 30;
    process_digging(w);
    EXPECT_EQ(v(ctl(w)->gold_trip_turn), v(game.GameTurn));
    EXPECT_EQ(v(w->gold_carried), hold);
    EXPECT_EQ(v(pile->gold_amount), 100u);
}

TEST_F(WorkerStatesLevel, ASecondDiggerAtTheSameSpotLooksForAnotherOne) {
    ASSERT_EQ(tag_slab_for_dig(3 * sx(10) + 1, 3 * sy(4) + 1, 0), 1);
    const std::vector<Thing*> ws = workers();
    ASSERT_GE(ws.size(), 2u);
    Thing* first = ws[0];
    Thing* second = ws[1];
    const s32 x = 3 * sx(9) + 2, y = 3 * sy(4) + 1;
    put(first, x, y);
    internal_set_creature_state(first, CrSt_DIGGING);
    put(second, x, y);
    internal_set_creature_state(second, CrSt_ARRIVED_TO_DIG);
    ctl(second)->dig_target = centre(10, 4);
    EXPECT_EQ(process_arrived_to_dig(second), 1);
    // Another of the three subtiles along that side of the slab.
    ASSERT_EQ(v(second->active_state), CrSt_WALKING_TO_POSITION);
    EXPECT_EQ(v(second->continue_state), CrSt_ARRIVED_TO_DIG);
    EXPECT_EQ(v(worker_walk_target_x(second)), x);
    EXPECT_NE(v(worker_walk_target_y(second)), y);
    // Alone on its spot a worker starts digging at once.
    put(second, 3 * sx(9) + 2, 3 * sy(4) + 2);
    internal_set_creature_state(second, CrSt_ARRIVED_TO_MINE);
    EXPECT_EQ(process_arrived_to_dig(second), 1);
    EXPECT_EQ(v(second->active_state), CrSt_MINING);
}

TEST_F(WorkerStatesLevel, AnIdlingWorkerCountsDownHealsAndGoesBackToLooking) {
    Thing* w = workers().at(0);
    internal_set_creature_state(w, CrSt_WORKER_IDLING);
    w->continue_state = CrSt_WORKER_SEEKING_JOB;
    ctl(w)->state_timer = 3;
    ctl(w)->max_health = u16(w->health + 25);
    const s16 start = w->health;
    EXPECT_EQ(process_worker_idling(w), 1);
    EXPECT_EQ(v(ctl(w)->state_timer), 2);
    EXPECT_EQ(v(w->health), start + 10);
    EXPECT_NE(v(ctl(w)->instance_id), 0) << "it plays about";
    process_worker_idling(w);
    process_worker_idling(w);
    EXPECT_EQ(v(w->health), start + 25) << "never above its maximum";
    EXPECT_EQ(v(ctl(w)->state_timer), 0);
    creature_clear_instance(w);
    EXPECT_EQ(process_worker_idling(w), 1);
    EXPECT_EQ(v(w->active_state), CrSt_WORKER_SEEKING_JOB);
}

TEST_F(WorkerStatesLevel, AWorkerPicksUpNoMoreGoldThanItCanHold) {
    Thing* w = workers().at(0);
    const s32 x = w->position.x >> 8, y = w->position.y >> 8;
    const s32 hold = game.creature_stats[CREATURE_MODEL_IMP].gold_hold;
    MapPosition at = w->position;
    ASSERT_NE(gold_pile_drop(hold + 40, &at), nullptr);
    w->gold_carried = 15;
    internal_set_creature_state(w, CrSt_PICKING_UP_GOLD);
    EXPECT_EQ(process_picking_up_gold(w), 0);
    EXPECT_EQ(v(w->gold_carried), hold);
    const Thing* pile = mapwho_find_thing(TCls_Object, GOLD_PILE_MODEL, x, y);
    ASSERT_NE(pile, nullptr);
    EXPECT_EQ(v(pile->gold_amount), u32(hold + 40 - (hold - 15)));
    EXPECT_EQ(v(w->active_state), CrSt_WORKER_CHOOSING_NEXT_JOB);
}

TEST_F(WorkerStatesLevel, GoldDroppedInTheTreasuryRaisesTheDungeonsGold) {
    build_treasury({{4, 6}, {4, 7}, {4, 8}});
    if (HasFatalFailure()) return;
    Thing* w = workers().at(0);
    put(w, 3 * sx(4) + 1, 3 * sy(7) + 1);
    const s32 before = game.dungeons[0].gold_total;
    w->gold_carried = 120;
    internal_set_creature_state(w, CrSt_DROPPING_GOLD_IN_TREASURY);
    process_dropping_gold_in_treasury(w);
    EXPECT_EQ(v(w->gold_carried), 0);
    EXPECT_EQ(v(game.dungeons[0].gold_total), before + 120);
    EXPECT_NE(gold_hoard_find_at(3 * sx(4) + 1, 3 * sy(7) + 1), nullptr);
    EXPECT_EQ(v(w->active_state), CrSt_WORKER_CHOOSING_NEXT_JOB);
    // Out of the room with gold it does not drop it.
    put(w, 3 * sx(9) + 1, 3 * sy(4) + 1);
    w->gold_carried = 50;
    internal_set_creature_state(w, CrSt_DROPPING_GOLD_IN_TREASURY);
    process_dropping_gold_in_treasury(w);
    EXPECT_EQ(v(w->gold_carried), 50);
    EXPECT_EQ(v(w->active_state), CrSt_WORKER_CHOOSING_NEXT_JOB);
}

TEST_F(WorkerStatesLevel, GoldIsTakenToTheTreasuryOnlyWhenThereIsOne) {
    Thing* w = workers().at(0);
    w->gold_carried = 0;
    EXPECT_EQ(worker_take_gold_to_treasury(w), 0) << "no gold";
    w->gold_carried = 80;
    EXPECT_EQ(worker_take_gold_to_treasury(w), 0) << "no treasure room";
    build_treasury({{4, 6}, {4, 7}, {4, 8}});
    if (HasFatalFailure()) return;
    EXPECT_EQ(worker_take_gold_to_treasury(w), 1);
    EXPECT_EQ(v(w->active_state), CrSt_WALKING_TO_POSITION);
    EXPECT_EQ(v(w->continue_state), CrSt_DROPPING_GOLD_IN_TREASURY);
    const Room* room = get_room_at_subtile(worker_walk_target_x(w), worker_walk_target_y(w));
    ASSERT_NE(room, nullptr);
    EXPECT_EQ(v(room->kind), RoK_TREASURE);
}

TEST_F(WorkerStatesLevel, AReinforcedSlabTaggedForDiggingTurnsTheReinforcerIntoADigger) {
    Thing* w = workers().at(0);
    const s32 x = 3 * sx(9) + 2, y = 3 * sy(4) + 1;
    put(w, x, y);
    internal_set_creature_state(w, CrSt_REINFORCING_WALL);
    ctl(w)->reinforce_target = centre(10, 4);
    aim(w, x, y);
    ctl(w)->job_class = WORKER_CLASS_REINFORCING;
    ASSERT_EQ(tag_slab_for_dig(3 * sx(10) + 1, 3 * sy(4) + 1, 0), 1);
    EXPECT_EQ(process_reinforcing_wall(w), 0);
    EXPECT_EQ(v(w->active_state), CrSt_WORKER_CHOOSING_NEXT_JOB);
    EXPECT_EQ(v(ctl(w)->job_class), WORKER_CLASS_DIGGING);
    EXPECT_EQ(v(ctl(w)->dig_target), centre(9, 4));
    // State 8 goes on with the digging next to it.
    EXPECT_EQ(process_worker_choosing_next_job(w), 1);
    EXPECT_EQ(v(w->continue_state), CrSt_ARRIVED_TO_DIG);
    EXPECT_EQ(v(ctl(w)->dig_target), centre(10, 4));
}

TEST_F(WorkerStatesLevel, AConjuredWorkerSpinsAndSparklesOnEvenTurnsUntilItLands) {
    Thing* w = workers().at(0);
    internal_set_creature_state(w, CrSt_NEW_WORKER_LANDING);
    MapPosition high = w->position;
    high.z = u16(w->floor_height + 1024);
    thing_set_position(w, &high);
    w->position.z = high.z;
    const u32 elements_before = u32(thing_class_list_for(TCls_EffectElem)->count);
    w->creation_turn = game.GameTurn; // age 0: even
    EXPECT_EQ(process_new_worker_landing(w), 0);
    const u32 after_even = u32(thing_class_list_for(TCls_EffectElem)->count);
    EXPECT_EQ(after_even, elements_before + 1);
    w->creation_turn = game.GameTurn - 1; // age 1: odd
    EXPECT_EQ(process_new_worker_landing(w), 0);
    EXPECT_EQ(u32(thing_class_list_for(TCls_EffectElem)->count), after_even);
    // On the floor it looks about and, finding nothing, takes its start state.
    w->position.z = w->floor_height;
    EXPECT_EQ(process_new_worker_landing(w), 1);
    EXPECT_NE(v(w->active_state), CrSt_NEW_WORKER_LANDING);
}

} // namespace
