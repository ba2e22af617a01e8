// The player instances on the built-in level 1, run turn by turn as the turn update runs
// them: what the hand's grab, drop and slap, the possession's zoom in and out, and the
// heart's fall do to the record at their start, on each turn and at their end; the
// instances of no duration; and a target that is no longer the thing aimed at.
#include <gtest/gtest.h>

#include <cstdlib>

#include "game/core/create.h"
#include "game/core/player.h"
#include "game/core/structs.h"
#include "game/core/tools.h"
#include "game/creatures/creature.h"
#include "game/creatures/hand.h"
#include "game/creatures/instance.h"
#include "game/fabric/object.h"
#include "tests/game/core/level_start.h"
#include "tests/packed_value.h"

namespace {

constexpr s32 kPlayerInstWizard = 1;

class PlayerInstanceLevelOne : public level_start::LevelOneTest {
  protected:
    PlayerInstanceLevelOne() : LevelOneTest("player-instances") {}
    void SetUp() override {
        LevelOneTest::SetUp();
        if (HasFatalFailure()) return;
        player_ = player_get(0);
        ASSERT_NE(v(game.dungeons[0].heart_thing), 0);
        heart_ = thing_get(game.dungeons[0].heart_thing);
        camera_ = player_current_camera(player_);
        ASSERT_NE(camera_, nullptr);
        game.GameTurn = 2000;
        heart_fall_display_flags = 0;
    }
    void TearDown() override {
        heart_fall_display_flags = 0;
        LevelOneTest::TearDown();
    }
    Thing* make(s32 owner = 0) {
        MapPosition at = heart_->position;
        at.x = static_cast<u16>(at.x + 768 * 2);
        Thing* creature = thing_new_creature(&at, kPlayerInstWizard, owner);
        EXPECT_NE(creature, nullptr);
        if (!creature) return thing_get(0);
        creature_set_level_full_health(creature, 3);
        initialise_creature_state(creature, CrSt_CHOOSING_ACTIVITY);
        return creature;
    }
    void aim_at(const Thing* thing) {
        player_->instance_target = thing->index;
        player_->instance_target_turn = thing->creation_turn;
    }
    // Starts the instance unforced and runs turns while it is the one running (at most
    // `limit`): the turns it ran.
    u32 run(u8 instance, u32 limit = 100) {
        set_player_instance(player_, instance, 0);
        u32 n = 0;
        while (player_->player_instance_id == instance && n < limit) {
            ++game.GameTurn;
            process_player_instance(player_);
            ++n;
        }
        return n;
    }

    Player* player_ = nullptr;
    Thing* heart_ = nullptr;
    Camera* camera_ = nullptr;
};

// ---- The hand -----------------------------------------------------------------------------

TEST_F(PlayerInstanceLevelOne, TheGrabTakesTheTargetIntoTheHandAtItsEnd) {
    Dungeon* dungeon = &game.dungeons[0];
    Thing* wizard = make();
    aim_at(wizard);
    // An empty hand keeps its values at the start; a creature moves them toward its kind's
    // (every kind is held at rest, 60 and 40, until the hand's graphics give each its own).
    dungeon->hand_graphic_value_1 = 7;
    dungeon->hand_graphic_value_2 = 9;
    set_player_instance(player_, PlInst_HAND_GRAB, 0);
    for (int turn = 1; turn <= 2; ++turn) {
        process_player_instance(player_);
        // Still on the ground while the hand closes.
        EXPECT_EQ(wizard->in_use_flags & TF_IN_HAND, 0) << "turn " << turn;
        EXPECT_EQ(v(dungeon->hand_graphic_value_1), 7 + (60 - 60) / 4 * turn) << "turn " << turn;
        EXPECT_EQ(v(dungeon->hand_graphic_value_2), 9 + (40 - 40) / 4 * turn) << "turn " << turn;
    }
    process_player_instance(player_);
    EXPECT_EQ(v(player_->player_instance_id), 0);
    EXPECT_EQ(v(wizard->active_state), CrSt_IN_HAND);
    EXPECT_NE(wizard->in_use_flags & TF_IN_HAND, 0);
    EXPECT_NE(wizard->draw_flags & 0x01, 0);
    EXPECT_EQ(v(dungeon->hand_count), 1);
    EXPECT_EQ(v(dungeon->hand_things[0]), v(wizard->index));
    EXPECT_EQ(v(player_->instance_target), 0);

    // A chicken of the player joins the hand in front of the wizard.
    MapPosition at = wizard->position;
    Thing* chicken = thing_new_object(&at, ObM_CHICKEN, 0, -1);
    ASSERT_NE(chicken, nullptr);
    aim_at(chicken);
    dungeon->hand_graphic_value_1 = 5;
    dungeon->hand_graphic_value_2 = 5;
    set_player_instance(player_, PlInst_HAND_GRAB, 0);
    // A hand already holding something starts from rest; an object keeps it there.
    EXPECT_EQ(v(dungeon->hand_graphic_value_1), 60);
    EXPECT_EQ(v(dungeon->hand_graphic_value_2), 40);
    process_player_instance(player_);
    EXPECT_EQ(v(dungeon->hand_graphic_value_1), 60);
    EXPECT_EQ(v(dungeon->hand_graphic_value_2), 40);
    process_player_instance(player_);
    process_player_instance(player_);
    EXPECT_EQ(v(player_->player_instance_id), 0);
    EXPECT_EQ(v(dungeon->hand_count), 2);
    EXPECT_EQ(v(dungeon->hand_things[0]), v(chicken->index));
    EXPECT_EQ(v(dungeon->hand_things[1]), v(wizard->index));
    EXPECT_NE(chicken->in_use_flags & TF_IN_HAND, 0);
}

TEST_F(PlayerInstanceLevelOne, AGrabEndingOnAFullHandOrAThingHeldMeanwhileTakesNothing) {
    Dungeon* dungeon = &game.dungeons[0];
    // The hand filled while it closed: the creature stays on the ground as it was.
    Thing* wizard = make();
    dungeon->hand_count = HAND_THINGS_MAX;
    aim_at(wizard);
    run(PlInst_HAND_GRAB);
    EXPECT_EQ(v(dungeon->hand_count), HAND_THINGS_MAX);
    EXPECT_EQ(wizard->in_use_flags & TF_IN_HAND, 0);
    EXPECT_EQ(v(wizard->active_state), CrSt_CHOOSING_ACTIVITY);
    EXPECT_EQ(v(player_->instance_target), 0);
    // The creature was taken into the hand another way while the grab ran: it is held once.
    dungeon->hand_count = 0;
    aim_at(wizard);
    set_player_instance(player_, PlInst_HAND_GRAB, 0);
    process_player_instance(player_);
    ASSERT_EQ(put_thing_into_hand(wizard, 0), 1);
    process_player_instance(player_);
    process_player_instance(player_);
    EXPECT_EQ(v(player_->player_instance_id), 0);
    EXPECT_EQ(v(dungeon->hand_count), 1);
}

TEST_F(PlayerInstanceLevelOne, LeavingNamesOnlyTheControlledCreature) {
    Thing* wizard = make();
    Thing* other = make();
    aim_at(wizard);
    run(PlInst_POSSESS_CREATURE);
    run(PlInst_SETTLE_INTO_CREATURE);
    ASSERT_EQ(v(wizard->active_state), CrSt_POSSESSED);
    // A leave naming another of the player's creatures is cancelled: the possession stands.
    aim_at(other);
    set_player_instance(player_, PlInst_LEAVE_POSSESSED_CREATURE, 0);
    EXPECT_EQ(v(player_->player_instance_id), 0);
    EXPECT_EQ(v(player_->controlled_thing), v(wizard->index));
    EXPECT_EQ(v(wizard->active_state), CrSt_POSSESSED);
    EXPECT_NE(wizard->in_use_flags & TF_CONTROLLED, 0);
    EXPECT_EQ(v(other->active_state), CrSt_CHOOSING_ACTIVITY);
}

TEST_F(PlayerInstanceLevelOne, AnInvalidTargetIsClearedAndNothingIsTaken) {
    Dungeon* dungeon = &game.dungeons[0];
    Thing* wizard = make();
    struct {
        const char* words;
        u8 instance;
        u32 target_turn_offset; // added to the creation turn stored with the target
        bool deleted;
    } cases[] = {
        {"grab: the number was reused", PlInst_HAND_GRAB, 1, false},
        {"slap: the number was reused", PlInst_HAND_SLAP, 7, false},
        {"grab: the thing is gone", PlInst_HAND_GRAB, 0, true},
    };
    for (const auto& c : cases) {
        Thing* target = c.deleted ? make() : wizard;
        player_->instance_target = target->index;
        player_->instance_target_turn = target->creation_turn + c.target_turn_offset;
        if (c.deleted) thing_delete(target, 0);
        run(c.instance);
        EXPECT_EQ(v(player_->instance_target), 0) << c.words;
        EXPECT_EQ(v(player_->player_instance_id), 0) << c.words;
        EXPECT_EQ(v(dungeon->hand_count), 0) << c.words;
        EXPECT_EQ(v(wizard->active_state), CrSt_CHOOSING_ACTIVITY) << c.words;
    }
    // A creature the slap may not touch (another player's) is a target of no effect too.
    Thing* enemy = make(1);
    aim_at(enemy);
    run(PlInst_HAND_SLAP);
    EXPECT_EQ(v(player_->player_instance_id), 0);
    EXPECT_EQ(v(player_->instance_target), 0);
    EXPECT_EQ(v(enemy->active_state), CrSt_CHOOSING_ACTIVITY);
}

TEST_F(PlayerInstanceLevelOne, TheDropBringsTheHandValuesBackInItsTurns) {
    Dungeon* dungeon = &game.dungeons[0];
    Thing* first = make();
    Thing* second = make();
    // The first held is a creature turned chicken: the hand holds it with 11 and 56.
    creature_control_get(first->control_number)->state_flags |= CSF_CHICKEN;
    hand_add_thing(second, 0);
    hand_add_thing(first, 0);
    set_player_instance(player_, PlInst_HAND_DROP, 0);
    EXPECT_EQ(v(dungeon->hand_graphic_value_1), 11);
    EXPECT_EQ(v(dungeon->hand_graphic_value_2), 56);
    EXPECT_EQ(v(player_->instance_target), v(first->index));
    EXPECT_EQ(v(player_->instance_target_turn), v(first->creation_turn));
    // (goal - value) / (turns left + 1) toward the idle 60 and 40: a third, a half; at the
    // end the hand shows what it still holds (this test drops nothing).
    const struct { s16 one, two; } expected[] = {{27, 51}, {43, 46}, {11, 56}};
    for (const auto& e : expected) {
        process_player_instance(player_);
        EXPECT_EQ(v(dungeon->hand_graphic_value_1), v(e.one));
        EXPECT_EQ(v(dungeon->hand_graphic_value_2), v(e.two));
    }
    EXPECT_EQ(v(player_->player_instance_id), 0);
    EXPECT_EQ(v(player_->instance_target), 0);
}

TEST_F(PlayerInstanceLevelOne, TheSlapLandsAtItsEndAndTheHandReturns) {
    Thing* wizard = make();
    CreatureControl* k = creature_control_get(wizard->control_number);
    aim_at(wizard);
    set_player_instance(player_, PlInst_HAND_SLAP, 0);
    for (int turn = 1; turn <= 3; ++turn) {
        process_player_instance(player_);
        EXPECT_EQ(v(wizard->active_state), CrSt_CHOOSING_ACTIVITY) << "turn " << turn;
    }
    process_player_instance(player_);
    EXPECT_EQ(v(wizard->active_state), CrSt_SLAPPED);
    EXPECT_EQ(v(k->slap_pause), 18);
    EXPECT_EQ(v(k->slap_turns), v(game.slap_duration));
    // Pushed along the camera's yaw (64 map units, taken into its velocity on its move).
    const s32 yaw = camera_->yaw;
    EXPECT_EQ(s32(wizard->pending_velocity.x), angle_sine(static_cast<u32>(yaw)) * 64 / 65536);
    EXPECT_EQ(s32(wizard->pending_velocity.y), -angle_cosine(static_cast<u32>(yaw)) * 64 / 65536);
    EXPECT_NE(wizard->motion_flags & TMF_BASE_VELOCITY_PENDING, 0);
    EXPECT_EQ(v(player_->player_instance_id), PlInst_HAND_SLAP_RETURN);
    EXPECT_EQ(run(PlInst_HAND_SLAP_RETURN), 5u);
    EXPECT_EQ(v(player_->player_instance_id), 0);
    // The slap is interruptible: a new one replaces it at once.
    aim_at(wizard);
    set_player_instance(player_, PlInst_HAND_SLAP, 0);
    set_player_instance(player_, PlInst_HAND_GRAB, 0);
    EXPECT_EQ(v(player_->player_instance_id), PlInst_HAND_GRAB);
}

// ---- Possession ----------------------------------------------------------------------------

TEST_F(PlayerInstanceLevelOne, PossessingZoomsOntoTheCreatureTakesItAndSettles) {
    Thing* wizard = make();
    CreatureControl* k = creature_control_get(wizard->control_number);
    // The first of its kind's learned instances that it has becomes its fire button's.
    const u8* learned = game.creature_stats[kPlayerInstWizard].learned_instance;
    int chosen = -1;
    for (int i = 9; i >= 0; --i)
        if (learned[i] != 0) chosen = i;
    ASSERT_GE(chosen, 0) << "the data tables give the wizard no learned instance";
    k->instances_available[learned[chosen]] = 1;
    camera_->zoom = 8000;
    aim_at(wizard);
    set_player_instance(player_, PlInst_POSSESS_CREATURE, 0);
    EXPECT_EQ(v(player_->player_flags) & 0x90, 0x90);
    EXPECT_EQ(v(player_->saved_zoom), 8000);
    s32 last_zoom = camera_->zoom;
    for (int turn = 1; turn < 12; ++turn) {
        const s32 dx = std::abs(s32(camera_->position.x) - s32(wizard->position.x));
        process_player_instance(player_);
        const s32 now_dx = std::abs(s32(camera_->position.x) - s32(wizard->position.x));
        EXPECT_LE(now_dx, dx) << "turn " << turn;
        EXPECT_LE(dx - now_dx, 128) << "turn " << turn;
        EXPECT_GE(v(camera_->zoom), last_zoom) << "turn " << turn;
        EXPECT_LE(v(camera_->zoom), 30000) << "turn " << turn;
        last_zoom = camera_->zoom;
        EXPECT_EQ(v(player_->controlled_thing), 0) << "turn " << turn;
    }
    process_player_instance(player_);
    EXPECT_EQ(v(player_->controlled_thing), v(wizard->index));
    EXPECT_EQ(v(player_->view_mode), 2);
    EXPECT_EQ(v(wizard->active_state), CrSt_POSSESSED);
    EXPECT_EQ(v(k->possessed_instance), learned[chosen]);
    EXPECT_EQ(v(player_->player_instance_id), PlInst_SETTLE_INTO_CREATURE);
    EXPECT_EQ(run(PlInst_SETTLE_INTO_CREATURE), 12u);
    EXPECT_EQ(v(player_->player_flags) & 0x90, 0);
    EXPECT_EQ(v(player_->controlled_thing), v(wizard->index));
}

TEST_F(PlayerInstanceLevelOne, ATargetGoneDuringTheZoomCancelsIt) {
    Thing* wizard = make();
    camera_->zoom = 7000;
    aim_at(wizard);
    set_player_instance(player_, PlInst_POSSESS_CREATURE, 0);
    process_player_instance(player_);
    process_player_instance(player_);
    EXPECT_GT(v(camera_->zoom), 7000);
    thing_delete(wizard, 0);
    process_player_instance(player_);
    EXPECT_EQ(v(player_->player_instance_id), 0);
    EXPECT_EQ(v(camera_->zoom), 7000);
    EXPECT_EQ(v(player_->player_flags) & 0x90, 0);
    EXPECT_EQ(v(player_->controlled_thing), 0);
    EXPECT_EQ(v(player_->view_mode), 1);
}

TEST_F(PlayerInstanceLevelOne, RidingKeepsTheCreaturesStateAndLeavingGivesTheViewBack) {
    Thing* wizard = make();
    aim_at(wizard);
    EXPECT_EQ(run(PlInst_RIDE_CREATURE), 12u);
    EXPECT_EQ(v(player_->view_mode), 3);
    EXPECT_EQ(v(player_->controlled_thing), v(wizard->index));
    EXPECT_EQ(v(wizard->active_state), CrSt_CHOOSING_ACTIVITY);
    run(PlInst_SETTLE_INTO_CREATURE);

    // Leaving: given up at the start, then the zoom out, never below the saved zoom.
    player_->saved_zoom = 9000;
    camera_->zoom = 12000;
    aim_at(wizard);
    set_player_instance(player_, PlInst_LEAVE_RIDDEN_CREATURE, 0);
    EXPECT_EQ(v(player_->controlled_thing), 0);
    EXPECT_EQ(v(player_->view_mode), 1);
    EXPECT_EQ(v(player_->instance_target), 0);
    EXPECT_EQ(v(player_->player_flags) & 0x90, 0x90);
    EXPECT_EQ(wizard->in_use_flags & TF_CONTROLLED, 0);
    camera_ = player_current_camera(player_);
    camera_->zoom = 12000;
    for (int turn = 1; turn < 12; ++turn) {
        process_player_instance(player_);
        EXPECT_GE(v(camera_->zoom), 9000) << "turn " << turn;
    }
    EXPECT_EQ(v(camera_->zoom), 9000);
    process_player_instance(player_);
    EXPECT_EQ(v(player_->player_instance_id), 0);
    EXPECT_EQ(v(camera_->zoom), 9000);
    EXPECT_EQ(v(player_->player_flags) & 0x90, 0);

    // Leaving without a target is cancelled at once.
    player_->instance_target = 0;
    set_player_instance(player_, PlInst_LEAVE_POSSESSED_CREATURE, 0);
    EXPECT_EQ(v(player_->player_instance_id), 0);
}

TEST_F(PlayerInstanceLevelOne, LeavingAPossessedCreatureGivesItItsStartState) {
    Thing* wizard = make();
    aim_at(wizard);
    run(PlInst_POSSESS_CREATURE);
    run(PlInst_SETTLE_INTO_CREATURE);
    ASSERT_EQ(v(wizard->active_state), CrSt_POSSESSED);
    aim_at(wizard);
    EXPECT_EQ(run(PlInst_LEAVE_POSSESSED_CREATURE), 12u);
    EXPECT_NE(v(wizard->active_state), CrSt_POSSESSED);
    EXPECT_EQ(wizard->in_use_flags & TF_CONTROLLED, 0);
    EXPECT_EQ(v(player_->view_mode), 1);
    EXPECT_EQ(v(wizard->light_number), 0);
}

// ---- The heart's fall ------------------------------------------------------------------------

TEST_F(PlayerInstanceLevelOne, TheSpiritRisesToTheHeartAndTheCameraCirclesIt) {
    Dungeon* dungeon = &game.dungeons[0];
    const u8 count = dungeon->creature_count;
    set_player_instance(player_, PlInst_SPIRIT_RISE_FROM_HEART, 0);
    ASSERT_NE(v(player_->controlled_thing), 0);
    Thing* spirit = thing_get(player_->controlled_thing);
    const u16 spirit_number = spirit->index;
    EXPECT_EQ(v(spirit->model), CREATURE_MODEL_FLOATING_SPIRIT);
    EXPECT_EQ(s32(spirit->position.y), s32(heart_->position.y) + 1792);
    EXPECT_NE(creature_control_get(spirit->control_number)->control_flags & 0x02, 0);
    EXPECT_EQ(v(player_->player_flags) & 0x90, 0x90);
    EXPECT_NE(heart_fall_display_flags & HEART_FALL_FIXED_POINTER, 0);
    EXPECT_EQ(v(dungeon->creature_count), count);
    for (int turn = 1; turn < 16; ++turn) {
        process_player_instance(player_);
        EXPECT_EQ(s32(spirit->position.y), s32(heart_->position.y) + 1792 - 112 * turn) << "turn " << turn;
    }
    process_player_instance(player_);
    // The orbit began: the spirit is left (and gone, never counted), the camera on the heart.
    EXPECT_EQ(v(player_->player_instance_id), PlInst_ORBIT_HEART);
    EXPECT_EQ(thing_get(spirit_number)->in_use_flags & TF_IN_USE, 0);
    EXPECT_EQ(v(player_->controlled_thing), 0);
    EXPECT_EQ(v(player_->view_mode), 1);
    EXPECT_EQ(v(dungeon->creature_count), count);
    camera_ = player_current_camera(player_);
    ASSERT_NE(camera_, nullptr);
    const bool quarter_turn = player_->view_kind == 5;
    EXPECT_EQ(v(camera_->zoom), quarter_turn ? 65536 : 24000);
    EXPECT_EQ(v(camera_->yaw), 0);
    for (int turn = 1; turn < 16; ++turn) {
        process_player_instance(player_);
        if (!quarter_turn) {
            EXPECT_EQ(v(camera_->zoom), 24000 - 988 * turn) << "turn " << turn;
            EXPECT_EQ(v(camera_->yaw), 16 * turn) << "turn " << turn;
        }
    }
    process_player_instance(player_);
    EXPECT_EQ(v(player_->player_instance_id), 0);
    if (!quarter_turn) {
        EXPECT_EQ(v(camera_->zoom), 8192);
        EXPECT_EQ(v(camera_->yaw), 256);
    }
    EXPECT_EQ(v(player_->player_flags) & 0x90, 0);
    EXPECT_EQ(heart_fall_display_flags & HEART_FALL_FIXED_POINTER, 0);
    EXPECT_EQ(creature_lists_check(), nullptr);
}

TEST_F(PlayerInstanceLevelOne, WithoutAHeartTheFallStillGivesTheLightAndTheViewBack) {
    game.dungeons[0].heart_thing = 0;
    player_->player_flags = static_cast<u8>(player_->player_flags & ~0x90);
    EXPECT_EQ(run(PlInst_SPIRIT_RISE_FROM_HEART), 16u);
    EXPECT_EQ(v(player_->controlled_thing), 0);
    EXPECT_EQ(v(player_->player_instance_id), PlInst_ORBIT_HEART);
    EXPECT_EQ(run(PlInst_ORBIT_HEART), 16u);
    EXPECT_EQ(v(player_->player_instance_id), 0);
    EXPECT_EQ(v(player_->player_flags) & 0x90, 0);
    EXPECT_EQ(heart_fall_display_flags & HEART_FALL_FIXED_POINTER, 0);
}

// ---- Instances of no duration ------------------------------------------------------------------

TEST_F(PlayerInstanceLevelOne, TheQueryRunsItsStartAtOnceAndEndsOnTheNextTurn) {
    Thing* wizard = make();
    camera_->zoom = 10000;
    aim_at(wizard);
    set_player_instance(player_, PlInst_QUERY_CREATURE, 0);
    EXPECT_EQ(v(player_->controlled_thing), v(wizard->index));
    EXPECT_EQ(v(player_->work_state), 15);
    EXPECT_EQ(v(player_->saved_zoom), 10000);
    EXPECT_EQ(v(player_->player_instance_id), PlInst_QUERY_CREATURE);
    process_player_instance(player_);
    EXPECT_EQ(v(player_->player_instance_id), 0);
    EXPECT_EQ(v(player_->controlled_thing), v(wizard->index));
    set_player_instance(player_, PlInst_LEAVE_QUERY, 0);
    EXPECT_EQ(v(player_->work_state), 1);
    EXPECT_EQ(v(player_->controlled_thing), 0);
    process_player_instance(player_);
    EXPECT_EQ(v(player_->player_instance_id), 0);
    // A query of a thing that is no longer the one aimed at selects nothing.
    player_->instance_target = wizard->index;
    player_->instance_target_turn = wizard->creation_turn + 1;
    set_player_instance(player_, PlInst_QUERY_CREATURE, 0);
    EXPECT_EQ(v(player_->controlled_thing), 0);
}

} // namespace
