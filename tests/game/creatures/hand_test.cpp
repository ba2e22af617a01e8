// The hand and possession on the built-in level 1: the four pick-up tests over the cases
// that tell them apart (held, off the map, unconscious, dying, carrying, the altar states,
// prisoners in one's own and another's prison, the armageddon, chickens), the slap test,
// the eight things of the hand, taking into the hand, the slap, and the begin and end of
// possession and of the passenger view.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "game/core/create.h"
#include "game/core/mapwho.h"
#include "game/core/player.h"
#include "game/core/structs.h"
#include "game/core/tools.h"
#include "game/creatures/creature.h"
#include "game/creatures/hand.h"
#include "game/fabric/light.h"
#include "game/fabric/object.h"
#include "game/fabric/room.h"
#include "tests/game/core/level_start.h"
#include "tests/packed_value.h"

namespace {

constexpr s32 kHandWizard = 1;

class HandLevelOne : public level_start::LevelOneTest {
  protected:
    HandLevelOne() : LevelOneTest("hand") {}
    void SetUp() override {
        LevelOneTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_NE(v(game.dungeons[0].heart_thing), 0);
        heart_ = thing_get(game.dungeons[0].heart_thing)->position;
        game.GameTurn = 1000;
    }
    // A creature near the heart, on the slab `slabs` slabs east of the heart's.
    Thing* make(s32 owner, u8 state = CrSt_CHOOSING_ACTIVITY, s32 slabs = 2) {
        MapPosition at = heart_;
        at.x = static_cast<u16>(at.x + 768 * slabs);
        Thing* creature = thing_new_creature(&at, kHandWizard, owner);
        EXPECT_NE(creature, nullptr);
        if (!creature) return thing_get(0);
        creature_set_level_full_health(creature, 2);
        initialise_creature_state(creature, state);
        return creature;
    }
    s32 heart_slab_x() const { return (heart_.x >> 8) / 3; }
    s32 heart_slab_y() const { return (heart_.y >> 8) / 3; }

    MapPosition heart_{};
};

// ---- Pick-up tests ----------------------------------------------------------------------

struct PickCase {
    const char* words;
    s32 owner; // of the creature
    u8 state, continue_state;
    u8 in_use_flags;  // added
    u8 motion_flags;  // added
    s16 health;       // 0: as made
    bool carries;     // carries another thing
    s32 prison_owner; // -1 none: the creature stands in a prison of that player
    s32 armageddon;   // 0 none, 1 struck, 2 counting down
    int pick, own, pickable, queryable;
};

TEST_F(HandLevelOne, ThePickUpTestsTellTheirCasesApart) {
    // Player 0's prison two slabs east of the heart, player 1's four slabs east.
    const u16 py = static_cast<u16>(3 * heart_slab_y() + 1);
    ASSERT_NE(room_place_slab(0, RoK_PRISON, static_cast<u16>(3 * (heart_slab_x() + 2) + 1), py), nullptr);
    ASSERT_NE(room_place_slab(1, RoK_PRISON, static_cast<u16>(3 * (heart_slab_x() + 4) + 1), py), nullptr);
    const PickCase cases[] = {
        {"an idle creature of the player", 0, CrSt_CHOOSING_ACTIVITY, 0, 0, 0, 0, false, -1, 0, 1, 1, 1, 1},
        {"held", 0, CrSt_CHOOSING_ACTIVITY, 0, TF_IN_HAND, 0, 0, false, -1, 0, 0, 0, 0, 0},
        {"kept off the map", 0, CrSt_CHOOSING_ACTIVITY, 0, 0, TMF_OFF_MAP, 0, false, -1, 0, 0, 0, 0, 0},
        {"unconscious", 0, CrSt_UNCONSCIOUS, 0, 0, 0, 0, false, -1, 0, 0, 0, 0, 0},
        {"no health left", 0, CrSt_CHOOSING_ACTIVITY, 0, 0, 0, -1, false, -1, 0, 0, 0, 1, 1},
        {"carrying a thing", 0, CrSt_CHOOSING_ACTIVITY, 0, 0, 0, 0, true, -1, 0, 0, 1, 1, 1},
        {"sinking into the altar", 0, CrSt_SINKING_INTO_ALTAR, 0, 0, 0, 0, false, -1, 0, 0, 0, 0, 0},
        {"walking to be sacrificed", 0, CrSt_WALKING_TO_POSITION, CrSt_BEING_SACRIFICED, 0, 0, 0, false, -1,
         0, 0, 0, 0, 1},
        {"after the armageddon struck", 0, CrSt_CHOOSING_ACTIVITY, 0, 0, 0, 0, false, -1, 1, 0, 0, 1, 1},
        {"while the armageddon counts down", 0, CrSt_CHOOSING_ACTIVITY, 0, 0, 0, 0, false, -1, 2, 1, 1, 1, 1},
        {"an enemy", 1, CrSt_CHOOSING_ACTIVITY, 0, 0, 0, 0, false, -1, 0, 0, 0, 0, 0},
        {"an enemy in the player's prison", 1, CrSt_IMPRISONED, 0, 0, 0, 0, false, 0, 0, 1, 0, 0, 0},
        {"an enemy tortured in the player's prison", 1, CrSt_BEING_TORTURED, 0, 0, 0, 0, false, 0, 0, 1, 0, 0,
         0},
        {"an enemy in another's prison", 1, CrSt_IMPRISONED, 0, 0, 0, 0, false, 1, 0, 0, 0, 0, 0},
        {"the player's own in another's prison", 0, CrSt_IMPRISONED, 0, 0, 0, 0, false, 1, 0, 0, 1, 0, 1},
        {"the player's own in its own prison", 0, CrSt_IMPRISONED, 0, 0, 0, 0, false, 0, 0, 1, 1, 1, 1},
    };
    Thing* other = make(0, CrSt_CHOOSING_ACTIVITY, 1);
    for (const PickCase& c : cases) {
        const s32 slabs = c.prison_owner == 0 ? 2 : c.prison_owner == 1 ? 4 : 6;
        Thing* t = make(c.owner, c.state, slabs);
        t->continue_state = c.continue_state;
        t->in_use_flags |= c.in_use_flags;
        t->motion_flags |= c.motion_flags;
        if (c.health != 0) t->health = c.health;
        if (c.carries) creature_control_get(t->control_number)->carried_thing = other->index;
        game.armageddon_start_turn = c.armageddon ? 900 : 0;
        game.armageddon_countdown = c.armageddon == 1 ? 50 : 500;
        EXPECT_EQ(can_pick_up_thing(0, t), v(c.pick)) << c.words;
        EXPECT_EQ(can_pick_up_own_creature(t, 0), v(c.own)) << c.words;
        EXPECT_EQ(thing_is_pickable_by_player(t, 0), v(c.pickable)) << c.words;
        EXPECT_EQ(creature_is_queryable_by_player(t, 0), v(c.queryable)) << c.words;
        // Leave nothing behind that the next case could meet.
        creature_control_get(t->control_number)->carried_thing = 0;
        t->in_use_flags &= static_cast<u8>(~TF_IN_HAND);
        t->motion_flags &= static_cast<u8>(~TMF_OFF_MAP);
    }
    game.armageddon_start_turn = 0;

    // A chicken: its owner's to take, never queried.
    MapPosition at = heart_;
    at.x = static_cast<u16>(at.x + 768 * 6);
    Thing* chicken = thing_new_object(&at, ObM_CHICKEN, 0, -1);
    ASSERT_NE(chicken, nullptr);
    EXPECT_EQ(can_pick_up_thing(0, chicken), 1);
    EXPECT_EQ(can_pick_up_thing(1, chicken), 0);
    EXPECT_EQ(thing_is_pickable_by_player(chicken, 0), 1);
    EXPECT_EQ(creature_is_queryable_by_player(chicken, 0), 0);
}

TEST_F(HandLevelOne, TheSlapTestTakesPrisonersByTheirWorkRoom) {
    const u16 py = static_cast<u16>(3 * heart_slab_y() + 1);
    Room* own = room_place_slab(0, RoK_PRISON, static_cast<u16>(3 * (heart_slab_x() + 2) + 1), py);
    Room* theirs = room_place_slab(1, RoK_PRISON, static_cast<u16>(3 * (heart_slab_x() + 4) + 1), py);
    ASSERT_NE(own, nullptr);
    ASSERT_NE(theirs, nullptr);
    struct {
        const char* words;
        s32 owner;
        u8 state;
        Room* work_room;
        int slappable;
    } cases[] = {
        {"the player's idle creature", 0, CrSt_CHOOSING_ACTIVITY, nullptr, 1},
        {"the player's creature at the altar", 0, CrSt_RISING_FROM_ALTAR, nullptr, 0},
        {"an enemy", 1, CrSt_CHOOSING_ACTIVITY, nullptr, 0},
        {"an enemy in the player's prison", 1, CrSt_IMPRISONED, own, 1},
        {"an enemy in another's prison", 1, CrSt_IMPRISONED, theirs, 0},
        {"the player's own in another's prison", 0, CrSt_IMPRISONED, theirs, 0},
    };
    for (const auto& c : cases) {
        Thing* t = make(c.owner, c.state);
        creature_control_get(t->control_number)->work_room = c.work_room ? c.work_room->index : 0;
        EXPECT_EQ(thing_can_be_slapped(t, 0), v(c.slappable)) << c.words;
    }
    MapPosition at = heart_;
    at.x = static_cast<u16>(at.x + 768 * 2);
    Thing* chicken = thing_new_object(&at, ObM_CHICKEN, 0, -1);
    ASSERT_NE(chicken, nullptr);
    EXPECT_EQ(thing_can_be_slapped(chicken, 0), 1);
    EXPECT_EQ(thing_can_be_slapped(chicken, 1), 0);
}

// ---- The things in the hand ----------------------------------------------------------

TEST_F(HandLevelOne, TheHandHoldsEightTheLastTakenFirst) {
    Dungeon* dungeon = &game.dungeons[0];
    Thing* made[9];
    for (int i = 0; i < 9; ++i) made[i] = make(0);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(hand_add_thing(made[i], 0), 1) << i;
    EXPECT_EQ(hand_add_thing(made[8], 0), 0);
    EXPECT_EQ(v(dungeon->hand_count), 8);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(v(dungeon->hand_things[i]), v(made[7 - i]->index)) << i;
}

TEST_F(HandLevelOne, TakingIntoTheHandChecksFirstAndAFullHandChangesNothing) {
    Dungeon* dungeon = &game.dungeons[0];
    Thing* wizard = make(0);
    const u16 under = mapwho_first_thing(wizard->position.x >> 8, wizard->position.y >> 8);
    EXPECT_EQ(under, v(wizard->index));
    EXPECT_EQ(put_thing_into_hand(wizard, 0), 1);
    EXPECT_EQ(v(wizard->active_state), CrSt_IN_HAND);
    EXPECT_NE(wizard->in_use_flags & TF_IN_HAND, 0);
    EXPECT_NE(wizard->draw_flags & 0x01, 0);
    EXPECT_NE(mapwho_first_thing(wizard->position.x >> 8, wizard->position.y >> 8), v(wizard->index));
    EXPECT_EQ(v(dungeon->hand_things[0]), v(wizard->index));

    // A held thing again, or another player's chicken: refused with the message.
    report_error_reset();
    EXPECT_EQ(put_thing_into_hand(wizard, 0), 0);
    EXPECT_NE(std::string(report_error_last()).find("INVALID THING FOR HAND"), std::string::npos);
    MapPosition at = wizard->position;
    Thing* chicken = thing_new_object(&at, ObM_CHICKEN, 1, -1);
    ASSERT_NE(chicken, nullptr);
    report_error_reset();
    EXPECT_EQ(put_thing_into_hand(chicken, 0), 0);
    EXPECT_EQ(report_error_count(), 1u);

    // A creature of another player, named by a packet, is refused as the hand would refuse it.
    Thing* enemy = make(1);
    report_error_reset();
    EXPECT_EQ(put_thing_into_hand(enemy, 0), 0);
    EXPECT_EQ(report_error_count(), 1u);
    EXPECT_EQ(v(enemy->active_state), CrSt_CHOOSING_ACTIVITY);
    EXPECT_EQ(v(dungeon->hand_count), 1);

    // With eight held, a ninth creature keeps its state and its place on the map.
    for (int i = 0; i < 7; ++i) hand_add_thing(make(0), 0);
    ASSERT_EQ(v(dungeon->hand_count), 8);
    Thing* ninth = make(0);
    EXPECT_EQ(put_thing_into_hand(ninth, 0), 0);
    EXPECT_EQ(v(ninth->active_state), CrSt_CHOOSING_ACTIVITY);
    EXPECT_EQ(ninth->in_use_flags & TF_IN_HAND, 0);

    // Back on the map: listed on its subtile again, shown, no longer held.
    thing_put_on_map(wizard);
    EXPECT_EQ(wizard->in_use_flags & TF_IN_HAND, 0);
    EXPECT_EQ(wizard->draw_flags & 0x01, 0);
    EXPECT_EQ(mapwho_first_thing(wizard->position.x >> 8, wizard->position.y >> 8), v(wizard->index));
}

// ---- The slap ----------------------------------------------------------------------------

TEST_F(HandLevelOne, TheSlapSavesTheStatesOnceAndRestartsThePause) {
    Player* player = player_get(0);
    Thing* wizard = make(0, CrSt_SLEEPING);
    CreatureControl* k = creature_control_get(wizard->control_number);
    const CreatureStats& stats = game.creature_stats[kHandWizard];
    const s16 health = wizard->health;
    slap_creature(player, wizard);
    EXPECT_EQ(v(wizard->active_state), CrSt_SLAPPED);
    EXPECT_EQ(v(k->saved_state), CrSt_SLEEPING);
    EXPECT_EQ(v(k->slap_turns), v(game.slap_duration));
    EXPECT_EQ(v(k->slap_pause), 18);
    EXPECT_EQ(v(k->hit_reaction_turns), 6);
    // The doubled speed of a slapped creature.
    EXPECT_EQ(v(k->move_speed), get_creature_speed(wizard));
    EXPECT_EQ(s32(k->move_speed), 2 * s32(stats.Speed));
    const s32 damage = stats.slap_damage_divisor ? s32(k->max_health) / stats.slap_damage_divisor : 0;
    // The slap's damage goes through the kind's armour (at least 1 is dealt).
    const s32 dealt = damage > 0 ? std::max((256 - std::min<s32>(stats.armour, 200)) * damage / 256, 1) : 0;
    EXPECT_EQ(s32(wizard->health), s32(health) - dealt);

    // A second slap during the pause restarts it and keeps the first saved states.
    k->slap_pause = 3;
    slap_creature(player, wizard);
    EXPECT_EQ(v(k->slap_pause), 18);
    EXPECT_EQ(v(k->saved_state), CrSt_SLEEPING);
    EXPECT_EQ(v(wizard->active_state), CrSt_SLAPPED);
}

// ---- Possession ----------------------------------------------------------------------------

TEST_F(HandLevelOne, PossessionTakesTheCreatureAndGivesItBack) {
    Player* player = player_get(0);
    Thing* wizard = make(0);
    Thing* enemy = make(1);
    EXPECT_EQ(possess_thing(player, enemy), 0);
    EXPECT_EQ(v(player->controlled_thing), 0);

    const u8 view_kind = player->view_kind;
    ASSERT_EQ(possess_thing(player, wizard), 1);
    EXPECT_EQ(v(player->controlled_thing), v(wizard->index));
    EXPECT_EQ(v(player->controlled_creation_turn), v(wizard->creation_turn));
    EXPECT_EQ(v(player->view_mode), 2);
    EXPECT_EQ(v(player->saved_view_kind), view_kind);
    EXPECT_NE(wizard->in_use_flags & TF_CONTROLLED, 0);
    EXPECT_NE(wizard->draw_flags & 0x01, 0);
    EXPECT_EQ(v(wizard->active_state), CrSt_POSSESSED);
    const u16 light = wizard->light_number;
    EXPECT_NE(light, 0);
    EXPECT_EQ(light_get_size(light), 2560);

    end_possession(player, wizard);
    EXPECT_EQ(v(player->controlled_thing), 0);
    EXPECT_EQ(v(player->view_mode), 1);
    EXPECT_EQ(v(player->view_kind), view_kind);
    EXPECT_EQ(wizard->in_use_flags & TF_CONTROLLED, 0);
    EXPECT_EQ(wizard->draw_flags & 0x01, 0);
    EXPECT_NE(v(wizard->active_state), CrSt_POSSESSED);
    EXPECT_EQ(v(wizard->light_number), 0);
    EXPECT_EQ(light_is_allocated(light), 0);
    // The dungeon camera stands behind the creature's eyes along the camera's angle.
    const s32 back = s32(wizard->position.z) + game.creature_stats[kHandWizard].eye_height;
    const u32 yaw = static_cast<u32>(player->cameras[CAMERA_SLOT_DUNGEON].yaw);
    EXPECT_EQ(s32(player->cameras[CAMERA_SLOT_DUNGEON].position.x),
              s32(wizard->position.x) + s32(s64(back) * angle_sine(yaw) / 65536));
}

TEST_F(HandLevelOne, TheRiderKeepsTheCreaturesStateAndAnotherPlayersIsRefused) {
    Player* player = player_get(0);
    Thing* wizard = make(0);
    Thing* enemy = make(1);
    report_error_reset();
    EXPECT_EQ(ride_as_passenger(player, enemy), 0);
    EXPECT_NE(std::string(report_error_last()).find("owned by a different player"), std::string::npos);
    ASSERT_EQ(ride_as_passenger(player, wizard), 1);
    EXPECT_EQ(v(player->view_mode), 3);
    EXPECT_EQ(v(wizard->active_state), CrSt_CHOOSING_ACTIVITY);
    EXPECT_EQ(v(wizard->light_number), 0);
    end_passenger_view(player, wizard);
    EXPECT_EQ(v(player->controlled_thing), 0);
    EXPECT_EQ(v(player->view_mode), 1);
    EXPECT_EQ(v(wizard->active_state), CrSt_CHOOSING_ACTIVITY);
    EXPECT_EQ(wizard->in_use_flags & TF_CONTROLLED, 0);
}

TEST_F(HandLevelOne, AControlledCreatureMadeForThePlayerIsNotCountedAndGoesWithItsPossession) {
    Player* player = player_get(0);
    Dungeon* dungeon = &game.dungeons[0];
    const u8 count = dungeon->creature_count;
    const u8 of_kind = dungeon->creature_kind_count[CREATURE_MODEL_FLOATING_SPIRIT];
    MapPosition at = heart_;
    at.y = static_cast<u16>(at.y + 1792);
    Thing* spirit = create_controlled_creature(player, CREATURE_MODEL_FLOATING_SPIRIT, &at);
    ASSERT_NE(spirit, nullptr);
    EXPECT_EQ(v(dungeon->creature_count), count);
    EXPECT_EQ(v(dungeon->creature_kind_count[CREATURE_MODEL_FLOATING_SPIRIT]), of_kind);
    EXPECT_EQ(v(player->controlled_thing), v(spirit->index));
    const u16 number = spirit->index;
    end_possession(player, spirit);
    EXPECT_EQ(thing_get(number)->in_use_flags & TF_IN_USE, 0);
    EXPECT_EQ(v(dungeon->creature_count), count);
    EXPECT_EQ(creature_lists_check(), nullptr);
}

TEST_F(HandLevelOne, OnlyCreaturesAreSelectedForInformation) {
    Player* player = player_get(0);
    Thing* wizard = make(0);
    EXPECT_EQ(select_thing_for_information(player, wizard), 1);
    EXPECT_EQ(v(player->controlled_thing), v(wizard->index));
    MapPosition at = heart_;
    Thing* chicken = thing_new_object(&at, ObM_CHICKEN, 0, -1);
    ASSERT_NE(chicken, nullptr);
    report_error_reset();
    EXPECT_EQ(select_thing_for_information(player, chicken), 0);
    EXPECT_NE(std::string(report_error_last()).find("Cannot select thing for information"),
              std::string::npos);
    EXPECT_EQ(v(player->controlled_thing), v(wizard->index));
}

} // namespace
