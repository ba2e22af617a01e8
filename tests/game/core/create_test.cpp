/*
 * Checks the functions that make things: they take a free thing, fill it from the arguments and
 * the tables of its class, and link it into a class list and often onto the map. A test typically
 * writes a kind row, notes game_seed, makes the thing, then compares its fields and replays the
 * generator to learn how many random draws were made and in which order. Draws move the shared
 * seed, so one more or fewer would change what follows in the game. Several tests also check that
 * a refused call gives null and leaves the pool and the seed as they were.
 */
#include "game/core/create.h"

#include "game/core/create_services.h"
#include "game/core/structs.h"
#include "game/core/tools.h"
#include "game/creatures/creature.h"
#include "game/fabric/door.h"
#include "game/fabric/effect.h"
#include "game/fabric/object.h"
#include "game/fabric/shot.h"
#include "game/fabric/trap.h"
#include "tests/game/core/frame_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// A copy of a value, so that the checks never bind a reference to a packed field.
template <class T> T val(T v) {
    return v;
}

// The number of generator steps between two seeds (up to 16).
int steps_between(u32 before, u32 after) {
    // The comparison comes before the step, so equal seeds give 0. The result is -1 when the
    // second seed is not reached within 16 steps.
    for (int n = 0; n <= 16; ++n) {
        if (before == after) return n;
        before = random_step(before);
    }
    return -1;
}

// The value of the k-th draw (k from 1) modulo n from a seed.
u32 draw_from(u32 seed, int k, u32 n) {
    // The generator steps first and gives its value afterwards, so the first draw is read from the
    // seed after one step, not from the seed itself.
    for (int i = 0; i < k; ++i) seed = random_step(seed);
    return seed % n;
}

// Builds a small game record by hand, with an empty map, a full free list and one player in the
// game. The kind tables lie outside that record, so zeroing it does not undo a test's changes to
// them; the five rows saved in SetUp are copied back in TearDown, which runs even when an ASSERT
// ends a test early.
class Create : public ::testing::Test {
  protected:
    void SetUp() override {
        std::memset(&game, 0, sizeof game);
        // The value leaves bits 11 to 21 at zero, where on_map looks for a thing number, so no
        // subtile starts with a thing on it.
        for (auto& e : game.map_elements) e.data = u32{15} << 24;
        // Numbers start at 1, because 0 marks the end of a list and cannot name a thing.
        for (int i = 0; i < THINGS_USABLE; ++i) game.thing_free_list[i] = static_cast<u16>(i + 1);
        // The tests pass 5 as owner for a neutral thing and 4 for a hero, so these two numbers
        // must stay in step with them.
        game.neutral_player_number = 5;
        game.hero_player_number = 4;
        // expect_common and the trap test compare with this turn. A value other than 0 shows that
        // the turn was really stored.
        game.GameTurn = 777;
        game.game_seed = 0x12345678;
        for (int p = 0; p < PLAYERS_COUNT; ++p) game.players[p].player_number = static_cast<u8>(p);
        // Player 0 is in the game with its camera at (100, 100).
        game.players[0].player_flags = PLF_IN_USE;
        // Effect elements are made near the camera of a player in the game and refused elsewhere,
        // so without this camera at the test position their tests would get null.
        player_set_current_camera(&game.players[0], CAMERA_SLOT_DUNGEON);
        game.players[0].cameras[CAMERA_SLOT_DUNGEON].position = here;
        report_error_reset();
        saved_shot = shot_kind_info[2];
        saved_element = effect_element_kind_info[4];
        saved_object = object_model_info[20];
        saved_trap = trap_kind_info[3];
        saved_door = door_kind_info[2];
    }
    void TearDown() override {
        shot_kind_info[2] = saved_shot;
        effect_element_kind_info[4] = saved_element;
        object_model_info[20] = saved_object;
        trap_kind_info[3] = saved_trap;
        door_kind_info[2] = saved_door;
        std::memset(&game, 0, sizeof game);
    }

    static ThingList& list(u8 cls) { return *thing_class_list_for(cls); }
    static bool on_map(const Thing* t) {
        // Positions count 256 units a subtile, hence the shift by 8. An element has room for one
        // thing number, so the tests ask this while the thing is alone on its subtile.
        const MapElement& e = game.map_elements[(t->position.y >> 8) * MAP_SUBTILES + (t->position.x >> 8)];
        return (t->in_use_flags & TF_ON_MAP) && ((e.data >> 11) & 0x7FF) == t->index;
    }
    // Checks what the creation functions have in common. Pass false for own_parent where the
    // parent comes from the caller, as with objects and effect generators; other things name
    // themselves as parent. The list check expects the newest thing of the class, so call this
    // before making another one.
    static void expect_common(const Thing* t, u8 cls, s32 model, s32 owner, bool own_parent = true) {
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(val(t->in_use_flags & TF_IN_USE), TF_IN_USE);
        EXPECT_EQ(val(t->thing_class), cls);
        EXPECT_EQ(val(t->model), model);
        EXPECT_EQ(val(t->owner), owner);
        if (own_parent) {
            EXPECT_EQ(val(t->parent), val(t->index));
        }
        EXPECT_EQ(val(t->creation_turn), 777u);
        // Movement flag 0x08 comes with the classes that move.
        if (cls == TCls_Creature || cls == TCls_Object || cls == TCls_Shot || cls == TCls_EffectElem ||
            cls == TCls_DeadCreature) {
            EXPECT_EQ(val(t->movement_flags & TMV_CONSTRUCTED), TMV_CONSTRUCTED);
        }
        EXPECT_EQ(val(t->in_use_flags & TF_IN_CLASS_LIST), TF_IN_CLASS_LIST);
        EXPECT_EQ(val(list(cls).first), val(t->index)); // newest first
    }
    // Uses up the pool down to `left` free things with plain objects.
    static void fill_pool(int left) {
        // The loop ends because thing_alloc raises things_in_use. Objects are used since a full
        // pool gives up its effect elements, which would let later calls succeed. They go into the
        // class list but are given no place on the map.
        while (game.things_in_use < THINGS_USABLE - left) {
            Thing* t = thing_alloc(0);
            t->thing_class = TCls_Object;
            thing_add_to_class_list(t, thing_class_list_for(TCls_Object));
        }
    }

    // The middle of subtile (100, 100): 100 * 256 units to its edge and half of 256 more.
    MapPosition here{100 * 256 + 128, 100 * 256 + 128, 0};
    ShotKindInfo saved_shot;
    EffectElementKindInfo saved_element;
    ObjectModelInfo saved_object;
    TrapKindInfo saved_trap;
    DoorKindInfo saved_door;
};

// ---- Creatures ----------------------------------------------------------------------

void set_creature_stats(int model, s16 health, u16 footprint, u16 height, u8 flies) {
    // The stats row is written as raw bytes at fixed offsets; memcpy works whatever the alignment
    // of a two-byte field.
    u8* row = reinterpret_cast<u8*>(&game.creature_stats[model]);
    std::memcpy(row + CREATURE_STATS_HEALTH, &health, 2);
    std::memcpy(row + CREATURE_STATS_FOOTPRINT, &footprint, 2);
    std::memcpy(row + CREATURE_STATS_HEIGHT, &height, 2);
    row[CREATURE_STATS_FLIES] = flies;
}

TEST_F(Create, CreatureFieldsAndItsTwoDraws) {
    set_creature_stats(3, 400, 300, 600, 1);
    // The score shows up twice below: added to the first draw, which lies in 0 to 12 and so gives
    // 17 to 29, and in the owner's total creature score.
    game.creature_scores[3][0] = 17;
    const u32 seed = game.game_seed;
    Thing* t = thing_new_creature(&here, 3, 1);
    expect_common(t, TCls_Creature, 3, 1);
    EXPECT_EQ(val(steps_between(seed, game.game_seed)), 2);
    const CreatureControl* cc = creature_control_get(t->control_number);
    EXPECT_NE(val(t->control_number), 0);
    EXPECT_EQ(val(cc->control_flags & CCF_IN_USE), CCF_IN_USE);
    // The order of the draws is part of the check: the first is taken modulo 13 and the second
    // modulo 7, so swapping them would change both values.
    EXPECT_EQ(val(cc->creation_random_a), draw_from(seed, 1, 13) + 17);
    EXPECT_EQ(val(cc->creation_random_b), draw_from(seed, 2, 7));
    EXPECT_EQ(val(t->footprint), 300);
    EXPECT_EQ(val(t->height), 600);
    // The collision box starts as a copy of the footprint and height from the stats row.
    EXPECT_EQ(val(t->collision_width), 300);
    EXPECT_EQ(val(t->collision_height), 600);
    EXPECT_EQ(val(t->fall_acceleration), 32);
    EXPECT_EQ(val(t->floor_decay), 32);
    EXPECT_EQ(val(t->air_decay), 8);
    EXPECT_EQ(val(t->movement_flags & TMV_FLYING), TMV_FLYING);
    EXPECT_EQ(val(t->health), 400);
    EXPECT_EQ(val(cc->max_health), 400);
    EXPECT_EQ(val(cc->last_damager_owner), -1);
    EXPECT_EQ(val(cc->creation_position.x), val(here.x));
    EXPECT_EQ(val(cc->creation_position.z), 0); // the floor height of an empty column
    EXPECT_EQ(val(t->animation_speed), 256);
    EXPECT_EQ(val(t->sprite_size), 300);
    EXPECT_EQ(val(cc->target_player), 0); // not a hero
    EXPECT_TRUE(on_map(t));
    EXPECT_EQ(val(game.dungeons[1].total_creature_score), 17u);

    // A creature of the hero player starts with no target, -1, and with the wish for one set,
    // whereas player 1's creature above has 0.
    Thing* hero = thing_new_creature(&here, 3, 4);
    ASSERT_NE(hero, nullptr);
    const CreatureControl* hc = creature_control_get(hero->control_number);
    EXPECT_EQ(val(hc->target_player), -1);
    EXPECT_EQ(val(hc->retarget_wanted), 1);
    Thing* neutral = thing_new_creature(&here, 3, 5);
    ASSERT_NE(neutral, nullptr);
    // Still 17, the hero's own score: the neutral creature made in between has not been added to
    // it.
    EXPECT_EQ(val(game.dungeons[4].total_creature_score), 17u);
    EXPECT_EQ(val(list(TCls_Creature).count), 3);
}

TEST_F(Create, CreatureNeedsAControlRecord) {
    // Record 0 is passed over, as a creature with control number 0 would have no record. With the
    // others taken, the call must fail before any draw and give back whatever it took.
    for (int i = 1; i < CREATURE_CONTROLS_COUNT; ++i) game.creature_controls[i].control_flags = CCF_IN_USE;
    const u32 seed = game.game_seed;
    EXPECT_EQ(thing_new_creature(&here, 3, 1), nullptr);
    EXPECT_EQ(val(game.things_in_use), 0);
    EXPECT_EQ(val(game.game_seed), seed);
    EXPECT_NE(val(std::string(report_error_last()).find("Cannot create creature")), std::string::npos);
    // A model outside the kind table is refused too.
    game.creature_controls[9].control_flags = 0;
    // One control record is free again, so these two are refused for the model and not for want of
    // a record. 32 is just past the end of the table and -1 just before it.
    EXPECT_EQ(thing_new_creature(&here, 32, 1), nullptr);
    EXPECT_EQ(thing_new_creature(&here, -1, 1), nullptr);
    EXPECT_EQ(val(game.things_in_use), 0);
}

// ---- Objects ------------------------------------------------------------------------

TEST_F(Create, ObjectFieldsAndLight) {
    ObjectModelInfo& info = object_model_info[20];
    const ObjectModelInfo saved_info = info;
    struct Restore {
        ObjectModelInfo& row;
        ObjectModelInfo saved;
        ~Restore() { row = saved; }
    } restore{info, saved_info};
    // Start from an empty row, so that the values read back can come from nowhere but the lines
    // below.
    info = ObjectModelInfo{};
    info.initial_state = 4;
    info.model_animation = 123;
    info.model_animation_speed = 200;
    info.model_sprite_size = 310;
    info.model_footprint = 90;
    info.model_height = 150;
    info.draw_layer = 2;
    info.starts_hidden = 1;
    // The config table is one byte array with OBJECT_CONFIG_ROW_SIZE bytes a model, so the fields
    // of model 20 are set by offset. It is part of the game record and goes when that is zeroed.
    u8* row = game.object_config + 20 * OBJECT_CONFIG_ROW_SIZE;
    row[0] = 50; // start health
    row[4] = 10; // fall acceleration
    row[5] = 1;  // draw flag 0x02
    row[8] = 1;  // not moved
    row[9] = 0;
    row[10] = 4; // light size 1024
    const u32 seed = game.game_seed;
    Thing* t = thing_new_object(&here, 20, 2, -1);
    expect_common(t, TCls_Object, 20, 2, false);
    // The parent -1 for none is kept in 16 bits and reads back as 0xFFFF. It is not replaced by
    // the thing's own number, which is why own_parent is false above.
    EXPECT_EQ(val(t->parent), 0xFFFF);
    EXPECT_EQ(val(steps_between(seed, game.game_seed)), 0);
    EXPECT_EQ(val(t->health), 50);
    EXPECT_EQ(val(t->fall_acceleration), 10);
    // The two decay values are in neither of the rows filled above: they are fixed for objects.
    EXPECT_EQ(val(t->floor_decay), 204);
    EXPECT_EQ(val(t->air_decay), 51);
    EXPECT_EQ(val(t->movement_flags & TMV_NOT_MOVED), TMV_NOT_MOVED);
    EXPECT_EQ(val(t->footprint), 90);
    EXPECT_EQ(val(t->collision_height), 150);
    EXPECT_EQ(val(t->animation), 123);
    EXPECT_EQ(val(t->animation_speed), 200);
    EXPECT_EQ(val(t->sprite_size), 310);
    // starts_hidden gives 0x01, config byte 5 gives 0x02, and draw_layer 2 sits in bits 4 and 5 as
    // 0x20, together 0x23.
    EXPECT_EQ(val(t->draw_flags & 0x33), 0x23); // 0x01, 0x02 and mode 2
    EXPECT_EQ(val(t->active_state), 4);
    EXPECT_TRUE(on_map(t));

    Thing* child = thing_new_object(&here, 20, 2, t->index);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(val(child->parent), val(t->index));
    // A random start frame is one draw.
    info.random_start_frame = 1;
    // The seed is noted again, as the count has to start at this object. The same row made no draw
    // before the flag was set.
    const u32 seed2 = game.game_seed;
    ASSERT_NE(thing_new_object(&here, 20, 2, -1), nullptr);
    EXPECT_EQ(val(steps_between(seed2, game.game_seed)), 1);
    // The count itself is the first model number past the table.
    EXPECT_EQ(thing_new_object(&here, OBJECT_MODELS_COUNT, 2, -1), nullptr);
}

TEST_F(Create, GoldAndSpecialModels) {
    // The three amounts differ so that a mix-up shows: model 3 takes the first, model 6 the second
    // and model 43 the third.
    create_constants = CreateConstants{250, 400, 800};
    EXPECT_EQ(val(thing_new_object(&here, 3, 5, -1)->gold_amount), 250u);
    EXPECT_EQ(val(thing_new_object(&here, 6, 5, -1)->gold_amount), 400u);
    EXPECT_EQ(val(thing_new_object(&here, 43, 5, -1)->gold_amount), 800u);
    EXPECT_EQ(val(thing_new_object(&here, 5, 1, -1)->class_data[1]), 1); // the dungeon heart
    // Bits 4 and 5 hold the draw mode; this model must have mode 2.
    EXPECT_EQ(val((thing_new_object(&here, 33, 1, -1)->draw_flags >> 4) & 3), 2);
    // These constants are not part of the game record, so the fixture would not clear them for the
    // next test.
    create_constants = CreateConstants{};
}

// A hero door gets the lowest number that no other hero door holds. After door 1 is deleted the
// next takes 1 again, and the one after it takes 3, since 1 and 2 are in use. Counting doors and
// adding one would have given 2 twice.
TEST_F(Create, HeroDoorNumbers) {
    Thing* d1 = thing_new_object(&here, 49, 4, -1);
    Thing* d2 = thing_new_object(&here, 49, 4, -1);
    ASSERT_TRUE(d1 && d2);
    EXPECT_EQ(val(d1->class_data[0]), 1);
    EXPECT_EQ(val(d2->class_data[0]), 2);
    thing_delete(d1, 0);
    Thing* d3 = thing_new_object(&here, 49, 4, -1);
    ASSERT_NE(d3, nullptr);
    EXPECT_EQ(val(d3->class_data[0]), 1);
    Thing* d4 = thing_new_object(&here, 49, 4, -1);
    EXPECT_EQ(val(d4->class_data[0]), 3);
}

TEST_F(Create, FullPoolFreesTheNewestEffectElement) {
    EffectElementKindInfo& k = effect_element_kind_info[4];
    k = EffectElementKindInfo{};
    k.graphic = -1;
    // Two free things are left for the two effect elements, so the pool is exactly full after
    // them.
    fill_pool(2);
    Thing* older = thing_new_effect_element(&here, 4, 0);
    Thing* newer = thing_new_effect_element(&here, 4, 0);
    ASSERT_TRUE(older && newer);
    EXPECT_EQ(val(game.things_in_use), THINGS_USABLE);
    // Both numbers are noted now, because the newer element's record is about to be reused for an
    // object and can no longer be asked.
    const u16 newer_number = newer->index;
    const u16 older_number = older->index;
    // An effect element is never made by freeing another.
    EXPECT_EQ(thing_new_effect_element(&here, 4, 0), nullptr);
    // An object frees the newest effect element and takes its number.
    Thing* obj = thing_new_object(&here, 1, 0, -1);
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(val(obj->index), newer_number);
    EXPECT_EQ(val(game.things[older_number].thing_class), TCls_EffectElem);
    EXPECT_EQ(val(list(TCls_EffectElem).count), 1);
    // With no effect element left, every class reports and gives none.
    ASSERT_NE(thing_new_object(&here, 1, 0, -1), nullptr);
    // The object just made has used up the older element too. From here on nothing can be freed,
    // and the count of reports must grow.
    const u32 reports = report_error_count();
    EXPECT_EQ(thing_new_object(&here, 1, 0, -1), nullptr);
    EXPECT_EQ(thing_new_shot(&here, 2, 0), nullptr);
    EXPECT_EQ(thing_new_trap(&here, 3, 0), nullptr);
    EXPECT_EQ(thing_new_door(&here, 2, 0, 0, 0), nullptr);
    EXPECT_EQ(thing_new_ambient_sound(&here, 1, 0), nullptr);
    EXPECT_EQ(thing_new_effect_generator(&here, 1, 5, 0, -1), nullptr);
    EXPECT_EQ(thing_new_cave_in(&here, 1, 0), nullptr);
    EXPECT_EQ(thing_new_creature(&here, 1, 0), nullptr);
    // This function writes the floor height into the position it is given, so it gets a copy and
    // not the fixture's own.
    MapPosition p = here;
    EXPECT_EQ(thing_new_dead_creature(&p, 1, DEAD_CREATURE_LYING, 0, 0), nullptr);
    EXPECT_GT(report_error_count(), reports);
    // The refused calls have neither taken a thing nor let one go.
    EXPECT_EQ(val(game.things_in_use), THINGS_USABLE);
}

// ---- Effect elements ----------------------------------------------------------------

TEST_F(Create, EffectElementDraws) {
    // The row has true ranges for size and speed, so a value taken from the wrong draw would be
    // seen.
    EffectElementKindInfo& k = effect_element_kind_info[4];
    k = EffectElementKindInfo{};
    k.graphic = 77;
    k.size_min = 100;
    k.size_max = 140;
    k.speed_min = 64;
    k.speed_max = 128;
    k.draw_flag_02 = 1;
    k.draw_flag_40 = 1;
    k.draw_mode = 1;
    k.pushable = 1;
    k.fall_acceleration = 3;
    // No lifetime range: the lifetime is one pass of the animation (graphic 77, a cast of
    // five frames a view), two draws.
    const frame_table::Installed frames;
    // The lifetime depends on the number of frames in the animation, so the test makes no sense
    // unless the frame table could be installed.
    ASSERT_TRUE(frames.taken);
    u32 seed = game.game_seed;
    Thing* t = thing_new_effect_element(&here, 4, 1);
    expect_common(t, TCls_EffectElem, 4, 1);
    EXPECT_EQ(val(steps_between(seed, game.game_seed)), 2);
    // Both ends of a range count: 100 to 140 is 41 values and 64 to 128 is 65. Size is drawn
    // before speed.
    EXPECT_EQ(val(t->sprite_size), 100 + draw_from(seed, 1, 41));
    EXPECT_EQ(val(t->animation_speed), 64 + draw_from(seed, 2, 65));
    // Speed 256 is one frame a turn, so five frames last 5 * 256 / speed turns: 20 at speed 64 and
    // 10 at speed 128.
    EXPECT_EQ(val(t->health), val(5 * 256 / t->animation_speed));
    EXPECT_EQ(val(t->footprint), 1);
    EXPECT_EQ(val(t->collision_height), 1);
    // draw_flag_02 gives 0x02, draw_flag_40 gives 0x40 and draw mode 1 sits in bit 4 as 0x10,
    // together 0x52.
    EXPECT_EQ(val(t->draw_flags & 0x72), 0x52);
    EXPECT_EQ(val(t->movement_flags & TMV_PUSHABLE), TMV_PUSHABLE);
    EXPECT_EQ(val(t->fall_acceleration), 3);
    EXPECT_TRUE(on_map(t));
    // With a lifetime range: three draws, the lifetime last.
    k.lifetime_min = 10;
    k.lifetime_max = 20;
    seed = game.game_seed;
    t = thing_new_effect_element(&here, 4, 1);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(val(steps_between(seed, game.game_seed)), 3);
    // 10 to 20 is 11 values. The lifetime comes from the third draw, so size and speed keep their
    // places whether or not a kind has a lifetime range.
    EXPECT_EQ(val(t->health), 10 + static_cast<s32>(draw_from(seed, 3, 11)));
    // Without a graphic only the lifetime is drawn, and the element is not drawn.
    k.graphic = -1;
    // The lifetime range from above still stands, and it accounts for the one draw. Size and speed
    // have no use without a graphic.
    seed = game.game_seed;
    t = thing_new_effect_element(&here, 4, 1);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(val(steps_between(seed, game.game_seed)), 1);
    EXPECT_EQ(val(t->draw_flags & 0x01), 0x01);
}

TEST_F(Create, EffectElementFarFromEveryCameraDrawsNothing) {
    EffectElementKindInfo& k = effect_element_kind_info[4];
    k = EffectElementKindInfo{};
    k.graphic = 77;
    k.size_max = 10;
    k.speed_max = 10;
    // The limit is 6144 units, 24 subtiles of 256, and is itself still near enough. Both places
    // share the camera's y, so the distance is along x alone. The cast is needed because the sum
    // is an int, which braces will not narrow.
    const MapPosition far{static_cast<u16>(here.x + 6145), here.y, 0};
    const MapPosition near{static_cast<u16>(here.x + 6144), here.y, 0};
    const u32 seed = game.game_seed;
    EXPECT_EQ(thing_new_effect_element(&far, 4, 1), nullptr);
    // Being too far away is found before any draw and before a thing is taken, so neither the seed
    // nor the pool has moved.
    EXPECT_EQ(val(game.game_seed), seed);
    EXPECT_EQ(val(game.things_in_use), 0);
    EXPECT_NE(thing_new_effect_element(&near, 4, 1), nullptr);
    // A player who left the game has no camera that counts.
    game.players[0].player_flags |= PLF_LEFT_GAME;
    EXPECT_EQ(thing_new_effect_element(&near, 4, 1), nullptr);
}

TEST_F(Create, EffectElementBadRangesAndZeroLifetimes) {
    EffectElementKindInfo& k = effect_element_kind_info[4];
    k = EffectElementKindInfo{};
    k.graphic = 77;
    k.size_min = 200;
    k.size_max = 100; // empty range: a draw modulo zero
    const u32 seed = game.game_seed;
    EXPECT_EQ(thing_new_effect_element(&here, 4, 1), nullptr);
    // The ranges are checked before the first draw, so a bad row costs no random step.
    EXPECT_EQ(val(game.game_seed), seed);
    EXPECT_EQ(val(game.things_in_use), 0);
    EXPECT_NE(val(std::string(report_error_last()).find("empty range")), std::string::npos);
    // The size range is now the single value 100 and valid, which leaves the lifetime range, 30
    // down to 20, as the one reason to refuse.
    k.size_min = 100;
    k.lifetime_min = 30;
    k.lifetime_max = 20;
    EXPECT_EQ(thing_new_effect_element(&here, 4, 1), nullptr);
    EXPECT_EQ(val(game.game_seed), seed);

    // A growing kind whose animation takes no turn at all (speed 0): no division by zero.
    k.lifetime_min = 0;
    // With no lifetime range the lifetime would come from the animation, and at speed 0 that would
    // divide by zero. The element must get lifetime 0 and no growth instead.
    k.lifetime_max = 0;
    k.speed_min = 0;
    k.speed_max = 0;
    k.grows = 1;
    Thing* t = thing_new_effect_element(&here, 4, 1);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(val(t->health), 0);
    EXPECT_EQ(val(t->size_change), 0);
    EXPECT_EQ(val(t->sprite_size), 100);
    // A growing kind with a lifetime: (largest - smallest) / lifetime, doubled when it
    // also shrinks.
    k.size_max = 300;
    // A range of one value makes the lifetime certain, 20 turns, so the growth can be worked out:
    // (300 - 100) / 20 = 10 a turn.
    k.lifetime_min = 20;
    k.lifetime_max = 20;
    t = thing_new_effect_element(&here, 4, 1);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(val(t->size_change), 10);
    EXPECT_EQ(val(t->size_min), 100);
    EXPECT_EQ(val(t->size_max), 300);
    // A growing element starts at its smallest size and not at one drawn from the range.
    EXPECT_EQ(val(t->sprite_size), 100);
    k.grows_and_shrinks = 1;
    t = thing_new_effect_element(&here, 4, 1);
    ASSERT_NE(t, nullptr);
    // It has to go up and come back within the same 20 turns, so it changes by 2 * 200 / 20 = 20 a
    // turn.
    EXPECT_EQ(val(t->size_change), 20);
    EXPECT_EQ(val(t->draw_mode_flags & 0x02), 0x02);
}

TEST_F(Create, ChangeEffectElementKindDrawsSpeedFirst) {
    const frame_table::Installed frames; // graphic 55, a rest, has one frame a view
    ASSERT_TRUE(frames.taken);
    EffectElementKindInfo& k = effect_element_kind_info[4];
    k = EffectElementKindInfo{};
    k.graphic = -1;
    Thing* t = thing_new_effect_element(&here, 4, 1);
    ASSERT_NE(t, nullptr);
    // This is the same row as k. The living element was made from the old values, and changing it
    // to kind 4 again makes it take up the new ones.
    EffectElementKindInfo& n = effect_element_kind_info[4];
    n.graphic = 55;
    n.size_min = 1000;
    n.size_max = 1999;
    n.speed_min = 10;
    n.speed_max = 19;
    n.lifetime_min = 5;
    n.lifetime_max = 9;
    n.fall_acceleration = 7;
    const u32 seed = game.game_seed;
    thing_change_effect_element_kind(t, 4);
    EXPECT_EQ(val(steps_between(seed, game.game_seed)), 3);
    // The order here is speed, size, lifetime, while a new element draws its size first. The
    // ranges hold 10, 1000 and 5 values, so a changed order gives other numbers.
    EXPECT_EQ(val(t->animation_speed), 10 + draw_from(seed, 1, 10));
    EXPECT_EQ(val(t->sprite_size), 1000 + draw_from(seed, 2, 1000));
    EXPECT_EQ(val(t->health), 5 + static_cast<s32>(draw_from(seed, 3, 5)));
    EXPECT_EQ(val(t->animation), 55);
    EXPECT_EQ(val(t->fall_acceleration), 7);
    EXPECT_EQ(val(t->frame_count), 1);
    // An empty range leaves the element as it is and draws nothing.
    n.speed_min = 30;
    // The speed range now runs from 30 down to 19 and is empty. The check must come before any
    // field is written, or the element would be left half changed.
    const u32 seed2 = game.game_seed;
    thing_change_effect_element_kind(t, 4);
    EXPECT_EQ(val(game.game_seed), seed2);
    EXPECT_EQ(val(t->animation_speed), 10 + draw_from(seed, 1, 10));
}

// ---- Other classes ------------------------------------------------------------------

TEST_F(Create, Shot) {
    // The fields get values that differ from one another, so that one copied to the wrong place is
    // noticed.
    ShotKindInfo& s = shot_kind_info[2];
    s = ShotKindInfo{};
    s.health = 60;
    s.damage = 35;
    s.byte_33 = 9;
    s.bounce_factor = 4;
    s.graphic = 88;
    s.sprite_size = 150;
    s.footprint = 20;
    s.height = 30;
    s.floor_decay = 11;
    s.air_decay = 12;
    s.draw_mode = 3;
    Thing* t = thing_new_shot(&here, 2, 1);
    expect_common(t, TCls_Shot, 2, 1);
    EXPECT_EQ(val(t->shot_damage), 35);
    EXPECT_EQ(val(t->health), 60);
    EXPECT_EQ(val(t->field_33), 9);
    EXPECT_EQ(val(t->bounce_factor), 4);
    EXPECT_EQ(val(t->animation), 88);
    // The row has no part in this: a shot's animation runs at 256, one frame a turn.
    EXPECT_EQ(val(t->animation_speed), 256);
    EXPECT_EQ(val(t->sprite_size), 150);
    EXPECT_EQ(val(t->collision_width), 20);
    EXPECT_EQ(val(t->height), 30);
    // The draw mode takes up bits 4 and 5, and 3 fills both.
    EXPECT_EQ(val((t->draw_flags >> 4) & 3), 3);
    EXPECT_TRUE(on_map(t));
    EXPECT_EQ(thing_new_shot(&here, SHOT_KINDS_COUNT, 1), nullptr);
}

TEST_F(Create, DeadCreatures) {
    const frame_table::Installed frames;
    ASSERT_TRUE(frames.taken);
    // A height well above the floor, to show that the body is put down on it; the floor of an
    // empty column is 0.
    MapPosition p{here.x, here.y, 900};
    Thing* t = thing_new_dead_creature(&p, 3, DEAD_CREATURE_LYING, 1, 9);
    expect_common(t, TCls_DeadCreature, 3, 1);
    EXPECT_EQ(val(p.z), 0); // the caller's position too
    EXPECT_EQ(val(t->position.z), 0);
    EXPECT_EQ(val(t->dead_exp_level), 9);
    // Level 0 gives 300, as the dying body below shows, and a level adds 15: 300 + 9 * 15 = 435.
    EXPECT_EQ(val(t->sprite_size), 435);
    // State 2 is a lying body; one that is still dying has state 1.
    EXPECT_EQ(val(t->active_state), 2);
    EXPECT_EQ(val(t->animation_speed), 256);
    EXPECT_EQ(val(t->fall_acceleration), 16);
    EXPECT_EQ(val(t->floor_decay), 204);
    EXPECT_EQ(val(t->footprint), 0);
    EXPECT_TRUE(on_map(t));
    Thing* dying = thing_new_dead_creature(&p, 3, DEAD_CREATURE_DYING, 1, 0);
    ASSERT_NE(dying, nullptr);
    EXPECT_EQ(val(dying->active_state), 1);
    EXPECT_EQ(val(dying->animation_speed), 128);
    // Each frame at speed 128 takes 2 turns; the kind's dying graphic (its hurt graphic,
    // 18 for kind 3) has one frame a view.
    EXPECT_EQ(val(dying->animation), 18);
    // Speed 128 is half a frame a turn, so the single frame takes 2 turns, and three times that is
    // 6.
    EXPECT_EQ(val(dying->health), 3 * 2 * 1);
    EXPECT_EQ(val(dying->sprite_size), 300);
    // The dispatcher makes a dying body of level 0 and leaves the caller's position alone.
    const MapPosition q{here.x, here.y, 700};
    // The dispatcher takes a position it may not change, so the floor height must go into a copy,
    // and it has no argument for a level.
    Thing* d = thing_new_by_class(&q, TCls_DeadCreature, 3, 1, -1);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(val(d->active_state), 1);
    EXPECT_EQ(val(d->dead_exp_level), 0);
    EXPECT_EQ(val(q.z), 700);
}

TEST_F(Create, DoorsStandAtTheirSlabCentre) {
    DoorKindInfo& k = door_kind_info[2];
    // The health differs with the orientation, so the loop below can tell which entry was used.
    k.orientation[0].health = 500;
    k.orientation[1].health = 700;
    // Goes over the nine subtiles of one slab. Wherever in the slab a door is asked for, it must
    // stand at the same centre.
    for (int dx = 0; dx < 3; ++dx)
        for (int dy = 0; dy < 3; ++dy) {
            // The offsets 17 and 250 lie near the two ends of a subtile, so rounding to the
            // nearest subtile instead of cutting down to the slab would show.
            const MapPosition p{static_cast<u16>((30 + dx) * 256 + 17),
                                static_cast<u16>((60 + dy) * 256 + 250), 55};
            // The low bits of dy and dx choose orientation and lock: dy 0, 1, 2 gives orientation
            // 0, 1, 0 and so health 500, 700, 500.
            Thing* t = thing_new_door(&p, 2, static_cast<u8>(dy & 1), 1, static_cast<u8>(dx & 1));
            expect_common(t, TCls_Door, 2, 1);
            // A slab is 3 * 256 = 768 units wide and 384 is half of it. Subtiles 30 to 32 are slab
            // 10, and 60 to 62 are slab 20.
            EXPECT_EQ(val(t->position.x), 10 * 768 + 384);
            EXPECT_EQ(val(t->position.y), 20 * 768 + 384);
            // The height is fixed; the 55 that was passed in is not used.
            EXPECT_EQ(val(t->position.z), 384);
            EXPECT_EQ(val(t->door_orientation), dy & 1);
            EXPECT_EQ(val(t->door_locked), dx & 1);
            EXPECT_EQ(val(t->health), (dy & 1) ? 700 : 500);
            EXPECT_EQ(val(t->active_state), 2);
            EXPECT_EQ(val(t->draw_flags & 0x01), 0x01);
        }
    EXPECT_EQ(val(game.dungeons[1].door_count), 9);
    ASSERT_NE(thing_new_door(&here, 2, 0, 5, 0), nullptr); // neutral: not counted
    EXPECT_EQ(val(game.dungeons[1].door_count), 9);
    // Kinds and orientations outside the table are refused.
    EXPECT_EQ(thing_new_door(&here, 0, 0, 1, 0), nullptr);
    // Door kinds start at 1, so 0 was refused above just as the first number past the table is
    // here.
    EXPECT_EQ(thing_new_door(&here, DOOR_KINDS_COUNT, 0, 1, 0), nullptr);
    EXPECT_EQ(thing_new_door(&here, 2, 2, 1, 0), nullptr);
    // The dispatcher has no arguments for an orientation or a lock, so it makes no doors.
    EXPECT_EQ(thing_new_by_class(&here, TCls_Door, 2, 1, -1), nullptr); // not through the dispatcher
}

TEST_F(Create, Trap) {
    TrapKindInfo& k = trap_kind_info[3];
    // As the row is emptied, random_start_frame is 0 and the first trap must make no draw.
    k = TrapKindInfo{};
    k.graphic = 66;
    k.anim_speed = 128;
    k.sprite_size = 280;
    k.footprint = 40;
    k.height = 50;
    k.health = 90;
    k.draw_flag_02 = 1;
    u32 seed = game.game_seed;
    Thing* t = thing_new_trap(&here, 3, 2);
    expect_common(t, TCls_Trap, 3, 2);
    EXPECT_EQ(val(steps_between(seed, game.game_seed)), 0);
    EXPECT_EQ(val(t->animation), 66);
    EXPECT_EQ(val(t->animation_speed), 128);
    EXPECT_EQ(val(t->sprite_size), 280);
    EXPECT_EQ(val(t->health), 90);
    EXPECT_EQ(val(t->trap_shots), 0);
    // A new trap takes the current turn as its rearm turn.
    EXPECT_EQ(val(t->trap_rearm_turn), 777);
    // The 0x02 comes from the row; 0x20 is draw mode 2 in bits 4 and 5, which the row does not ask
    // for.
    EXPECT_EQ(val(t->draw_flags & 0x32), 0x22);
    EXPECT_EQ(val(t->collision_width), 40);
    EXPECT_TRUE(on_map(t));
    k.random_start_frame = 1;
    seed = game.game_seed;
    ASSERT_NE(thing_new_trap(&here, 3, 2), nullptr);
    EXPECT_EQ(val(steps_between(seed, game.game_seed)), 1);
    EXPECT_EQ(thing_new_trap(&here, TRAP_KINDS_COUNT, 2), nullptr);
}

TEST_F(Create, GeneratorAmbientSoundAndCaveIn) {
    // The third argument is wider than a byte and is split over class_data, low byte first: 0x34,
    // then 0x12. The parent is kept as given.
    Thing* g = thing_new_effect_generator(&here, 3, 0x1234, 1, 17);
    expect_common(g, TCls_EffectGen, 3, 1, false);
    EXPECT_EQ(val(g->parent), 17);
    EXPECT_EQ(val(g->class_data[0] | (g->class_data[1] << 8)), 0x1234);
    EXPECT_EQ(val(g->health), -1);
    EXPECT_EQ(val(g->draw_flags & 0x01), 0x01);
    EXPECT_TRUE(on_map(g));
    EXPECT_EQ(val(thing_new_effect_generator(&here, 3, 1, 1, -1)->parent), 0xFFFF);

    // expect_common would fail for an ambient sound: its creation turn stays 0 and it is not
    // linked onto the map, though it is in its class list.
    Thing* a = thing_new_ambient_sound(&here, 2, 5);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(val(a->thing_class), TCls_AmbientSnd);
    EXPECT_EQ(val(a->creation_turn), 0u);
    EXPECT_EQ(val(a->in_use_flags & TF_ON_MAP), 0);
    EXPECT_EQ(val(a->in_use_flags & TF_IN_CLASS_LIST), TF_IN_CLASS_LIST);
    EXPECT_EQ(val(a->draw_flags & 0x01), 0x01);

    // This time becomes the cave-in's health and its owner's camera shake. 333 is 256 + 77, so it
    // needs both bytes of class_data, 77 and 1.
    game.magic_stats[7].time = 333;
    const MapPosition p{40 * 256 + 5, 50 * 256 + 9, 0};
    Thing* c = thing_new_cave_in(&p, 6, 2);
    // The model is 0 although 6 was passed: that argument goes into class_data[4].
    expect_common(c, TCls_CaveIn, 0, 2);
    // The position is kept as whole subtiles: 40 * 256 + 5 shifted down by 8 is 40, and the 5 is
    // dropped.
    EXPECT_EQ(val(c->class_data[0]), 40);
    EXPECT_EQ(val(c->class_data[1]), 50);
    EXPECT_EQ(val(c->class_data[2] | (c->class_data[3] << 8)), 333);
    EXPECT_EQ(val(c->class_data[4]), 6);
    EXPECT_EQ(val(c->health), 333);
    EXPECT_EQ(val(game.dungeons[2].camera_shake_turns), 333u);
    // The neutral player has no dungeon to shake, so the owner must be checked before the dungeon
    // is looked up.
    ASSERT_NE(thing_new_cave_in(&p, 6, 5), nullptr); // neutral: no camera shake anywhere
}

TEST_F(Create, DispatcherClasses) {
    struct Case {
        s32 cls;
        // Effect generators and doors take arguments that the dispatcher cannot pass on, so they
        // give null like the unused classes. The last four rows are numbers outside the classes on
        // both sides, among them -1, which must not be used as an index.
        bool made;
    } cases[] = {{TCls_Object, true},
                 {TCls_Shot, true},
                 {TCls_EffectElem, true},
                 {TCls_DeadCreature, true},
                 {TCls_Creature, true},
                 {TCls_EffectGen, false},
                 {TCls_Trap, true},
                 {TCls_Door, false},
                 {TCls_Unused10, false},
                 {TCls_Unused11, false},
                 {TCls_AmbientSnd, true},
                 {TCls_CaveIn, true},
                 {0, false},
                 {14, false},
                 {-1, false},
                 {255, false}};
    // Without a graphic the element needs no frame table, which this test does not install.
    effect_element_kind_info[1].graphic = -1;
    for (const auto& c : cases) {
        Thing* t = thing_new_by_class(&here, c.cls, 1, 1, -1);
        // Whether a thing was made is compared first and its class after that, as a refused class
        // has no thing to look into.
        EXPECT_EQ(t != nullptr, val(c.made)) << c.cls;
        if (t) {
            EXPECT_EQ(val(t->thing_class), val(c.cls));
        }
    }
}

} // namespace
