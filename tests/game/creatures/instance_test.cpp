// Creature and player instances on the built-in level 1: instance timing under each speed
// rule turn by turn, holding, replacing and clearing, the readiness after the reset time,
// the data file's bounds on the instance rows, and the player instances' timing and glide.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "game/core/ceiling.h"
#include "game/core/map.h"
#include "game/core/packet.h"
#include "game/core/setup.h"
#include "game/core/slab.h"
#include "game/core/structs.h"
#include "game/core/tables.h"
#include "game/core/tools.h"
#include "game/creatures/creature.h"
#include "game/creatures/instance.h"
#include "platform/clock.h"
#include "tests/game/core/frame_table.h"
#include "tests/game/core/installed_tree.h"
#include "tests/game/core/level_start.h"
#include "tests/packed_value.h"

namespace {

namespace fs = std::filesystem;

// Level 1 started as a one-player game, with the data tables file's instance rows.
class InstanceLevelOne : public level_start::LevelOneTest {
  protected:
    InstanceLevelOne() : LevelOneTest("instances", {2026, 12, 17, 4, 10, 0, 0, 0}, -1) {}
    void SetUp() override {
        install();
        if (HasFatalFailure()) return;
        creature_instances_reset();
        start_level();
        worker_ = thing_get(game.dungeons[0].worker_list);
        ASSERT_NE(game.dungeons[0].worker_list, 0);
        game.GameTurn = 1000;
    }
    void TearDown() override {
        creature_instances_reset();
        LevelOneTest::TearDown();
    }
    CreatureControl* control() const { return creature_control_get(worker_->control_number); }
    // One turn of the creature's instance, as the creature update runs it.
    void turn() {
        ++game.GameTurn;
        creature_process_instance(worker_);
    }
    // Turns until the instance ends (at most `limit`); 0 when it has not ended.
    u32 turns_to_end(u32 limit) {
        for (u32 n = 1; n <= limit; ++n) {
            turn();
            if (control()->instance_id == 0) return n;
        }
        return 0;
    }

    Thing* worker_ = nullptr;
};

// ---- Timing under the speed rules ------------------------------------------------------------

struct SpeedCase {
    u8 spell_flags;
    u16 slap_turns;
    bool obey;
    bool controlled;
    u8 instance;
    u16 time, action_time;
    const char* words;
};

// fire_missile: 10 turns, acting on the 5th (possessed 5 and 2); animate_11: 8 turns,
// acting on the 1st (possessed 4 and 1); from the data tables file.
constexpr SpeedCase kSpeedCases[] = {
    {0x00, 0, false, false, 4, 10, 5, "no rule: the row's times"},
    {0x01, 0, false, false, 4, 20, 10, "slowed: doubled"},
    {0x02, 0, false, false, 4, 5, 2, "sped: halved toward zero"},
    {0x03, 0, false, false, 4, 10, 5, "slowed and sped: doubled then halved"},
    {0x00, 30, false, false, 4, 7, 3, "slapped: three quarters toward zero"},
    {0x00, 0, true, false, 4, 8, 4, "the owner's obey: a quarter less"},
    {0x00, 30, true, false, 4, 7, 3, "slapped under obey: only the slap"},
    {0x02, 30, true, false, 4, 5, 2, "sped, slapped, under obey: only the halving"},
    {0x03, 30, true, false, 4, 10, 5, "slowed and sped: slap and obey are not applied"},
    {0x01, 30, false, false, 4, 15, 7, "slowed and slapped: doubled then three quarters"},
    {0x00, 0, false, true, 4, 5, 2, "under direct control: the possessed pair"},
    {0x01, 0, false, true, 4, 10, 4, "possessed and slowed"},
    {0x02, 0, false, false, 34, 4, 1, "sped: an action time of 1 halves to 0 and is kept at 1"},
    {0x02, 0, false, true, 34, 2, 1, "possessed and sped: both clamp up to 1"},
};

TEST_F(InstanceLevelOne, TimingFollowsEachSpeedRule) {
    // The animation shown plays once over the instance's time, by its real frame count.
    const frame_table::Installed frames;
    ASSERT_TRUE(frames.taken);
    for (const SpeedCase& c : kSpeedCases) {
        CreatureControl* k = control();
        creature_clear_instance(worker_);
        k->spell_flags = c.spell_flags;
        k->slap_turns = c.slap_turns;
        game.dungeons[0].obey_start_turn = c.obey ? 900 : 0;
        if (c.controlled) {
            worker_->in_use_flags |= TF_CONTROLLED;
        } else {
            worker_->in_use_flags &= static_cast<u8>(~TF_CONTROLLED);
        }
        instance_set_on_creature(worker_, c.instance, nullptr);
        EXPECT_EQ(v(k->instance_id), c.instance) << c.words;
        EXPECT_EQ(v(k->instance_end_turn), c.time) << c.words;
        EXPECT_EQ(v(k->instance_action_turn), c.action_time) << c.words;
        const u16 graphic = get_creature_anim_sprite(worker_, creature_instances[c.instance].animation_slot);
        ASSERT_GT(graphic_frame_count(graphic), 0) << c.words;
        EXPECT_EQ(v(k->instance_anim_speed), graphic_frame_count(graphic) * 256 / c.time) << c.words;
        // The instance runs exactly its time, turn by turn, and records the turn it ended.
        u32 action_seen_at = 0;
        u32 ended_after = 0;
        for (u32 n = 1; n <= 64 && !ended_after; ++n) {
            turn();
            if (k->instance_id == 0) {
                ended_after = n;
            } else if (k->instance_turn == k->instance_action_turn) {
                action_seen_at = n;
            }
        }
        EXPECT_EQ(ended_after, c.time) << c.words;
        if (c.action_time < c.time) {
            EXPECT_EQ(action_seen_at, c.action_time) << c.words;
        }
        EXPECT_EQ(v(k->instance_last_used[c.instance]), v(game.GameTurn)) << c.words;
    }
    EXPECT_EQ(report_error_count(), 0u) << report_error_last();
}

// ---- Readiness, holding, replacing ------------------------------------------------------

TEST_F(InstanceLevelOne, ReadyOnlyAfterTheResetTimeOfItsControl) {
    CreatureControl* k = control();
    // Reset 16 turns, 8 under direct control.
    instance_set_on_creature(worker_, CrInst_FIRE_MISSILE, nullptr);
    ASSERT_EQ(turns_to_end(64), 10u);
    const u32 ended = game.GameTurn;
    EXPECT_EQ(v(k->instance_last_used[CrInst_FIRE_MISSILE]), ended);
    struct {
        u32 after;
        bool controlled;
        int ready;
    } cases[] = {{0, false, 0}, {15, false, 0}, {16, false, 1}, {7, true, 0}, {8, true, 1}, {200, false, 1}};
    for (const auto& c : cases) {
        game.GameTurn = ended + c.after;
        if (c.controlled) {
            worker_->in_use_flags |= TF_CONTROLLED;
        } else {
            worker_->in_use_flags &= static_cast<u8>(~TF_CONTROLLED);
        }
        EXPECT_EQ(creature_instance_is_ready(worker_, CrInst_FIRE_MISSILE), c.ready)
            << c.after << " turns after its end, controlled " << c.controlled;
    }
    // Another instance never used is ready.
    EXPECT_EQ(creature_instance_is_ready(worker_, CrInst_CAST_SPELL_1), 1);
}

TEST_F(InstanceLevelOne, ARepeatableInstanceHoldsOnItsLastTurnWhileRestarted) {
    CreatureControl* k = control();
    // cast_spell_17: 10 turns, repeatable.
    instance_set_on_creature(worker_, CrInst_CAST_SPELL_17, nullptr);
    for (int n = 0; n < 9; ++n) turn();
    ASSERT_EQ(v(k->instance_turn), 9);
    for (int n = 0; n < 25; ++n) {
        instance_set_on_creature(worker_, CrInst_CAST_SPELL_17, nullptr); // held every turn
        EXPECT_EQ(v(k->instance_repeat), 1);
        turn();
        EXPECT_EQ(v(k->instance_id), CrInst_CAST_SPELL_17) << "held turn " << n;
        EXPECT_EQ(v(k->instance_turn), 9) << "held turn " << n;
        EXPECT_EQ(v(k->instance_repeat), 0);
    }
    EXPECT_EQ(v(k->instance_last_used[CrInst_CAST_SPELL_17]), 0u);
    // No re-start: it ends on the next turn and records its use.
    turn();
    EXPECT_EQ(v(k->instance_id), 0);
    EXPECT_EQ(v(k->instance_last_used[CrInst_CAST_SPELL_17]), v(game.GameTurn));

    // A repeat asked of an instance that is not repeatable starts it afresh.
    instance_set_on_creature(worker_, CrInst_FIRE_MISSILE, nullptr);
    turn();
    turn();
    instance_set_on_creature(worker_, CrInst_FIRE_MISSILE, nullptr);
    EXPECT_EQ(v(k->instance_turn), 0);
    EXPECT_EQ(v(k->instance_repeat), 0);
}

TEST_F(InstanceLevelOne, AReplacedOrClearedInstanceLeavesNoRecordOfUse) {
    CreatureControl* k = control();
    instance_set_on_creature(worker_, CrInst_FIRE_MISSILE, nullptr);
    turn();
    turn();
    // Another number replaces it at once.
    MapPosition at{static_cast<u16>(41 * 256 + 128), static_cast<u16>(17 * 256 + 10), 0};
    instance_set_on_creature(worker_, CrInst_CAST_SPELL_1, worker_, &at);
    EXPECT_EQ(v(k->instance_id), CrInst_CAST_SPELL_1);
    EXPECT_EQ(v(k->instance_turn), 0);
    EXPECT_EQ(v(k->instance_target), v(worker_->index));
    EXPECT_EQ(v(k->instance_target_x), 41);
    EXPECT_EQ(v(k->instance_target_y), 17);
    EXPECT_EQ(v(k->instance_last_used[CrInst_FIRE_MISSILE]), 0u);
    EXPECT_EQ(creature_instance_is_ready(worker_, CrInst_FIRE_MISSILE), 1);
    // Visibility of an attack: raised to at least the row's value, never lowered.
    k->attack_visibility = 0;
    instance_set_on_creature(worker_, CrInst_FIRE_MISSILE, nullptr);
    EXPECT_EQ(v(k->attack_visibility), 1);
    k->attack_visibility = 40;
    instance_set_on_creature(worker_, CrInst_MELEE_STRIKE_A, nullptr);
    EXPECT_EQ(v(k->attack_visibility), 40);
    // Cut short: nothing recorded either, and no target position without one.
    EXPECT_EQ(v(k->instance_target_x), 0);
    creature_clear_instance(worker_);
    EXPECT_EQ(v(k->instance_id), 0);
    EXPECT_EQ(v(k->instance_turn), 0);
    turn();
    EXPECT_EQ(v(k->instance_last_used[CrInst_MELEE_STRIKE_A]), 0u);
    // Instance 0 does nothing.
    instance_set_on_creature(worker_, CrInst_NONE, nullptr);
    EXPECT_EQ(v(k->instance_id), 0);
}

// ---- Routines on the map ---------------------------------------------------------------------

TEST_F(InstanceLevelOne, DamagingAWallTakesTwoHealthABlowAndTheLastMakesItEarth) {
    // A wall of the level, or an earth slab when it has none, that player 0 does not own.
    s32 sx = -1, sy = -1;
    for (int pass = 0; pass < 2 && sx < 0; ++pass)
        for (s32 y = 1; y < MAP_SLABS - 1 && sx < 0; ++y)
            for (s32 x = 1; x < MAP_SLABS - 1 && sx < 0; ++x) {
                const SlabMapEntry* e = slab_map_entry(x, y);
                const bool wall = e->kind >= SlK_WALL_ODD && e->kind <= SlK_WALL_TORCH_PIECE;
                if ((pass == 0 ? wall : e->kind == SlK_EARTH) && (e->owner & 7) != 0) {
                    sx = x;
                    sy = y;
                }
            }
    ASSERT_GE(sx, 0);
    SlabMapEntry* slab = slab_map_entry(sx, sy);
    const u8 kind = slab->kind;
    struct {
        u8 health_before;
        bool last;
        u8 health_after;
        const char* words;
    } cases[] = {
        {100, false, 98, "a blow takes two health"},
        {3, false, 1, "three health leave one"},
        {2, true, 0, "the last blow makes the slab earth of the creature's owner"},
    };
    CreatureControl* k = control();
    k->wall_target = static_cast<u16>((3 * sx + 1) | (3 * sy + 1) << 8);
    for (const auto& c : cases) {
        slab->health = c.health_before;
        instance_set_on_creature(worker_, CrInst_DAMAGE_WALL, nullptr);
        // The blow lands on the action turn, and only then.
        for (u16 n = 1; n < k->instance_action_turn; ++n) turn();
        EXPECT_EQ(v(slab->health), c.health_before) << c.words;
        turn();
        if (c.last) {
            EXPECT_EQ(v(slab->kind), SlK_EARTH) << c.words;
            EXPECT_EQ(v(slab->owner) & 7, v(worker_->owner)) << c.words;
        } else {
            EXPECT_EQ(v(slab->kind), kind) << c.words;
            EXPECT_EQ(v(slab->health), c.health_after) << c.words;
        }
        ASSERT_NE(turns_to_end(16), 0u) << c.words;
        if (!c.last) {
            EXPECT_EQ(v(slab->health), c.health_after) << c.words << ", after the instance";
        }
    }
}

// ---- The rows from the data tables file ----------------------------------------------------

TEST_F(InstanceLevelOne, TheDataFileSetsTheTimesWithinTheirBounds) {
    // Row 4 as the built-in file gives it, then a row that refuses every start and times
    // beyond what a 16-bit turn counter holds.
    EXPECT_EQ(creature_instances[4].time, 10);
    EXPECT_EQ(creature_instances[4].possessed_reset_time, 8);
    const std::string text =
        "INSTANCE\t4\t-7\t5\t16\t5\t2\t8\t1\nINSTANCE\t33\t100000\t70000\t-9\t4\t2\t1\t99999\n";
    ASSERT_EQ(data_tables_parse(reinterpret_cast<const u8*>(text.data()), static_cast<u32>(text.size())), 1);
    EXPECT_EQ(creature_instances[4].time, -1);
    EXPECT_EQ(creature_instances[33].time, 32767);
    EXPECT_EQ(creature_instances[33].action_time, 32767);
    EXPECT_EQ(creature_instances[33].reset_time, -1);
    EXPECT_EQ(creature_instances[33].visibility_turns, 32767);

    CreatureControl* k = control();
    report_error_reset();
    instance_set_on_creature(worker_, CrInst_FIRE_MISSILE, nullptr);
    EXPECT_EQ(v(k->instance_id), 0);
    EXPECT_EQ(report_error_count(), 1u);
    EXPECT_NE(std::string(report_error_last()).find("Negative instance"), std::string::npos);
    instance_set_on_creature(worker_, CrInst_TUNNEL, nullptr);
    EXPECT_EQ(v(k->instance_end_turn), 32767);
    // The rows keep their routines whatever the file says.
    EXPECT_NE(creature_instances[CrInst_FIRE_MISSILE].routine, nullptr);
}

// ---- Player instances ---------------------------------------------------------------------

TEST_F(InstanceLevelOne, PlayerInstancesRunTheirTurnsAndOnlyForcedOnesReplaceUninterruptibleOnes) {
    Player* player = player_get(0);
    struct {
        u8 instance;
        u32 turns; // turns until it ends
        u8 next;   // the instance its end starts (the slap its return, the heart's fall its orbit)
    } cases[] = {{PlInst_HAND_GRAB, 3, 0},
                 {PlInst_HAND_SLAP, 4, PlInst_HAND_SLAP_RETURN},
                 {PlInst_POSSESS_CREATURE, 12, PlInst_SETTLE_INTO_CREATURE},
                 {PlInst_QUERY_CREATURE, 1, 0},
                 {PlInst_LEAVE_QUERY, 1, 0},
                 {PlInst_SPIRIT_RISE_FROM_HEART, 16, PlInst_ORBIT_HEART}};
    for (const auto& c : cases) {
        set_player_instance(player, 0, 1);
        player->instance_target = worker_->index;
        player->instance_target_turn = worker_->creation_turn;
        set_player_instance(player, c.instance, 0);
        ASSERT_EQ(v(player->player_instance_id), c.instance);
        u32 n = 0;
        while (player->player_instance_id == c.instance && n < 100) {
            process_player_instance(player);
            ++n;
        }
        EXPECT_EQ(n, c.turns) << "player instance " << int(c.instance);
        EXPECT_EQ(v(player->player_instance_id), c.next) << "player instance " << int(c.instance);
    }
    set_player_instance(player, 0, 1);
    player->controlled_thing = 0;
    // The query made the worker the player's creature for information; leaving it let go.
    EXPECT_EQ(v(player->work_state), 1);
    EXPECT_EQ(v(player->controlled_thing), 0);

    // An uninterruptible instance holds against another unless forced.
    set_player_instance(player, PlInst_HAND_GRAB, 0);
    set_player_instance(player, PlInst_HAND_SLAP, 0);
    EXPECT_EQ(v(player->player_instance_id), PlInst_HAND_GRAB);
    set_player_instance(player, PlInst_HAND_SLAP, 1);
    EXPECT_EQ(v(player->player_instance_id), PlInst_HAND_SLAP);
    // An interruptible one gives way.
    set_player_instance(player, PlInst_HAND_SLAP_RETURN, 0);
    EXPECT_EQ(v(player->player_instance_id), PlInst_HAND_SLAP_RETURN);
    EXPECT_EQ(v(player->player_instance_turns_left), 5);
}

TEST_F(InstanceLevelOne, ZoomToPositionGlidesInEightStepsOfAtLeast256) {
    Player* player = player_get(0);
    Camera* camera = player_current_camera(player);
    ASSERT_NE(camera, nullptr);
    struct {
        u16 from_x, from_y, to_x, to_y;
        u32 turns;
        const char* words;
    } cases[] = {
        {1000, 9000, 1000 + 8 * 300, 9000 - 100, 8, "300 a turn on x; y nearer than 256 jumps at once"},
        {20000, 20000, 4000, 20000, 8, "-2000 a turn"},
        {5000, 5000, 5000 + 1000, 5000, 4, "a short glide takes steps of 256 and jumps the rest"},
        {7000, 7000, 7000, 7000, 1, "already there: ends on the first turn"},
    };
    for (const auto& c : cases) {
        set_player_instance(player, 0, 1);
        camera->position.x = c.from_x;
        camera->position.y = c.from_y;
        player->zoom_target_x = c.to_x;
        player->zoom_target_y = c.to_y;
        player->controlled_thing = worker_->index;
        set_player_instance(player, PlInst_ZOOM_TO_POSITION, 0);
        EXPECT_EQ(v(player->controlled_thing), 0) << c.words;
        EXPECT_EQ(v(player->player_flags) & 0x90, 0x90) << c.words;
        u32 n = 0;
        s32 last_x = camera->position.x;
        while (player->player_instance_id != 0 && n < 100) {
            process_player_instance(player);
            ++n;
            const s32 moved = std::abs(s32(camera->position.x) - last_x);
            if (camera->position.x != c.to_x) {
                EXPECT_GE(moved, 256) << c.words << ", turn " << n;
            }
            last_x = camera->position.x;
        }
        EXPECT_EQ(n, c.turns) << c.words;
        EXPECT_EQ(v(camera->position.x), c.to_x) << c.words;
        EXPECT_EQ(v(camera->position.y), c.to_y) << c.words;
        EXPECT_EQ(v(player->player_flags) & 0x90, 0) << c.words;
    }
    // Cancelled by force: no end routine, so the view flags stay as they were.
    camera->position.x = 100;
    player->zoom_target_x = 30000;
    set_player_instance(player, PlInst_ZOOM_TO_POSITION, 0);
    process_player_instance(player);
    set_player_instance(player, 0, 1);
    EXPECT_EQ(v(player->player_instance_id), 0);
    EXPECT_EQ(v(player->player_flags) & 0x90, 0x90);
}

// ---- Swipe graphics ---------------------------------------------------------------------------

TEST_F(InstanceLevelOne, SwipeGraphicsMissingFromTheTreeAreReported) {
    // This tree holds no swipe sheets: the load is refused, reported and leaves none.
    report_error_reset();
    EXPECT_EQ(swipe_graphics_load(worker_), 0);
    EXPECT_EQ(swipe_graphics_set(), 0);
    EXPECT_NE(std::string(report_error_last()).find("Unable to load swipe graphics"), std::string::npos);
    swipe_graphics_free();
    EXPECT_EQ(swipe_graphics_set(), 0);
}

} // namespace
