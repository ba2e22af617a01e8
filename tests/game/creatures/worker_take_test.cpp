// Taking worker jobs from the list, on the built-in level 1: the rule that keeps two workers
// off one spot, the choice of the subtile from which a slab is dug, and the walk of a
// worker's cursor over the list with the entries it finds undoable cleared.
#include "game/creatures/worker_take.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/core/create.h"
#include "game/core/map.h"
#include "game/core/slab.h"
#include "game/core/structs.h"
#include "game/core/tools.h"
#include "game/creatures/creature.h"
#include "game/creatures/dig.h"
#include "game/creatures/worker_continue.h"
#include "game/creatures/worker_jobs.h"
#include "game/navigation/move.h"
#include "tests/game/core/level_start.h"
#include "tests/packed_value.h"

namespace {

// Level 1; (c, r) are drawn places of its map, the heart at (6, 6), the claimed ground
// about it reaching the opening (9, 4) with earth east of it.
class WorkerTakeLevel : public level_start::LevelOneTest {
  protected:
    WorkerTakeLevel() : LevelOneTest("workertake", {2026, 12, 17, 8, 0, 0, 0, 0}, 24) {}

    void SetUp() override {
        LevelOneTest::SetUp();
        const MapPosition heart = game.dungeons[0].heart_position;
        ox_ = (heart.x >> 8) / 3 - 6;
        oy_ = (heart.y >> 8) / 3 - 6;
        for (u16 n = game.dungeons[0].worker_list; n != 0;
             n = creature_control_get(thing_get(n)->control_number)->next_creature)
            workers_.push_back(thing_get(n));
        ASSERT_GE(workers_.size(), 2u);
    }

    s32 cx(s32 c) const { return 3 * (ox_ + c) + 1; }
    s32 cy(s32 r) const { return 3 * (oy_ + r) + 1; }
    u16 centre(s32 c, s32 r) const { return u16(cx(c) + 256 * cy(r)); }

    static CreatureControl* ctl(Thing* w) { return creature_control_get(w->control_number); }
    static void put(Thing* w, s32 x, s32 y) {
        MapPosition p{u16(x * 256 + 128), u16(y * 256 + 128), 0};
        p.z = u16(get_thing_floor_height_at(w, &p));
        thing_set_position(w, &p);
    }
    // Places a worker at a map position with a walk target, off the map's own rules: only
    // the distances count here.
    static void place_at(Thing* w, s32 x, s32 y, s32 target_x, s32 target_y) {
        MapPosition p{u16(x), u16(y), 0};
        thing_set_position(w, &p);
        ctl(w)->move_target = MapPosition{u16(target_x * 256 + 128), u16(target_y * 256 + 128), 0};
    }

    s32 ox_ = 0, oy_ = 0;
    std::vector<Thing*> workers_;
};

TEST_F(WorkerTakeLevel, AWorkerTakesOverASpotOnlyWhenMoreThanTwoSlabsNearer) {
    Thing* w = workers_[0];
    Thing* other = workers_[1];
    // The spot is subtile (100, 100), its map position (25600, 25600).
    const s32 tx = 100, ty = 100, t = 25600;
    struct Case {
        const char* what;
        s32 other_distance, worker_distance;
        u8 other_in_hand, other_off_map;
        s32 other_target_x;
        s32 taken;
    };
    const Case cases[] = {
        {"the other is nearer", 300, 900, 0, 0, tx, 1},
        {"equally far", 900, 900, 0, 0, tx, 1},
        {"nearer by exactly two slabs", 2000, 464, 0, 0, tx, 1},
        {"nearer by more than two slabs", 2000, 463, 0, 0, tx, 0},
        {"the other is held in the hand", 300, 900, 1, 0, tx, 0},
        {"the other is off the map", 300, 900, 0, 1, tx, 0},
        {"the other walks elsewhere", 300, 900, 0, 0, tx + 1, 0},
    };
    for (const Case& c : cases) {
        place_at(other, t + c.other_distance, t, c.other_target_x, ty);
        place_at(w, t - c.worker_distance, t + c.worker_distance / 2, 0, 0);
        other->in_use_flags =
            u8(c.other_in_hand ? other->in_use_flags | TF_IN_HAND : other->in_use_flags & ~TF_IN_HAND);
        other->motion_flags =
            u8(c.other_off_map ? other->motion_flags | TMF_OFF_MAP : other->motion_flags & ~TMF_OFF_MAP);
        EXPECT_EQ(worker_target_taken(w, tx, ty), c.taken) << c.what;
    }
    // A worker's own walk never keeps it off its spot.
    place_at(w, t, t, tx, ty);
    place_at(other, t, t, 0, 0);
    EXPECT_EQ(worker_target_taken(w, tx, ty), 0);
}

TEST_F(WorkerTakeLevel, TheDiggerStandsOnTheSideFacingItThenAlongThatSide) {
    Thing* w = workers_[0];
    Thing* other = workers_[1];
    const u16 slab = centre(10, 4);
    // The worker west of the slab, in the opening.
    const s32 base_x = cx(10) - 2, base_y = cy(4);
    put(w, cx(9), cy(4));
    s32 x = -1, y = -1;
    ASSERT_EQ(find_dig_standing_place(w, slab, &x, &y), 1);
    EXPECT_EQ(x, base_x);
    EXPECT_EQ(y, base_y);
    // Another worker digging there: the next subtile along the edge, below it, then above.
    struct Occupied {
        s32 x, y;
        s32 want_x, want_y;
    };
    const Occupied steps[] = {{base_x, base_y, base_x, base_y + 1}, {base_x, base_y + 1, base_x, base_y - 1}};
    std::vector<Thing*> diggers;
    for (size_t i = 0; i < 2; ++i) {
        Thing* d = i == 0 ? other : nullptr;
        if (d == nullptr) {
            MapPosition p{u16(steps[i].x * 256 + 128), u16(steps[i].y * 256 + 128), 0};
            d = thing_new_creature(&p, CREATURE_MODEL_IMP, 0);
            ASSERT_FALSE(thing_is_invalid(d));
        }
        put(d, steps[i].x, steps[i].y);
        internal_set_creature_state(d, i == 0 ? CrSt_DIGGING : CrSt_MINING);
        ASSERT_EQ(find_dig_standing_place(w, slab, &x, &y), 1) << i;
        EXPECT_EQ(x, steps[i].want_x) << i;
        EXPECT_EQ(y, steps[i].want_y) << i;
        diggers.push_back(d);
    }
    // All three taken, and earth on the other sides: none.
    MapPosition p{u16(base_x * 256 + 128), u16((base_y - 1) * 256 + 128), 0};
    Thing* third = thing_new_creature(&p, CREATURE_MODEL_IMP, 0);
    ASSERT_FALSE(thing_is_invalid(third));
    put(third, base_x, base_y - 1);
    internal_set_creature_state(third, CrSt_DIGGING);
    EXPECT_EQ(find_dig_standing_place(w, slab, &x, &y), 0);
    // A slab with no open ground of the keeper beside it is not dug from anywhere.
    EXPECT_EQ(find_dig_standing_place(w, centre(12, 4), &x, &y), 0);
}

TEST_F(WorkerTakeLevel, TheCursorWalksTheListClearingWhatCannotBeDone) {
    Thing* w = workers_[0];
    Dungeon* d = &game.dungeons[0];
    // A list of this rebuild, written by hand: claimed ground (nothing to claim), an unknown
    // kind, a dig entry with no task behind it, and an empty entry.
    d->imp_jobs_turn = game.GameTurn;
    d->imp_job_count = 4;
    d->imp_jobs[0] = ImpJob{centre(6, 4), IMP_JOB_CLAIM_PATH};
    d->imp_jobs[1] = ImpJob{centre(6, 4), 77};
    d->imp_jobs[2] = ImpJob{centre(10, 4), IMP_JOB_DIG};
    d->imp_jobs[3] = ImpJob{centre(6, 4), IMP_JOB_NONE};
    ctl(w)->job_list_turn = game.GameTurn - 1;
    ctl(w)->job_cursor = 3;
    report_error_reset();
    // A new rebuild puts the cursor back at the start; the claim entry is cleared and
    // skipped, the unknown kind reported and skipped, the dig entry cleared with -1.
    EXPECT_EQ(worker_take_listed_job(w), -1);
    EXPECT_EQ(v(ctl(w)->job_list_turn), v(game.GameTurn));
    EXPECT_EQ(v(ctl(w)->job_cursor), 3);
    EXPECT_EQ(v(d->imp_jobs[0].job_kind), IMP_JOB_NONE);
    EXPECT_EQ(v(d->imp_jobs[1].job_kind), 77);
    EXPECT_EQ(v(d->imp_jobs[2].job_kind), IMP_JOB_NONE);
    EXPECT_NE(std::string(report_error_last()).find("INVALID STACK TYPE"), std::string::npos);
    // The end of the list gives 0 until the next rebuild.
    EXPECT_EQ(worker_take_listed_job(w), 0);
    EXPECT_EQ(worker_take_listed_job(w), 0);
}

TEST_F(WorkerTakeLevel, ADigEntryOfTheListSendsTheWorkerToDig) {
    Thing* w = workers_[0];
    Dungeon* d = &game.dungeons[0];
    ASSERT_EQ(tag_slab_for_dig(cx(10), cy(4), 0), 1);
    put(w, cx(8), cy(4));
    d->imp_jobs_turn = game.GameTurn;
    d->imp_job_count = 1;
    d->imp_jobs[0] = ImpJob{centre(10, 4), IMP_JOB_DIG};
    ctl(w)->job_list_turn = game.GameTurn;
    ctl(w)->job_cursor = 0;
    ASSERT_EQ(worker_take_listed_job(w), 1);
    EXPECT_EQ(v(w->active_state), CrSt_WALKING_TO_POSITION);
    EXPECT_EQ(v(w->continue_state), CrSt_ARRIVED_TO_DIG);
    EXPECT_EQ(v(ctl(w)->job_class), WORKER_CLASS_DIGGING);
    EXPECT_EQ(v(ctl(w)->dig_target), centre(10, 4));
    EXPECT_EQ(s32(v(ctl(w)->dig_task_index)), dig_stack_find(0, centre(10, 4)));
    EXPECT_EQ(worker_walk_target_x(w), cx(10) - 2);
    EXPECT_EQ(worker_walk_target_y(w), cy(4));
}

TEST_F(WorkerTakeLevel, AWorkerFullOfGoldTriesATreasuryTripAtMostEvery128Turns) {
    Thing* w = workers_[0];
    Dungeon* d = &game.dungeons[0];
    w->gold_carried = game.creature_stats[CREATURE_MODEL_IMP].gold_hold;
    d->imp_jobs_turn = game.GameTurn;
    d->imp_job_count = 1;
    d->imp_jobs[0] = ImpJob{u16(w->position.x / 256 + 256 * (w->position.y / 256)), IMP_JOB_PICK_UP_GOLD};
    ctl(w)->job_list_turn = game.GameTurn;
    ctl(w)->job_cursor = 0;
    ctl(w)->gold_trip_turn = game.GameTurn - 10;
    EXPECT_EQ(worker_take_listed_job(w), 1);
    EXPECT_EQ(v(ctl(w)->gold_trip_turn), v(game.GameTurn) - 10) << "not due: it waits";
    ctl(w)->job_cursor = 0;
    ctl(w)->gold_trip_turn = game.GameTurn - 129;
    EXPECT_EQ(worker_take_listed_job(w), 1);
    EXPECT_EQ(v(ctl(w)->gold_trip_turn), v(game.GameTurn)) << "due: tried and noted";
}

// ---- Going on with a class of work ------------------------------------------------------------

TEST_F(WorkerTakeLevel, ADiggerWithNoTaskLeftTurnsToClaimingWhatItOpened) {
    Thing* w = workers_[0];
    // The slab east of the opening has just been dug out; no task is left.
    place_slab_type(SlK_PATH, cx(10), cy(4), 5, 0);
    put(w, cx(9) + 1, cy(4));
    ctl(w)->job_class = WORKER_CLASS_DIGGING;
    ctl(w)->dig_target = centre(10, 4);
    ASSERT_EQ(worker_continue_job_class(w), 1);
    EXPECT_EQ(v(ctl(w)->job_class), WORKER_CLASS_CLAIMING);
    EXPECT_EQ(v(w->active_state), CrSt_WALKING_TO_POSITION);
    EXPECT_EQ(v(w->continue_state), CrSt_ARRIVED_TO_CLAIM);
    EXPECT_EQ(worker_walk_target_x(w), cx(10));
    EXPECT_EQ(worker_walk_target_y(w), cy(4));
}

TEST_F(WorkerTakeLevel, ADiggerGoesOnWithTheTaggedSlabBesideItsLastOne) {
    Thing* w = workers_[0];
    place_slab_type(SlK_PATH, cx(10), cy(4), 5, 0);
    ASSERT_EQ(tag_slab_for_dig(cx(11), cy(4), 0), 1);
    put(w, cx(10), cy(4));
    ctl(w)->job_class = WORKER_CLASS_DIGGING;
    ctl(w)->dig_target = centre(10, 4);
    ASSERT_EQ(worker_continue_job_class(w), 1);
    EXPECT_EQ(v(ctl(w)->job_class), WORKER_CLASS_DIGGING);
    EXPECT_EQ(v(w->continue_state), CrSt_ARRIVED_TO_DIG);
    EXPECT_EQ(v(ctl(w)->dig_target), centre(11, 4));
    EXPECT_EQ(s32(v(ctl(w)->dig_task_index)), dig_stack_find(0, centre(11, 4)));
}

TEST_F(WorkerTakeLevel, ReinforcingFromTheListGoesOnOnlyWhileTheListIsTheOneItWasTakenFrom) {
    Thing* w = workers_[0];
    Dungeon* d = &game.dungeons[0];
    put(w, cx(9) + 1, cy(4));
    ctl(w)->job_class = WORKER_CLASS_REINFORCING;
    ctl(w)->reinforce_target = centre(10, 4);
    // Rebuilt since the worker took its job, and the list starts with another kind.
    d->imp_jobs_turn = game.GameTurn;
    d->imp_job_count = 1;
    d->imp_jobs[0] = ImpJob{centre(6, 4), IMP_JOB_CLAIM_PATH};
    ctl(w)->job_list_turn = game.GameTurn - 1;
    EXPECT_EQ(worker_continue_job_class(w), 0);
    EXPECT_EQ(v(ctl(w)->job_class), WORKER_CLASS_NONE);
    // The list it took the job from: it goes on with the earth beside it.
    ctl(w)->job_class = WORKER_CLASS_REINFORCING;
    ctl(w)->job_list_turn = game.GameTurn;
    ASSERT_EQ(worker_continue_job_class(w), 1);
    EXPECT_EQ(v(ctl(w)->job_class), WORKER_CLASS_REINFORCING);
    EXPECT_EQ(v(w->continue_state), CrSt_ARRIVED_TO_REINFORCE);
    EXPECT_EQ(v(ctl(w)->reinforce_target), centre(10, 4));
}

} // namespace
