// The worker blows on the built-in level 1, run through the dig, claim, convert and eat
// instances as the creature update runs them: the gold a mining blow wins for several dig
// strengths and gold block healths (the data file's rows decoded where the game decodes
// them), the endless gold seam, and the slab each blow leaves.
#include "game/creatures/instance_work.h"

#include <gtest/gtest.h>

#include <string>

#include "game/core/map.h"
#include "game/core/slab.h"
#include "game/core/structs.h"
#include "game/core/tables.h"
#include "game/creatures/creature.h"
#include "game/creatures/dig.h"
#include "game/creatures/instance.h"
#include "game/creatures/sight.h"
#include "tests/game/core/level_start.h"
#include "tests/packed_value.h"

namespace {

// Puts one slab of the running level into a known state, lets a worker act through an instance,
// and compares slab, gold, dig stack and worker health with worked-out values. The fixture picks
// the slab and the worker; a test then shapes the slab and, for digging, gives a task or, for
// claiming and converting, moves the worker onto it, before run_instance drives the instance to
// its end. Slab, stack and data table rows are global state, so what a blow depends on has to be
// set before it runs.
constexpr s32 kInstDig = 30;
constexpr s32 kInstClaim = 31;
constexpr s32 kInstConvert = 32;
constexpr s32 kInstEat = 36;

class WorkBlowLevelOne : public level_start::LevelOneTest {
  protected:
    WorkBlowLevelOne() : LevelOneTest("workblow", {2026, 12, 17, 11, 20, 0, 0, 0}, 27) {}

    void SetUp() override {
        LevelOneTest::SetUp();
        // An ASSERT inside the base SetUp returns from that call alone, so a failed start has to
        // be caught here before the level is read.
        if (HasFatalFailure()) return;
        ASSERT_NE(v(game.dungeons[0].worker_list), 0);
        worker_ = thing_get(game.dungeons[0].worker_list);
        game.GameTurn = 5000;
        // A slab of earth well inside the rock, for the blows to act on.
        for (s32 y = 2; y < MAP_SLABS - 2 && sx_ < 0; ++y)
            for (s32 x = 2; x < MAP_SLABS - 2 && sx_ < 0; ++x) {
                // The slab and its eight neighbours must all be earth or torch earth. The loop
                // bounds keep those neighbours off the map's outermost slabs, and the first match
                // in row order ends the search through sx_.
                bool all = true;
                for (s32 d = -1; d <= 1 && all; ++d)
                    for (s32 e = -1; e <= 1 && all; ++e) {
                        const s32 k = slab_map_entry(x + d, y + e)->kind;
                        all = k == SlK_EARTH || k == SlK_TORCH_EARTH;
                    }
                if (all) sx_ = x, sy_ = y;
            }
        ASSERT_GE(sx_, 0);
    }

    CreatureControl* control() const { return creature_control_get(worker_->control_number); }
    // Subtile number of the slab's middle: a slab is three subtiles wide, and rows count in
    // MAP_SUBTILES. Slab x 2, y 4 gives column 7, row 13, so 13 * MAP_SUBTILES + 7.
    u16 centre() const { return static_cast<u16>((3 * sy_ + 1) * MAP_SUBTILES + 3 * sx_ + 1); }
    SlabMapEntry* slab() const { return slab_map_entry(sx_, sy_); }

    // Runs the instance as the creature update does, until it ends.
    void run_instance(s32 instance) {
        control()->instance_last_used[instance] = 0;
        instance_set_on_creature(worker_, instance, nullptr, nullptr);
        ASSERT_EQ(control()->instance_id, instance);
        // The limit of 64 turns makes an instance that never ends fail the assertion below instead
        // of hanging the test.
        for (s32 n = 0; n < 64 && control()->instance_id != 0; ++n) {
            ++game.GameTurn;
            creature_process_instance(worker_);
        }
        ASSERT_EQ(control()->instance_id, 0);
    }

    // The worker's dig task on the slab.
    void give_task(u8 kind) {
        Dungeon& d = game.dungeons[0];
        // The stack is emptied so that the new task lands in entry 0, the index written to
        // dig_task_index below.
        std::memset(d.dig_stack, 0, sizeof d.dig_stack);
        d.dig_stack_count = 0;
        d.dig_stack_live = 0;
        ASSERT_EQ(dig_stack_add(0, kind, centre()), 1);
        control()->dig_task_index = 0;
        // Must name the same subtile as the task entry; a blow whose target differs from its task
        // leaves the slab alone.
        control()->dig_target = centre();
    }

    void put_worker_on_slab() {
        // Positions count 256 to a subtile, and 128 more is its middle: slab 2 gives 7 * 256 + 128
        // = 1920.
        worker_->position.x = static_cast<u16>((3 * sx_ + 1) * 256 + 128);
        worker_->position.y = static_cast<u16>((3 * sy_ + 1) * 256 + 128);
    }

    static int parse_rows(const std::string& text) {
        return data_tables_parse(reinterpret_cast<const u8*>(text.data()), static_cast<u32>(text.size()));
    }

    Thing* worker_ = nullptr;
    // -1 means no slab found yet; the search loops and the assertion after them rely on it.
    s32 sx_ = -1, sy_ = -1;
};

// ---- Mining --------------------------------------------------------------------------------

struct MineCase {
    const char* words;
    const char* rows; // rows of the data file decoded before the blow ("" keeps the data set's)
    s32 slab_kind;
    s32 slab_owner; // -1 neutral
    u8 health;      // of the slab before the blow
    // Health taken * 1024 / block health, rounded down: strength 100 against 250 wins 409. The
    // endless seam pays a sixth, 68, and at strength 1 the 4 / 6 = 0 is raised to 1.
    s32 gold;       // won by the blow
    // Compared only when the slab survives; a mined-out slab is checked by its kind instead.
    u8 health_after;
    bool mined_out;
};

// The data set: 1024 gold a gold block, a gold block's health 250, dig strength 128 on the
// digger's own slabs and 256 on others.
const MineCase kMineCases[] = {
    {"data set, one blow takes a whole gold slab", "", SlK_GOLD, -1, 250, 1024, 0, true},
    {"data set, own slab at strength 128", "", SlK_GOLD, 0, 250, 128 * 1024 / 250, 250 - 128, false},
    {"strength 100", "GAME\t49\t100\n", SlK_GOLD, -1, 250, 100 * 1024 / 250, 150, false},
    {"strength 1", "GAME\t49\t1\n", SlK_GOLD, -1, 250, 4, 249, false},
    {"strength 7, gold block health 40", "GAME\t49\t7\nBLOCK\t1\t40\n", SlK_GOLD, -1, 40, 7 * 1024 / 40, 33,
     false},
    {"last blow pays the health left", "GAME\t49\t100\n", SlK_GOLD, -1, 60, 60 * 1024 / 250, 0, true},
    {"gold block health 0 in the file is held at 1", "GAME\t49\t10\nBLOCK\t1\t0\n", SlK_GOLD, -1, 200,
     10 * 1024, 190, false},
    {"endless seam, strength 100", "GAME\t49\t100\n", 52, -1, 200, 100 * 1024 / 250 / 6, 200, false},
    {"endless seam pays at least 1", "GAME\t49\t1\n", 52, -1, 200, 1, 200, false},
    {"data set, endless seam outlasts a blow stronger than its health", "", 52, -1, 200, 256 * 1024 / 250 / 6,
     200, false},
};

TEST_F(WorkBlowLevelOne, MiningBlowWinsGoldByStrengthAndBlockHealth) {
    for (const MineCase& c : kMineCases) {
        SCOPED_TRACE(c.words);
        // The data set's rows again, then the case's.
        ASSERT_EQ(load_data_tables(), 1);
        ASSERT_EQ(parse_rows(c.rows), 1);
        const s32 owner = c.slab_owner < 0 ? game.neutral_player_number : c.slab_owner;
        if (c.slab_kind < SLAB_KINDS_STATIC) {
            place_slab_type(c.slab_kind, 3 * sx_ + 1, 3 * sy_ + 1, owner, 0);
        } else {
            // Kinds from SLAB_KINDS_STATIC up are not passed to place_slab_type: a gold slab is
            // laid first and its kind overwritten.
            place_slab_type(SlK_GOLD, 3 * sx_ + 1, 3 * sy_ + 1, owner, 0);
            slab()->kind = static_cast<u8>(c.slab_kind);
        }
        // The owner sits in the low three bits; the others are kept.
        slab()->owner = static_cast<u8>((slab()->owner & ~7) | owner);
        slab()->health = c.health;
        give_task(DIGTASK_MINE);
        worker_->gold_carried = 0;
        // A running total of the dungeon, so the blow is measured as a difference, while
        // gold_carried starts from 0.
        const s32 mined = game.dungeons[0].gold_mined;
        run_instance(kInstDig);
        EXPECT_EQ(v(worker_->gold_carried), c.gold);
        EXPECT_EQ(v(game.dungeons[0].gold_mined), mined + c.gold);
        if (c.mined_out) {
            EXPECT_EQ(v(slab()->kind), SlK_PATH);
            EXPECT_EQ(dig_stack_find(0, centre()), -1);
        } else {
            EXPECT_EQ(v(slab()->kind), c.slab_kind);
            EXPECT_EQ(v(slab()->health), c.health_after);
            EXPECT_EQ(dig_stack_find(0, centre()), 0);
        }
    }
}

// At strength 60 the first blow takes 100 to 40; the second exceeds what is left, so the slab
// becomes path and its task leaves the stack.
TEST_F(WorkBlowLevelOne, DigBlowOnEarthWearsItThenDigsItOut) {
    ASSERT_EQ(parse_rows("GAME\t49\t60\n"), 1);
    slab()->health = 100;
    give_task(DIGTASK_DIG);
    run_instance(kInstDig);
    EXPECT_EQ(v(slab()->health), 40);
    EXPECT_EQ(v(worker_->gold_carried), 0);
    run_instance(kInstDig);
    EXPECT_EQ(v(slab()->kind), SlK_PATH);
    EXPECT_EQ(dig_stack_find(0, centre()), -1);
    EXPECT_EQ(v(game.dungeons[0].dig_stack_count), 0);
}

TEST_F(WorkBlowLevelOne, DigBlowOnAnotherTaskThanItsTargetDoesNothing) {
    slab()->health = 100;
    give_task(DIGTASK_DIG);
    // Three subtiles on is the middle of the next slab, so target and task entry no longer agree.
    control()->dig_target = static_cast<u16>(centre() + 3);
    run_instance(kInstDig);
    EXPECT_EQ(v(slab()->health), 100);
    EXPECT_EQ(v(slab()->kind) == SlK_EARTH || v(slab()->kind) == SlK_TORCH_EARTH, true);
}

TEST_F(WorkBlowLevelOne, DigBlowWithItsTaskGoneLeavesTheMapCorner) {
    // The task was removed (entry emptied to subtile 0) and the target cleared to 0.
    give_task(DIGTASK_DIG);
    ASSERT_EQ(dig_stack_remove(0, 0), 1);
    control()->dig_target = 0;
    // Subtile 0 belongs to slab 0, 0, where a blow following the emptied entry would land; the
    // high strengths below would make such a blow show.
    const u8 corner_kind = slab_map_entry(0, 0)->kind, corner_health = slab_map_entry(0, 0)->health;
    ASSERT_EQ(parse_rows("GAME\t49\t255\nGAME\t48\t255\n"), 1);
    run_instance(kInstDig);
    EXPECT_EQ(v(slab_map_entry(0, 0)->kind), corner_kind);
    EXPECT_EQ(v(slab_map_entry(0, 0)->health), corner_health);
}

// ---- Claiming, converting, eating ----------------------------------------------------------

TEST_F(WorkBlowLevelOne, ClaimBlowMakesTheWorkersFloorAndCountsTheArea) {
    place_slab_type(SlK_PATH, 3 * sx_ + 1, 3 * sy_ + 1, game.neutral_player_number, 0);
    // Claiming gets no dig task here: the slab is the one under the worker.
    put_worker_on_slab();
    const s32 area = game.dungeons[0].claimed_area;
    run_instance(kInstClaim);
    EXPECT_EQ(v(slab()->kind), SlK_CLAIMED);
    EXPECT_EQ(v(slab()->owner) & 7, 0);
    EXPECT_EQ(v(game.dungeons[0].claimed_area), area + 1);
}

TEST_F(WorkBlowLevelOne, ConvertBlowsWearEnemyFloorDownToPath) {
    place_slab_type(SlK_CLAIMED, 3 * sx_ + 1, 3 * sy_ + 1, 1, 0);
    // One health goes per blow: 2 to 1 keeps the enemy floor, and the next blow turns it into
    // neutral path.
    slab()->health = 2;
    put_worker_on_slab();
    run_instance(kInstConvert);
    EXPECT_EQ(v(slab()->kind), SlK_CLAIMED);
    EXPECT_EQ(v(slab()->health), 1);
    run_instance(kInstConvert);
    EXPECT_EQ(v(slab()->kind), SlK_PATH);
    EXPECT_EQ(v(slab()->owner) & 7, v(game.neutral_player_number));
}

TEST_F(WorkBlowLevelOne, EatingHealsAndEndsTheHunger) {
    CreatureControl* cctrl = control();
    cctrl->chickens_owed = 2;
    cctrl->hunger_turns = 900;
    // Leaves room to heal, and falls back to 1 so that a creature with a maximum of 60 or less
    // still starts alive.
    worker_->health = static_cast<s16>(cctrl->max_health > 60 ? cctrl->max_health - 60 : 1);
    const s32 before = worker_->health;
    run_instance(kInstEat);
    EXPECT_EQ(v(cctrl->chickens_owed), 1);
    EXPECT_EQ(v(cctrl->hunger_turns), 0u);
    const s32 food = game.food_health, most = cctrl->max_health;
    // Healing stops at the maximum: from 60 below it, food worth 100 would add just 60.
    const s32 expected = before + food < most ? before + food : most;
    EXPECT_EQ(v(worker_->health), expected);
}

} // namespace
