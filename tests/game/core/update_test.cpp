// The turn update and the per-class thing updates.
#include "game/core/update.h"

#include "game/core/create.h"
#include "game/core/packet.h"
#include "game/core/packet_services.h"
#include "game/core/setup.h"
#include "game/core/structs.h"
#include "game/core/tools.h"
#include "game/fabric/effect.h"
#include "game/fabric/object.h"
#include "game/fabric/shot.h"
#include "tests/game/core/update_world.h"
#include "tests/packed_value.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Fixture for tests that place things by hand, call one update routine or a whole turn, then read
// back the fields and the last report. SetUp builds the map with a fixed seed and empties it of
// things, so lists, counts and checksums depend only on what the test adds. Tables outside the
// game record outlive a test. TearDown puts back just effect element kind 9, so a test that
// changes a handler table or a shot kind must save and restore the entry itself.
class Update : public ::testing::Test {
  protected:
    void SetUp() override {
        turn_world::build(99);
        // Start from an empty world on the built map.
        pools_clear();
        for (auto& list : game.thing_class_lists) list = ThingList{0, 0};
        // Clears bits 11 to 21 of each map element and keeps the rest, so map data such as the
        // ceiling height in bits 24 to 27 survives.
        for (auto& e : game.map_elements) e.data &= ~(0x7FFu << 11);
        report_error_reset();
        saved_element = effect_element_kind_info[9];
    }
    void TearDown() override { effect_element_kind_info[9] = saved_element; }
    // Takes a bare record from the pool instead of calling the class's own creation routine, so a
    // test must set each field its result depends on. The floor height is 256, and a test that
    // needs the thing on the floor or in the air sets position.z to suit. A class without a list
    // gives a thing that is in no class list.
    static Thing* plain(u8 cls, s32 x, s32 y) {
        Thing* t = thing_alloc(1);
        t->thing_class = cls;
        t->position = turn_world::at(x, y);
        t->floor_height = 256;
        ThingList* list = thing_class_list_for(cls);
        if (list) thing_add_to_class_list(t, list);
        return t;
    }
    // The pass does more than add up the checksum: it also updates the things and may draw from
    // the seed. Two results can therefore be compared only after the seed's share has been taken
    // out of each.
    static u8 local_checksum_after_pass() {
        update_things();
        return local_packet()->checksum;
    }
    EffectElementKindInfo saved_element{};
};

TEST_F(Update, SharedStepsVelocityFrictionAndGravity) {
    Thing* t = plain(TCls_Trap, 10, 10);
    t->health = 10;
    t->base_velocity = Vector3{100, -100, 5};
    t->pending_velocity = Vector3{10, 10, 0};
    t->one_turn_velocity = Vector3{1, 2, 3};
    t->motion_flags = TMF_BASE_VELOCITY_PENDING | TMF_TURN_VELOCITY_PENDING;
    t->floor_decay = 64;
    t->air_decay = 16;
    t->fall_acceleration = 20;
    t->position.z = 256; // on the floor
    EXPECT_EQ(update_thing(t), 1);
    // The turn's velocity is the sum of the base, pending and one-turn parts: x is 100 + 10 + 1 =
    // 111, y is -100 + 10 + 2 = -88 and z is 5 + 0 + 3 = 8.
    EXPECT_EQ(v(t->turn_velocity.x), 111);
    EXPECT_EQ(v(t->turn_velocity.y), -88);
    EXPECT_EQ(v(t->turn_velocity.z), 8);
    // The pending part has joined the base velocity but the one-turn part has not, so friction
    // starts from 110 and -90. A floor decay of 64 leaves 192/256 of each, which gives 82 and -67.
    EXPECT_EQ(v(t->base_velocity.x), 110 * 192 / 256);
    EXPECT_EQ(v(t->base_velocity.y), -90 * 192 / 256); // toward zero
    EXPECT_EQ(v(t->base_velocity.z), 5);               // kept without movement flag 0x08
    EXPECT_EQ(v(t->motion_flags & (TMF_BASE_VELOCITY_PENDING | TMF_TURN_VELOCITY_PENDING)), 0);
    // In the air: air decay and gravity from the next turn.
    t->position.z = 600;
    // With z at 600 over a floor at 256 the thing falls: the acceleration of 20 is queued as a
    // pending z of -20 and joins the base velocity in the next update.
    update_thing(t);
    EXPECT_EQ(v(t->pending_velocity.z), -20);
    EXPECT_TRUE(t->motion_flags & TMF_BASE_VELOCITY_PENDING);
    // A floor decay of 0 never slows it on the floor; flag 0x08 stops the fall.
    t->position.z = 256;
    t->floor_decay = 0;
    t->movement_flags |= 0x08;
    // Read only now, because the update in the air ran with an air decay of 16. The -20 queued
    // there is still pending, yet z must end at 0.
    const s16 x = t->base_velocity.x;
    update_thing(t);
    EXPECT_EQ(v(t->base_velocity.x), x); // unchanged by friction
    EXPECT_EQ(v(t->base_velocity.z), 0);
}

// A position counts 256 to a frame, so 4 frames span 0 to 1023. Stepping -256 from 0 gives -256 +
// 1024 = 768, the start of frame 3. With play_once at 0x40 a step past the end stays on the last
// position and clears the speed. The extreme cases take the position as signed: 0xFFFFFFFF is -1,
// and one step back on 255 frames gives -2 + 65280 = 65278.
TEST_F(Update, AnimationStep) {
    struct Case {
        s16 speed;
        u8 frames;
        u32 start;
        u8 play_once;
        u32 position;
        u16 speed_after;
    } cases[] = {
        {-256, 4, 0, 0, 768, 0xFF00}, // wraps backwards to frame 3
        {256, 4, 768, 0, 0, 256},     // wraps forwards
        {256, 4, 768, 0x40, 1023, 0}, // stops on its last frame
        {100, 4, 10, 0, 110, 100},
        {0, 4, 300, 0, 300, 0},
        // Positions and speeds of a saved game or a resent record, stepped without
        // overflow and at once: the largest position plus the largest speed, the smallest
        // minus the largest backwards speed, and -1 stepped back on 255 frames.
        {32767, 1, 0x7FFFFFFFu, 0, 254, 32767},
        {-32768, 1, 0x80000000u, 0, 0, 0x8000},
        {-1, 255, 0xFFFFFFFFu, 0, 65278, 0xFFFF},
        {1, 2, 0x7FFFFFFFu, 0x40, 511, 0},
    };
    for (const Case& c : cases) {
        Thing* t = plain(TCls_Object, 5, 5);
        t->animation_speed = static_cast<u16>(c.speed);
        t->frame_count = c.frames;
        t->animation_position = c.start;
        t->draw_flags = c.play_once;
        thing_update_animation(t);
        EXPECT_EQ(v(t->animation_position), c.position) << c.speed;
        EXPECT_EQ(v(t->animation_speed), c.speed_after) << c.speed;
        // At speed 0 only the position and the speed are checked, since the case never sets
        // current_frame to match its starting position.
        if (c.speed != 0) {
            EXPECT_EQ(v(t->current_frame), c.position / 256);
        }
        thing_delete(t, 0);
    }
    // Size changes stop or reverse at their limits.
    Thing* t = plain(TCls_EffectElem, 5, 5);
    // 95 + 10 would pass the maximum, so the size is held at 100 and the change becomes 0.
    t->sprite_size = 95;
    t->size_min = 50;
    t->size_max = 100;
    t->size_change = 10;
    thing_update_animation(t);
    EXPECT_EQ(v(t->sprite_size), 100);
    EXPECT_EQ(v(t->size_change), 0);
    // The change is a signed value kept in a byte. 100 - 60 = 40 lies below the minimum, so the
    // size is held at 50, and with 0x02 in draw_mode_flags the change turns round to +60 instead
    // of stopping.
    t->size_change = static_cast<u8>(-60);
    t->draw_mode_flags = 0x02;
    thing_update_animation(t);
    EXPECT_EQ(v(t->sprite_size), 50);
    EXPECT_EQ(v(t->size_change), 60);
}

TEST_F(Update, BonusCountdown) {
    struct Case {
        s32 r;
        bool plays;
    } cases[] = {{200, true}, {202, false}, {250, false}, {300, true}, {500, true},  {0, true},   {-2, false},
                 {20, true},  {21, true},   {22, false},  {600, true}, {700, false}, {1000, true}};
    // The table pins the edges: 21 plays but 22 does not, and 0 plays but -2 does not. Being a
    // multiple of 100 is not enough, as 700 stays silent between 600 and 1000.
    for (const Case& c : cases) EXPECT_EQ(bonus_countdown_sounds(c.r), c.plays) << c.r;
}

TEST_F(Update, ObjectModelRoutineStopsTheObjectButNotTheSharedSteps) {
    // The handler tables hold plain function pointers, so the lambda cannot capture a local
    // counter and needs a static one. It is reset by hand because a static keeps its value if the
    // test runs again in the same process.
    static s32 state_calls = 0;
    state_calls = 0;
    const ObjectHandler saved_model = object_model_handlers[20];
    const ObjectHandler saved_state = object_state_handlers[1];
    object_model_handlers[20] = [](Thing*) -> s32 { return 0; };
    object_state_handlers[1] = [](Thing*) -> s32 {
        ++state_calls;
        return 1;
    };
    Thing* o = plain(TCls_Object, 7, 7);
    o->model = 20;
    o->active_state = 1;
    o->frame_count = 2;
    o->animation_speed = 128;
    // The model routine's 0 ends the object's own update before the state routine is reached,
    // while update_thing still returns 1. With a null model entry the state routine runs.
    EXPECT_EQ(update_thing(o), 1);
    EXPECT_EQ(state_calls, 0);
    EXPECT_EQ(v(o->animation_position), 128u); // the shared steps ran
    object_model_handlers[20] = nullptr;
    update_thing(o);
    EXPECT_EQ(state_calls, 1);
    object_model_handlers[20] = saved_model;
    object_state_handlers[1] = saved_state;
}

TEST_F(Update, GoldPileTakenUpToTheCreaturesCapacity) {
    const MapPosition here = turn_world::at(50, 50), beside = turn_world::at(50, 51);
    Thing* c = thing_new_creature(&here, 2, 0);
    Thing* pile = thing_new_object(&beside, 43, 5, -1);
    ASSERT_NE(c, nullptr);
    ASSERT_NE(pile, nullptr);
    c->active_state = CrSt_DOING_NOTHING;
    c->gold_carried = 90;
    pile->gold_amount = 50;
    pile->position.z = pile->floor_height = 256;
    // This creature can carry 100. Holding 90 it takes 10 of the 50 and leaves 40; later, holding
    // 70, it takes 30 and leaves 10.
    creature_state_step(c);
    EXPECT_EQ(v(c->gold_carried), 100);
    EXPECT_EQ(v(pile->gold_amount), 40u);
    creature_state_step(c); // full: nothing more taken
    EXPECT_EQ(v(pile->gold_amount), 40u);
    c->gold_carried = 70;
    creature_state_step(c);
    EXPECT_EQ(v(c->gold_carried), 100);
    EXPECT_EQ(v(pile->gold_amount), 10u);
    c->gold_carried = 0;
    // Taking the last 10 empties the pile, which is deleted within the same step. The record
    // belongs to the pool and can still be read, so its in-use flag shows that it is gone.
    creature_state_step(c);
    EXPECT_EQ(v(c->gold_carried), 10);
    EXPECT_FALSE(pile->in_use_flags & TF_IN_USE);
    // A pile without gold is reported and deleted.
    Thing* empty = thing_new_object(&beside, 43, 5, -1);
    empty->gold_amount = 0;
    empty->position.z = empty->floor_height = 256;
    creature_state_step(c);
    EXPECT_FALSE(empty->in_use_flags & TF_IN_USE);
    EXPECT_NE(std::string(report_error_last()).find("GoldPile with no gold!"), std::string::npos);
}

TEST_F(Update, IllegalCreatureStateRestartsTheCreature) {
    const MapPosition here = turn_world::at(60, 60);
    Thing* c = thing_new_creature(&here, 2, 0);
    ASSERT_NE(c, nullptr);
    // The state is written straight into the record, so it is creature_state_step that has to
    // notice the illegal value when it runs.
    c->active_state = 200;
    creature_state_step(c);
    EXPECT_NE(std::string(report_error_last()).find("Creature has illegal state[1]"), std::string::npos);
}

TEST_F(Update, BounceElementVelocityByHealth) {
    // A reference into the shared table, so each later change to info is seen by the next update.
    EffectElementKindInfo& info = effect_element_kind_info[9];
    info = EffectElementKindInfo{};
    info.move_type = 4;
    Thing* e = plain(TCls_EffectElem, 20, 20);
    e->model = 9;
    e->health = 8; // 7 when the move type reads it
    e->base_velocity.z = 99;
    EXPECT_EQ(effect_element_update(e), 1);
    EXPECT_EQ(v(e->base_velocity.z), 0);
    // Health drops by one before the move type reads it, so 17 is read as 16. That value has no
    // bounce speed: it is reported and z keeps its 99, whereas 7 set z to 0.
    e->health = 17;
    e->base_velocity.z = 99;
    effect_element_update(e);
    EXPECT_EQ(v(e->base_velocity.z), 99);
    EXPECT_NE(std::string(report_error_last()).find("Illegal effect element bounce life: 16"),
              std::string::npos);
    info.move_type = 9;
    effect_element_update(e);
    EXPECT_NE(std::string(report_error_last()).find("Invalid effect element move type!"), std::string::npos);
    // At the end of its life an element without a replacement goes.
    info.move_type = 5;
    e->health = 0;
    EXPECT_EQ(effect_element_update(e), 0);
    EXPECT_FALSE(e->in_use_flags & TF_IN_USE);
}

TEST_F(Update, CaveInDamagesSpreadsAndRumblesOnItsSchedule) {
    game.cave_in_damage_interval = 8;
    game.cave_in_damage = 3;
    const MapPosition centre = turn_world::at(100, 100);
    Thing* v_ = thing_new_cave_in(&centre, 1, 1);
    ASSERT_NE(v_, nullptr);
    const MapPosition near = turn_world::at(101, 100);
    Thing* c = thing_new_creature(&near, 2, 0);
    ASSERT_NE(c, nullptr);
    const s16 health = c->health;
    const u32 created = v_->creation_turn;
    s32 damage_steps = 0;
    std::vector<s32> spread_at;
    // Only the first cave-in is updated, so those it spawns add no damage of their own. Over turns
    // 1 to 99 an interval of 8 gives 12 damage steps, the last at turn 96, and costs the creature
    // 36 health.
    for (s32 turn = 1; turn < 100 && (v_->in_use_flags & TF_IN_USE); ++turn) {
        game.GameTurn = created + static_cast<u32>(turn);
        const s32 before = game.thing_class_lists[TngList_CaveIns].count;
        const s16 hp = c->health;
        cave_in_update(v_);
        if (c->health != hp) ++damage_steps;
        // A longer cave-in list means that this update spread. The health kept is the value after
        // the update, which must be a multiple of 10 from 20 to 80.
        if (game.thing_class_lists[TngList_CaveIns].count > before) spread_at.push_back(v_->health);
    }
    EXPECT_EQ(damage_steps, 99 / 8);
    EXPECT_EQ(v(c->health), health - 3 * damage_steps);
    for (s32 h : spread_at) {
        EXPECT_EQ(h % 10, 0) << h;
        EXPECT_GE(h, 20);
        EXPECT_LE(h, 80);
    }
}

TEST_F(Update, ChecksumLeavesOutElementsSoundsAndCaveInsButNotCameras) {
    const u8 empty = local_checksum_after_pass();
    plain(TCls_EffectElem, 30, 30)->health = 50;
    plain(TCls_AmbientSnd, 31, 31);
    const MapPosition pos = turn_world::at(32, 32);
    thing_new_cave_in(&pos, 1, 1);
    const u32 seed = game.game_seed;
    const u8 with_uncounted = local_checksum_after_pass();
    const u32 seed_after = game.game_seed;
    // Only the seed's own low byte may have changed the byte (the cave-in draws).
    EXPECT_EQ(static_cast<u8>(with_uncounted - (seed_after & 0xFF)), static_cast<u8>(empty - (seed & 0xFF)));
    Thing* trap = plain(TCls_Trap, 33, 33);
    trap->health = 5;
    const u8 before = local_checksum_after_pass();
    const u32 s1 = game.game_seed;
    game.players[0].cameras[CAMERA_SLOT_DUNGEON].position.x += 1;
    const u8 after = local_checksum_after_pass();
    const u32 s2 = game.game_seed;
    // The trap is present in both passes and cancels out. Moving the camera by one unit must raise
    // the rest of the sum by exactly 1.
    EXPECT_EQ(static_cast<u8>(after - (s2 & 0xFF)), static_cast<u8>(before - (s1 & 0xFF) + 1));
}

TEST_F(Update, ThingFreedDuringTheCreaturePassStopsTheSecondPass) {
    const MapPosition a = turn_world::at(70, 70), b = turn_world::at(72, 70);
    Thing* first = thing_new_creature(&a, 2, 0);
    Thing* grouped = thing_new_creature(&b, 2, 0);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(grouped, nullptr);
    first->active_state = grouped->active_state = CrSt_DOING_NOTHING;
    grouped->in_use_flags |= TF_IN_GROUP;
    // The first call, on an intact list, must report nothing, so the later report can only come
    // from the zeroed number.
    update_grouped_creatures();
    EXPECT_EQ(report_error_count(), 0u);
    // A record in the list whose own number is 0 was freed meanwhile.
    grouped->index = 0;
    update_grouped_creatures();
    EXPECT_NE(std::string(report_error_last()).find("Some THING has been deleted"), std::string::npos);
}

TEST_F(Update, FirstPersonCameraBehindTheCreatureAndUnderTheCeiling) {
    const MapPosition here = turn_world::at(80, 80);
    Thing* c = thing_new_creature(&here, 2, 0);
    ASSERT_NE(c, nullptr);
    c->facing = 512; // east
    c->position.z = c->floor_height = 256;
    Player* p = &game.players[0];
    p->controlled_thing = c->index;
    player_set_current_camera(p, CAMERA_SLOT_CREATURE);
    Camera* camera = player_current_camera(p);
    camera->position.z = 0;
    first_person_camera_update(p);
    // A full turn is 2048, so 512 is a quarter turn and the whole distance of 90 behind the
    // creature falls on x.
    EXPECT_EQ(v(camera->position.x), v(c->position.x) - 90);
    EXPECT_EQ(v(camera->position.y), v(c->position.y));
    EXPECT_EQ(v(camera->yaw), 512);
    const s32 target = 256 + 200; // z + eye height (no bob while standing)
    // The height closes half of the gap to its target in a call, so from 0 the first step reaches
    // 228 of 456.
    EXPECT_EQ(v(camera->position.z), target / 2);
    for (int i = 0; i < 20; ++i) first_person_camera_update(p);
    EXPECT_LE(v(camera->position.z), 6 * 256 - 64);
    // A low ceiling holds the camera below it.
    for (s32 dx = 0; dx < 2; ++dx)
        for (s32 dy = 0; dy < 2; ++dy) {
            // Sets the four-bit ceiling height to 1 at the four map points from 80,80 to 81,81.
            // One step is 256 high, and the camera has to stay 64 below it, at 192.
            MapElement& e = game.map_elements[(80 + dy) * MAP_SUBTILES + 80 + dx];
            e.data = (e.data & ~(0xFu << 24)) | (u32{1} << 24);
        }
    first_person_camera_update(p);
    EXPECT_EQ(v(camera->position.z), 256 - 64);
    // Without a controlled thing it is reported, unless the player instance is 11.
    p->controlled_thing = 0;
    report_error_reset();
    first_person_camera_update(p);
    EXPECT_EQ(report_error_count(), 1u);
    p->player_instance_id = 11;
    first_person_camera_update(p);
    EXPECT_EQ(report_error_count(), 1u);
}

TEST_F(Update, PausedTurnStandsStillButCamerasStillCount) {
    game.operation_flags |= GOF_PAUSED;
    const u32 turn = game.GameTurn;
    Thing* trap = plain(TCls_Trap, 33, 33);
    trap->health = -1; // would be deleted by a running turn
    // The trap with negative health is the probe: it outlives the paused turn, then goes in the
    // first running one, when the turn counter also moves by exactly one.
    game_turn_update();
    EXPECT_EQ(v(game.GameTurn), turn);
    EXPECT_TRUE(trap->in_use_flags & TF_IN_USE);
    game.operation_flags &= static_cast<u8>(~GOF_PAUSED);
    game_turn_update();
    EXPECT_EQ(v(game.GameTurn), turn + 1);
    EXPECT_FALSE(trap->in_use_flags & TF_IN_USE);
}

TEST_F(Update, DiseaseSpreadsToNeighboursNotToTheInfectingPlayer) {
    // At 100 percent the infection is certain, so the outcome does not hang on the number drawn,
    // though the draw itself still happens.
    game.disease_transfer_percent = 100;
    const MapPosition a = turn_world::at(90, 90), b = turn_world::at(91, 90), c = turn_world::at(90, 91),
                      far = turn_world::at(95, 90);
    Thing* sick = thing_new_creature(&a, 2, 0);
    Thing* neighbour = thing_new_creature(&b, 2, 0);
    Thing* infector_own = thing_new_creature(&c, 2, 1);
    Thing* distant = thing_new_creature(&far, 2, 0);
    ASSERT_TRUE(sick && neighbour && infector_own && distant);
    creature_control_get(sick->control_number)->state_flags |= CSF_DISEASED;
    creature_control_get(sick->control_number)->disease_owner = 1;
    const u32 seed = game.game_seed;
    creature_disease_update(sick);
    EXPECT_EQ(v(game.game_seed), random_step(seed)); // one draw
    // The neighbour takes over the infecting player, 1, rather than the owner of the sick
    // creature. The creature of player 1 stands just as close but is spared, and the one five
    // subtiles away is out of reach.
    EXPECT_EQ(v(creature_control_get(neighbour->control_number)->disease_owner), 1);
    EXPECT_EQ(v(creature_control_get(infector_own->control_number)->disease_owner), 0);
    EXPECT_EQ(v(creature_control_get(distant->control_number)->disease_owner), 0);
}

TEST_F(Update, FootstepsGoToTheNearestMovingCreatures) {
    const Camera* camera = player_current_camera(&game.players[0]);
    Thing* made[3] = {};
    const s32 distances[3] = {200, 50, 100}; // created in this order, met newest first
    for (int i = 0; i < 3; ++i) {
        MapPosition pos = camera->position;
        pos.x = static_cast<u16>(pos.x + distances[i]);
        made[i] = thing_new_creature(&pos, 2, 0);
        ASSERT_NE(made[i], nullptr);
        made[i]->active_state = CrSt_DOING_NOTHING;
        made[i]->movement_flags |= TMV_FLYING;
    }
    game_turn_update();
    // The creatures are met at distances 100, 50 and 200. The one at 50 must push the one at 100
    // into second place, and the one at 200 must displace neither, leaving the third entry 0 and
    // its own 0x20 flag clear.
    EXPECT_EQ(footstep_creatures[0], v(made[1]->index));
    EXPECT_EQ(footstep_creatures[1], v(made[2]->index));
    EXPECT_EQ(footstep_creatures[2], 0);
    EXPECT_TRUE(made[1]->motion_flags & 0x20);
    EXPECT_FALSE(made[0]->motion_flags & 0x20);
}

TEST_F(Update, ShotsSpinHomeAndEndTheirLife) {
    const ShotKindInfo saved6 = shot_kind_info[6], saved11 = shot_kind_info[11];
    shot_kind_info[6] = ShotKindInfo{};
    shot_kind_info[6].speed = 1000;
    shot_kind_info[11] = ShotKindInfo{};
    shot_kind_info[11].life_counts_down = 1;
    // Kind 11 turns by 113 a turn and ends when its health falls below 0.
    Thing* spin = plain(TCls_Shot, 40, 40);
    spin->model = 11;
    spin->health = 1;
    spin->facing = 2000;
    EXPECT_EQ(shot_update(spin), 1); // health 0
    // The angle wraps at a full turn: 2113 becomes 65.
    EXPECT_EQ(v(spin->facing), (2000 + 113) % 2048);
    EXPECT_LT(shot_update(spin), 0); // health -1: gone
    EXPECT_FALSE(spin->in_use_flags & TF_IN_USE);
    // Kind 6 steers toward a creature target: the change is at most 128 long.
    const MapPosition east = turn_world::at(50, 40);
    Thing* target = thing_new_creature(&east, 2, 1);
    ASSERT_NE(target, nullptr);
    Thing* homing = plain(TCls_Shot, 40, 40);
    homing->model = 6;
    homing->health = 50;
    const u16 number = target->index;
    // The target's number is a 16-bit value at byte 4 of the class data, and memcpy writes it
    // there without relying on alignment.
    std::memcpy(homing->class_data + 4, &number, sizeof number);
    shot_update(homing);
    EXPECT_TRUE(homing->motion_flags & TMF_BASE_VELOCITY_PENDING);
    const s32 dx = homing->pending_velocity.x, dy = homing->pending_velocity.y,
              dz = homing->pending_velocity.z;
    EXPECT_GT(dx, 100);
    // The shot starts at rest, so the wanted speed of 1000 is far more than one turn may add. The
    // limit of 129 leaves one unit for rounding over 128.
    EXPECT_LE(dx * dx + dy * dy + dz * dz, 129 * 129);
    EXPECT_EQ(v(homing->facing), 512);
    shot_kind_info[6] = saved6;
    shot_kind_info[11] = saved11;
}

} // namespace
