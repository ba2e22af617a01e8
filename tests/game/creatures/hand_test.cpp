// The hand and possession on the built-in level 1: the four pick-up tests over the cases
// that tell them apart (held, off the map, unconscious, dying, carrying, the altar states,
// prisoners in one's own and another's prison, the armageddon, chickens), the slap test,
// the eight things of the hand, taking into the hand, the gold a grab takes from hoards of a
// few sizes, the hand's search, dropping (gold paid or falling as coins, a chicken eaten,
// a creature landing and taking up the job of the room under it), the slap and its timing,
// and the begin and end of possession and of the passenger view.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/core/create.h"
#include "game/core/map.h"
#include "game/core/mapwho.h"
#include "game/core/player.h"
#include "game/core/structs.h"
#include "game/core/tools.h"
#include "game/creatures/creature.h"
#include "game/creatures/anger.h"
#include "game/creatures/hand.h"
#include "game/creatures/instance.h"
#include "game/fabric/light.h"
#include "game/fabric/object.h"
#include "game/fabric/room.h"
#include "tests/game/core/level_start.h"
#include "tests/packed_value.h"

namespace {

// The creature model that make() creates. The slap and possession tests index game.creature_stats
// with the same number, so their expected speed, armour and eye height belong to the creature they
// made.
constexpr s32 kHandWizard = 1;

// Places in these tests are counted in slabs east of the player's heart, on the heart's own row.
// SetUp records the heart's position, and the helpers turn a slab count into map units or
// subtiles. A slab is 3 subtiles of 256 units, hence the 768 in the arithmetic.
class HandLevelOne : public level_start::LevelOneTest {
  protected:
    HandLevelOne() : LevelOneTest("hand") {}
    // The base class loads first, and a fatal failure there ends only its own SetUp, so it has to
    // be asked about before the heart is looked up.
    void SetUp() override {
        LevelOneTest::SetUp();
        if (HasFatalFailure()) return;
        // Index 0 stands for no thing, so a level without a heart stops here instead of giving
        // every test a meaningless position.
        ASSERT_NE(v(game.dungeons[0].heart_thing), 0);
        heart_ = thing_get(game.dungeons[0].heart_thing)->position;
        // A fixed turn that the armageddon cases count against: their start turn of 900 must lie
        // in the past.
        game.GameTurn = 1000;
    }
    // A creature near the heart, on the slab `slabs` slabs east of the heart's.
    Thing* make(s32 owner, u8 state = CrSt_CHOOSING_ACTIVITY, s32 slabs = 2) {
        // Only x is moved; y and z stay the heart's. Two slabs east adds 1536 units, which is 6
        // subtiles.
        MapPosition at = heart_;
        at.x = static_cast<u16>(at.x + 768 * slabs);
        Thing* creature = thing_new_creature(&at, kHandWizard, owner);
        EXPECT_NE(creature, nullptr);
        // After a failed creation the caller still gets something it can dereference: the failure
        // is recorded and the test runs on with thing 0 rather than crashing on null.
        if (!creature) return thing_get(0);
        creature_set_level_full_health(creature, 2);
        // The state comes last, after level and health, so that the creature enters the test in
        // the state asked for.
        initialise_creature_state(creature, state);
        return creature;
    }
    // Shifting by 8 turns map units into subtiles and dividing by 3 turns those into slabs. For
    // example x = 10368 is subtile 40, on slab 13.
    s32 heart_slab_x() const { return (heart_.x >> 8) / 3; }
    // Slab 13 covers subtiles 39 to 41, so 3 * 13 + 1 = 40 is its middle one.
    s32 heart_slab_y() const { return (heart_.y >> 8) / 3; }
    // The centre subtile of the slab `slabs` slabs east of the heart's.
    s32 east_x(s32 slabs) const { return 3 * (heart_slab_x() + slabs) + 1; }
    s32 centre_y() const { return 3 * heart_slab_y() + 1; }
    // An object of the model for the owner at the centre of the slab `slabs` east.
    Thing* object(s32 model, s32 owner, s32 slabs) {
        // Adding 128 puts the object in the middle of the subtile: subtile 40 becomes 40 * 256 +
        // 128 = 10368. The height is filled in afterwards because the floor lookup needs x and y
        // first.
        MapPosition at{static_cast<u16>(east_x(slabs) * 256 + 128), static_cast<u16>(centre_y() * 256 + 128), 0};
        at.z = static_cast<u16>(get_floor_height_at(&at));
        Thing* t = thing_new_object(&at, model, owner, -1);
        EXPECT_NE(t, nullptr);
        return t ? t : thing_get(0);
    }
    // Counts the objects of the model on the map.
    static int objects_of_model(s32 model) {
        // Walks the whole thing table from 1, skipping the nil thing. Where a thing stands is not
        // looked at, just whether it is in use and its class and model, so the result is best used
        // as a difference between two counts.
        int n = 0;
        for (u32 i = 1; i < THINGS_COUNT; ++i) {
            const Thing* t = thing_get(i);
            if ((t->in_use_flags & TF_IN_USE) && t->thing_class == TCls_Object && t->model == model) ++n;
        }
        return n;
    }

    MapPosition heart_{};
};

// ---- Pick-up tests ----------------------------------------------------------------------

struct PickCase {
    const char* words;
    s32 owner; // of the creature
    // The second state is the one that follows a walk; the sacrifice case needs it, since its
    // creature is still walking there.
    u8 state, continue_state;
    u8 in_use_flags;  // added
    u8 motion_flags;  // added
    // Since 0 means leave alone, a creature without health is asked for with -1.
    s16 health;       // 0: as made
    bool carries;     // carries another thing
    s32 prison_owner; // -1 none: the creature stands in a prison of that player
    s32 armageddon;   // 0 none, 1 struck, 2 counting down
    // The expected answers, in the order of the calls in the loop: can_pick_up_thing,
    // can_pick_up_own_creature, thing_is_pickable_by_player and creature_is_queryable_by_player,
    // all asked for player 0.
    int pick, own, pickable, queryable;
};

TEST_F(HandLevelOne, ThePickUpTestsTellTheirCasesApart) {
    // Player 0's prison two slabs east of the heart, player 1's four slabs east.
    const u16 py = static_cast<u16>(3 * heart_slab_y() + 1);
    // The prison cases depend on both rooms standing, so a failed placement ends the test here
    // instead of showing up as wrong answers further down.
    ASSERT_NE(room_place_slab(0, RoK_PRISON, static_cast<u16>(3 * (heart_slab_x() + 2) + 1), py), nullptr);
    ASSERT_NE(room_place_slab(1, RoK_PRISON, static_cast<u16>(3 * (heart_slab_x() + 4) + 1), py), nullptr);
    // The first row is the baseline, where all four tests say yes; the others show which answers
    // turn. A creature that carries something fails the first test alone, one without health fails
    // the first two, and one walking to its sacrifice can still be queried. An enemy in the
    // player's prison is the reverse: the first test accepts it and the other three refuse.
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
    // Serves as the carried thing. It stands one slab east, apart from the slabs where the cases
    // put their creatures.
    Thing* other = make(0, CrSt_CHOOSING_ACTIVITY, 1);
    for (const PickCase& c : cases) {
        // Slabs 2 and 4 are the two prisons. A case without a prison uses slab 6, so that neither
        // room is under its creature.
        const s32 slabs = c.prison_owner == 0 ? 2 : c.prison_owner == 1 ? 4 : 6;
        Thing* t = make(c.owner, c.state, slabs);
        // These changes follow make(), because initialising the state comes last in there and
        // could otherwise overwrite them.
        t->continue_state = c.continue_state;
        t->in_use_flags |= c.in_use_flags;
        t->motion_flags |= c.motion_flags;
        if (c.health != 0) t->health = c.health;
        if (c.carries) creature_control_get(t->control_number)->carried_thing = other->index;
        // With the turn at 1000, a start at 900 and a countdown of 50 give 950, already past, so
        // the armageddon has struck. A countdown of 500 gives 1400, which is still to come. A
        // start turn of 0 means there is none.
        game.armageddon_start_turn = c.armageddon ? 900 : 0;
        game.armageddon_countdown = c.armageddon == 1 ? 50 : 500;
        EXPECT_EQ(can_pick_up_thing(0, t), v(c.pick)) << c.words;
        EXPECT_EQ(can_pick_up_own_creature(t, 0), v(c.own)) << c.words;
        EXPECT_EQ(thing_is_pickable_by_player(t, 0), v(c.pickable)) << c.words;
        EXPECT_EQ(creature_is_queryable_by_player(t, 0), v(c.queryable)) << c.words;
        // Leave nothing behind that the next case could meet.
        creature_control_get(t->control_number)->carried_thing = 0;
        // The flag was set directly, without the creature entering hand_things, so clearing the
        // bit undoes the case completely.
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

// All the creatures here stand on slab 2, inside player 0's prison, whichever room they are tied
// to. What changes between the prisoner rows is work_room, so the answers show that the room's
// owner decides and not the ground. The idle enemy standing on that same ground is refused.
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
        // Null means the creature has no work room; it is stored in the creature's control as room
        // index 0.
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
    // One more than the hand can hold, so that the ninth add meets a full hand.
    Thing* made[9];
    for (int i = 0; i < 9; ++i) made[i] = make(0);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(hand_add_thing(made[i], 0), 1) << i;
    EXPECT_EQ(hand_add_thing(made[8], 0), 0);
    EXPECT_EQ(v(dungeon->hand_count), 8);
    // New things go in at the front and push the rest back: slot 0 holds made[7], the last one
    // accepted, and slot 7 holds made[0].
    for (int i = 0; i < 8; ++i) EXPECT_EQ(v(dungeon->hand_things[i]), v(made[7 - i]->index)) << i;
}

TEST_F(HandLevelOne, TakingIntoTheHandChecksFirstAndAFullHandChangesNothing) {
    Dungeon* dungeon = &game.dungeons[0];
    Thing* wizard = make(0);
    // Makes sure the wizard really is listed first on its subtile. Otherwise the later check that
    // it is gone from there could pass without the hand having removed anything.
    const u16 under = mapwho_first_thing(wizard->position.x >> 8, wizard->position.y >> 8);
    EXPECT_EQ(under, v(wizard->index));
    EXPECT_EQ(put_thing_into_hand(wizard, 0), 1);
    EXPECT_EQ(v(wizard->active_state), CrSt_IN_HAND);
    EXPECT_NE(wizard->in_use_flags & TF_IN_HAND, 0);
    // This bit is set while the thing is held and must be clear again after thing_put_on_map.
    EXPECT_NE(wizard->draw_flags & 0x01, 0);
    // A held creature keeps its old position, so the same subtile can be asked again; the creature
    // has merely left that subtile's list.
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
    // The refused chicken and enemy have left no trace in the hand; the wizard is still the one
    // thing held.
    EXPECT_EQ(v(dungeon->hand_count), 1);

    // With eight held, a ninth creature keeps its state and its place on the map.
    for (int i = 0; i < 7; ++i) hand_add_thing(make(0), 0);
    ASSERT_EQ(v(dungeon->hand_count), 8);
    Thing* ninth = make(0);
    EXPECT_EQ(put_thing_into_hand(ninth, 0), 0);
    // An unchanged state shows that the room in the hand is checked before the creature is given
    // its in-hand state. In the other order a refused creature would stay on the map believing it
    // was held.
    EXPECT_EQ(v(ninth->active_state), CrSt_CHOOSING_ACTIVITY);
    EXPECT_EQ(ninth->in_use_flags & TF_IN_HAND, 0);

    // Back on the map: listed on its subtile again, shown, no longer held.
    thing_put_on_map(wizard);
    EXPECT_EQ(wizard->in_use_flags & TF_IN_HAND, 0);
    EXPECT_EQ(wizard->draw_flags & 0x01, 0);
    EXPECT_EQ(mapwho_first_thing(wizard->position.x >> 8, wizard->position.y >> 8), v(wizard->index));
}

// ---- Gold from hoards --------------------------------------------------------------------

TEST_F(HandLevelOne, EachGrabTakesTheHoardsPortion) {
    // A treasure room of three slabs east of the heart, a hoard on its middle slab each case.
    Room* room = nullptr;
    // The three slabs lie side by side; the room kept is the one returned for the last slab, and
    // the hoard then goes on the middle one.
    for (s32 slabs = 1; slabs <= 3; ++slabs)
        room = room_place_slab(0, RoK_TREASURE, static_cast<u16>(east_x(slabs)), static_cast<u16>(centre_y()));
    ASSERT_NE(room, nullptr);
    ASSERT_EQ(room->kind, RoK_TREASURE);
    Dungeon* dungeon = &game.dungeons[0];
    struct {
        const char* words;
        s32 hoard;
        // A portion is a quarter of the hoard plus one, but at least 100; at 396 the two are
        // equal, since 396 / 4 + 1 = 100. For 720 it is 181, and three grabs leave 720 - 543 =
        // 177. For 500 it is 126, then 126 again: worked out afresh from the remaining 374 it
        // would be 94, raised to 100, so the first portion must be remembered.
        std::vector<s32> grabs; // what each grab takes, until the hoard is gone
    } cases[] = {
        {"a hoard below the least portion goes whole", 60, {60}},
        {"a small hoard gives the least portion of 100", 250, {100, 100, 50}},
        {"a quarter and one above 396", 720, {181, 181, 181, 177}},
        {"the portion of the first grab holds for the hoard", 500, {126, 126, 126, 122}},
    };
    for (const auto& c : cases) {
        MapPosition at{static_cast<u16>(east_x(2) * 256 + 128), static_cast<u16>(centre_y() * 256 + 128), 0};
        at.z = static_cast<u16>(get_floor_height_at(&at));
        Thing* hoard = gold_hoard_create(room, &at, c.hoard);
        ASSERT_NE(hoard, nullptr) << c.words;
        // The amounts below hold only if the hoard was created with the full sum asked for.
        ASSERT_EQ(s32(hoard->gold_amount), c.hoard) << c.words;
        // Read after the hoard is made, so that the drop at the end is exactly the hoard's amount.
        const s32 total = dungeon->gold_total;
        s32 taken_in_all = 0;
        for (size_t i = 0; i < c.grabs.size(); ++i) {
            // Empties the hand between grabs, so that earlier gold does not take up its eight
            // places.
            dungeon->hand_count = 0;
            ASSERT_EQ(put_thing_into_hand(hoard, 0), 1) << c.words << ", grab " << i;
            // The hand receives a separate piece of loose gold and the hoard stays on its slab
            // with the rest, which is why the same hoard pointer can be grabbed again. The newest
            // piece is in slot 0.
            const Thing* gold = thing_get(dungeon->hand_things[0]);
            EXPECT_TRUE(object_is_loose_gold(gold)) << c.words;
            EXPECT_EQ(s32(gold->gold_amount), c.grabs[i]) << c.words << ", grab " << i;
            taken_in_all += s32(gold->gold_amount);
        }
        // The last grab emptied the hoard, which is gone; the keeper's gold went with it.
        EXPECT_EQ(gold_hoard_find_at(at.x >> 8, at.y >> 8), nullptr) << c.words;
        EXPECT_EQ(taken_in_all, c.hoard) << c.words;
        EXPECT_EQ(v(dungeon->gold_total), total - c.hoard) << c.words;
        // The room's store must be back at nothing as well, which also leaves the slab free for
        // the next case.
        EXPECT_EQ(v(room->stored_amount), 0) << c.words;
    }
}

// ---- The hand's search ------------------------------------------------------------------

TEST_F(HandLevelOne, TheHandFindsTheNearestThingItMayTakeOrSlap) {
    Thing* near = make(0, CrSt_CHOOSING_ACTIVITY, 2);
    Thing* enemy = make(1, CrSt_CHOOSING_ACTIVITY, 2);
    // The enemy stands on the pointer; the player's creature a little aside on the same slab.
    MapPosition pointer = enemy->position;
    // The map lists things by subtile, so the creature leaves its old list before x changes and
    // joins the new one afterwards. Moving it while listed would leave it under the wrong subtile.
    mapwho_remove_thing(near);
    near->position.x = static_cast<u16>(near->position.x + 256);
    mapwho_place_thing(near);
    // The enemy is nearer, at distance zero, yet the creature one subtile away is returned: things
    // the player may not take are passed over before distances are compared.
    EXPECT_EQ(find_nearest_thing_for_hand(0, &pointer), near);
    EXPECT_EQ(find_nearest_slappable_thing(0, &pointer), near);
    // Held, or out of reach of the nine subtiles, the creature is not found.
    near->in_use_flags |= TF_IN_HAND;
    EXPECT_EQ(find_nearest_thing_for_hand(0, &pointer), nullptr);
    near->in_use_flags &= static_cast<u8>(~TF_IN_HAND);
    // Two subtiles west. The player's creature stood one subtile east of the pointer and is then
    // three away, while the nine subtiles searched reach one to each side.
    pointer.x = static_cast<u16>(pointer.x - 512);
    EXPECT_EQ(find_nearest_thing_for_hand(0, &pointer), nullptr);
    // A chicken of the player is taken and slapped, the nearer of two is found.
    Thing* chicken = object(ObM_CHICKEN, 0, 2);
    pointer = chicken->position;
    EXPECT_EQ(find_nearest_thing_for_hand(0, &pointer), chicken);
    EXPECT_EQ(find_nearest_slappable_thing(0, &pointer), chicken);
    // Unrevealed ground hides what stands on it.
    const s32 sx = chicken->position.x >> 8, sy = chicken->position.y >> 8;
    // Takes the reveal bit from the chicken's subtile alone. Another thing nearby may still be
    // found, so the check below rules out the chicken and does not ask for null.
    game.map_elements[sy * MAP_SUBTILES + sx].data &= ~(u32{1} << 28);
    EXPECT_NE(find_nearest_thing_for_hand(0, &pointer), chicken);
}

// ---- Dropping ------------------------------------------------------------------------------

TEST_F(HandLevelOne, DroppedGoldPaysACreatureButFallsAsCoinsOnAnImp) {
    Player* player = player_get(0);
    Dungeon* dungeon = &game.dungeons[0];
    // Gold onto an IMP: no pay, eight coins fall, the first with the gold.
    Thing* imp = thing_new_creature(&heart_, CREATURE_MODEL_IMP, 0);
    ASSERT_NE(imp, nullptr);
    Thing* gold = object(ObM_GOLD_PILE, game.neutral_player_number, 2);
    // The amount is set after creation, so the sum that the coins must add up to is known exactly.
    gold->gold_amount = 300;
    ASSERT_EQ(put_thing_into_hand(gold, 0), 1);
    // Counted before the drop, so that only the coins it adds are measured.
    const int coins = objects_of_model(ObM_SPILLED_GOLD);
    // Names the creature the gold is dropped on; drop_thing_from_hand itself is given just the
    // player and a subtile.
    player->thing_under_hand = imp->index;
    ASSERT_EQ(drop_thing_from_hand(0, east_x(2), centre_y(), 1), 1);
    EXPECT_EQ(objects_of_model(ObM_SPILLED_GOLD), coins + 8);
    // The pile is used up: its value passes to the coins and the thing itself is freed.
    EXPECT_EQ(gold->in_use_flags & TF_IN_USE, 0);
    EXPECT_EQ(v(dungeon->hand_count), 0);
    s32 coin_gold = 0;
    for (u32 i = 1; i < THINGS_COUNT; ++i) {
        const Thing* t = thing_get(i);
        if ((t->in_use_flags & TF_IN_USE) && t->thing_class == TCls_Object && t->model == ObM_SPILLED_GOLD)
            coin_gold += s32(t->gold_amount);
    }
    // The loop adds up all spilled gold in the thing table, so this also relies on none with any
    // value lying about before the drop.
    EXPECT_EQ(coin_gold, 300);
    // The last thing gone, the hand's drop instance runs.
    EXPECT_EQ(v(player->player_instance_id), PlInst_HAND_DROP);

    struct {
        const char* words;
        u8 state;
        u8 paydays_owed;
        // One dropped pile settles one payday: 2 owed becomes 1, and 1 becomes 0. With nothing
        // owed it is noted as one payday paid in advance.
        int owed_after, prepaid_after;
        // Whether the creature must have left its state after being paid. The idle one is not
        // checked, since staying idle would be just as right.
        bool starts_afresh;
    } cases[] = {
        {"a creature seeking its pay is paid a payday", CrSt_SEEKING_PAY, 2, 1, 0, true},
        {"a creature taking its pay is paid a payday", CrSt_TAKING_PAY, 1, 0, 0, true},
        {"an idle creature is paid in advance", CrSt_CHOOSING_ACTIVITY, 0, 0, 1, false},
    };
    for (const auto& c : cases) {
        Thing* wizard = make(0, c.state, 2);
        CreatureControl* k = creature_control_get(wizard->control_number);
        k->paydays_owed = c.paydays_owed;
        // Anger kinds are numbered from 1 and the array from 0, hence the minus one. Starting at
        // 500 makes the zero checked later prove that the pay calmed the creature.
        k->anger_levels[ANGER_PAY - 1] = 500;
        Thing* pay = object(ObM_GOLD_PILE, game.neutral_player_number, 2);
        pay->gold_amount = 100;
        // The previous drop left the drop instance running on the player; it is cleared so that
        // each case begins from the same point.
        player->player_instance_id = 0;
        ASSERT_EQ(put_thing_into_hand(pay, 0), 1) << c.words;
        player->thing_under_hand = wizard->index;
        ASSERT_EQ(drop_thing_from_hand(0, east_x(2), centre_y(), 1), 1) << c.words;
        EXPECT_EQ(pay->in_use_flags & TF_IN_USE, 0) << c.words;
        EXPECT_EQ(v(k->paydays_owed), c.owed_after) << c.words;
        EXPECT_EQ(v(k->paydays_prepaid), c.prepaid_after) << c.words;
        for (int kind = 0; kind < ANGER_KINDS_COUNT; ++kind)
            EXPECT_EQ(v(k->anger_levels[kind]), 0u) << c.words << ", anger kind " << kind + 1;
        if (c.starts_afresh) {
            EXPECT_NE(v(wizard->active_state), c.state) << c.words;
        }
    }
}

TEST_F(HandLevelOne, AChickenDroppedOnACreatureIsEaten) {
    Player* player = player_get(0);
    Dungeon* dungeon = &game.dungeons[0];
    Thing* wizard = make(0, CrSt_CHOOSING_ACTIVITY, 2);
    Thing* chicken = object(ObM_CHICKEN, 0, 3);
    ASSERT_EQ(put_thing_into_hand(chicken, 0), 1);
    // Noted before the drop, because the check is on the keeper's tally growing by one.
    const s32 eaten = dungeon->chickens_eaten;
    player->thing_under_hand = wizard->index;
    ASSERT_EQ(drop_thing_from_hand(0, east_x(2), centre_y(), 1), 1);
    EXPECT_EQ(chicken->in_use_flags & TF_IN_USE, 0);
    EXPECT_EQ(v(dungeon->chickens_eaten), eaten + 1);

    // With no creature under the hand the chicken falls, flapping, and comes to rest.
    Thing* second = object(ObM_CHICKEN, 0, 3);
    // Remembered before the chicken is taken, since being dropped puts it into another state and
    // this one must be waiting in continue_state for when it has landed.
    const u8 state = second->active_state;
    ASSERT_EQ(put_thing_into_hand(second, 0), 1);
    // The wizard is still noted as under the hand from the first drop; without this the second
    // chicken would be dropped on it too.
    player->thing_under_hand = 0;
    ASSERT_EQ(drop_thing_from_hand(0, east_x(2), centre_y(), 1), 1);
    EXPECT_NE(second->in_use_flags & TF_IN_USE, 0);
    EXPECT_EQ(second->in_use_flags & TF_IN_HAND, 0);
    EXPECT_EQ(v(second->active_state), ObS_DROPPED);
    EXPECT_EQ(v(second->continue_state), state);
    EXPECT_GT(s32(second->position.z), s32(get_floor_height_at(&second->position)));
}

TEST_F(HandLevelOne, ADroppedCreatureLandsAndTakesUpTheJobOfTheRoomUnderIt) {
    Player* player = player_get(0);
    Dungeon* dungeon = &game.dungeons[0];
    Room* post = room_place_slab(0, RoK_GUARDPOST, static_cast<u16>(east_x(2)), static_cast<u16>(centre_y()));
    ASSERT_NE(post, nullptr);
    // Made one slab away from the guard post, so that reaching it and taking up its job can only
    // come from the drop.
    Thing* wizard = make(0, CrSt_CHOOSING_ACTIVITY, 1);
    ASSERT_EQ(put_thing_into_hand(wizard, 0), 1);
    player->thing_under_hand = 0;
    ASSERT_EQ(drop_thing_from_hand(0, east_x(2), centre_y(), 1), 1);
    EXPECT_EQ(v(wizard->active_state), CrSt_DROPPED_FROM_HAND);
    // Checked before any turn is run, as the game turn moves on in run_until.
    EXPECT_EQ(v(dungeon->last_drop_turn), v(game.GameTurn));
    EXPECT_EQ(wizard->position.x >> 8, east_x(2));
    // The creature is let go above the floor and has to fall, which is why its landing takes
    // turns.
    EXPECT_GT(s32(wizard->position.z), s32(get_floor_height_at(&wizard->position)));
    const s32 turns = run_until(100, [&] { return wizard->active_state != CrSt_DROPPED_FROM_HAND; });
    // run_until gives the number of turns it ran, so a result below the limit of 100 means the
    // creature landed and did not merely run out of time.
    EXPECT_LT(turns, 100);
    EXPECT_EQ(v(creature_control_get(wizard->control_number)->assigned_job), job_of_room_kind(RoK_GUARDPOST));
    EXPECT_EQ(creature_control_get(wizard->control_number)->control_flags & CCF_AWAY_FROM_HOME, 0);

    // Another player's ground, or rock, refuses the drop and the hand keeps what it holds.
    Thing* second = make(0, CrSt_CHOOSING_ACTIVITY, 1);
    ASSERT_EQ(put_thing_into_hand(second, 0), 1);
    // The map is stored row by row, so this is the slab three east of the heart. Giving it to
    // player 1 is all that turns valid ground into ground that refuses the drop.
    game.SlabMap[heart_slab_y() * MAP_SLABS + heart_slab_x() + 3].owner = 1;
    EXPECT_EQ(drop_thing_from_hand(0, east_x(3), centre_y(), 1), 0);
    EXPECT_EQ(v(dungeon->hand_count), 1);
    // A refused drop must not half release the creature: it is still counted in the hand and still
    // in its in-hand state.
    EXPECT_EQ(v(second->active_state), CrSt_IN_HAND);
}

TEST_F(HandLevelOne, DroppedInThePlayersPrisonItsOwnCreatureIsImprisonedAndACaptiveAttacksTheHeart) {
    Player* player = player_get(0);
    Room* prison = nullptr;
    for (s32 slabs = 2; slabs <= 3; ++slabs)
        prison = room_place_slab(0, RoK_PRISON, static_cast<u16>(east_x(slabs)), static_cast<u16>(centre_y()));
    ASSERT_NE(prison, nullptr);
    // A creature that first has to walk somewhere is in a movement state, with its real purpose in
    // continue_state. This picks whichever of the two tells what the creature is set on, so the
    // checks hold whether or not it has to walk.
    const auto judged = [](const Thing* t) {
        return creature_states[t->active_state].category == CrStC_MOVEMENT ? t->continue_state : t->active_state;
    };
    Thing* own = make(0, CrSt_CHOOSING_ACTIVITY, 1);
    ASSERT_EQ(put_thing_into_hand(own, 0), 1);
    player->thing_under_hand = 0;
    ASSERT_EQ(drop_thing_from_hand(0, east_x(3), centre_y(), 1), 1);
    // The number of turns is not looked at: if the creature had not landed in time, its state
    // would still be the dropped one and the next check would fail.
    run_until(100, [&] { return own->active_state != CrSt_DROPPED_FROM_HAND; });
    EXPECT_EQ(v(judged(own)), CrSt_STARTING_IMPRISONMENT);
    // Set here, whereas the guard post drop leaves the same flag clear.
    EXPECT_NE(creature_control_get(own->control_number)->control_flags & CCF_AWAY_FROM_HOME, 0);

    // A captive of another keeper, taken from the prison and dropped where it can reach the
    // player's heart, goes for the heart.
    Thing* captive = make(1, CrSt_IMPRISONED, 2);
    // An enemy can be taken because it is a prisoner on the player's own prison ground, as the
    // pick-up table shows.
    ASSERT_EQ(can_pick_up_thing(0, captive), 1);
    ASSERT_EQ(put_thing_into_hand(captive, 0), 1);
    ASSERT_EQ(drop_thing_from_hand(0, east_x(3), centre_y(), 1), 1);
    run_until(100, [&] { return captive->active_state != CrSt_DROPPED_FROM_HAND; });
    EXPECT_EQ(v(judged(captive)), CrSt_FIGHTING_OBJECT);
    // The target is the heart of player 0, who dropped it, not that of its own keeper.
    EXPECT_EQ(v(creature_control_get(captive->control_number)->enemy), v(game.dungeons[0].heart_thing));
}

// ---- The slap ----------------------------------------------------------------------------

TEST_F(HandLevelOne, TheSlapSavesTheStatesOnceAndRestartsThePause) {
    Player* player = player_get(0);
    Thing* wizard = make(0, CrSt_SLEEPING);
    CreatureControl* k = creature_control_get(wizard->control_number);
    const CreatureStats& stats = game.creature_stats[kHandWizard];
    // Read before the slap, as the expected loss is worked out from it.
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
    // A divisor of zero stands for a slap that does no damage, and testing it first avoids
    // dividing by zero.
    const s32 damage = stats.slap_damage_divisor ? s32(k->max_health) / stats.slap_damage_divisor : 0;
    // The slap's damage goes through the kind's armour (at least 1 is dealt).
    const s32 dealt = damage > 0 ? std::max((256 - std::min<s32>(stats.armour, 200)) * damage / 256, 1) : 0;
    EXPECT_EQ(s32(wizard->health), s32(health) - dealt);

    // A second slap during the pause restarts it and keeps the first saved states.
    k->slap_pause = 3;
    slap_creature(player, wizard);
    EXPECT_EQ(v(k->slap_pause), 18);
    // If the second slap saved the states again, the slapped state itself would be stored and the
    // creature would have nothing else to go back to.
    EXPECT_EQ(v(k->saved_state), CrSt_SLEEPING);
    EXPECT_EQ(v(wizard->active_state), CrSt_SLAPPED);
}

TEST_F(HandLevelOne, ASlapPausesEighteenTurnsAndItsSpeedLastsTheSlapDuration) {
    hold_level_creatures_away();
    Player* player = player_get(0);
    Thing* wizard = make(0, CrSt_CHOOSING_ACTIVITY, 2);
    CreatureControl* k = creature_control_get(wizard->control_number);
    // The checks below need turns left over after the pause; with a duration of 18 or less there
    // would be no time in which the speed outlasts it.
    ASSERT_GT(v(game.slap_duration), 18);
    slap_creature(player, wizard);
    // Taken while the slap is in force, so this is the doubled speed and the final check expects
    // half of it.
    const s32 speed = get_creature_speed(wizard);
    const s32 paused = run_until(100, [&] { return wizard->active_state != CrSt_SLAPPED; });
    EXPECT_EQ(paused, 18);
    EXPECT_NE(v(wizard->active_state), CrSt_SLAPPED);
    // The doubled speed outlasts the pause and ends with the slap's turns.
    EXPECT_EQ(s32(k->slap_turns), s32(game.slap_duration) - 18);
    EXPECT_EQ(s32(k->move_speed), speed);
    const s32 fast = run_until(1000, [&] { return k->slap_turns == 0; });
    // Together with the 18 turns of the pause this makes exactly the slap duration.
    EXPECT_EQ(fast, s32(game.slap_duration) - 18);
    EXPECT_EQ(s32(k->move_speed), speed / 2);
}

// ---- Possession ----------------------------------------------------------------------------

TEST_F(HandLevelOne, PossessionTakesTheCreatureAndGivesItBack) {
    Player* player = player_get(0);
    Thing* wizard = make(0);
    Thing* enemy = make(1);
    // The refusal must come before the player is changed, so the next line expects no controlled
    // thing.
    EXPECT_EQ(possess_thing(player, enemy), 0);
    EXPECT_EQ(v(player->controlled_thing), 0);

    // Kept from before possession, which stores it in the player and must put it back at the end.
    const u8 view_kind = player->view_kind;
    ASSERT_EQ(possess_thing(player, wizard), 1);
    EXPECT_EQ(v(player->controlled_thing), v(wizard->index));
    // Stored next to the index; the two together tell this creature from a later one that takes
    // over the same slot.
    EXPECT_EQ(v(player->controlled_creation_turn), v(wizard->creation_turn));
    // The view modes seen in these tests are 1 for the dungeon, 2 for possession and 3 for riding
    // along.
    EXPECT_EQ(v(player->view_mode), 2);
    EXPECT_EQ(v(player->saved_view_kind), view_kind);
    EXPECT_NE(wizard->in_use_flags & TF_CONTROLLED, 0);
    EXPECT_NE(wizard->draw_flags & 0x01, 0);
    EXPECT_EQ(v(wizard->active_state), CrSt_POSSESSED);
    // The number is copied because ending the possession zeroes the creature's field, and the
    // light must then still be looked up to see that it was freed.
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

TEST_F(HandLevelOne, APossessedCreatureThatDiesWithoutABodyGivesTheViewBack) {
    Player* player = player_get(0);
    Thing* wizard = make(0);
    ASSERT_EQ(possess_thing(player, wizard), 1);
    EXPECT_TRUE(creature_is_possessed_by_owner(wizard));
    // Points the player's running instance at the creature as well, so the test can see that its
    // death clears this link along with controlled_thing.
    player->instance_target = wizard->index;
    creature_kill(wizard, nullptr, -1, 1, 0, 1);
    EXPECT_EQ(v(player->controlled_thing), 0);
    EXPECT_EQ(v(player->view_mode), 1);
    EXPECT_EQ(v(player->instance_target), 0);
    EXPECT_FALSE(creature_is_possessed_by_owner(wizard));
}

TEST_F(HandLevelOne, TheRiderKeepsTheCreaturesStateAndAnotherPlayersIsRefused) {
    Player* player = player_get(0);
    Thing* wizard = make(0);
    Thing* enemy = make(1);
    report_error_reset();
    // Like possession, riding is refused for another player's creature, but here the refusal is
    // also reported.
    EXPECT_EQ(ride_as_passenger(player, enemy), 0);
    EXPECT_NE(std::string(report_error_last()).find("owned by a different player"), std::string::npos);
    ASSERT_EQ(ride_as_passenger(player, wizard), 1);
    EXPECT_EQ(v(player->view_mode), 3);
    // The difference from possession: the creature goes on with what it was doing and gets no
    // light, so there is no state to give back when the view ends.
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
    // Both tallies are taken first, the total and the one for this kind, because the creature must
    // change neither when it appears nor the total when it goes.
    const u8 count = dungeon->creature_count;
    const u8 of_kind = dungeon->creature_kind_count[CREATURE_MODEL_FLOATING_SPIRIT];
    MapPosition at = heart_;
    // 1792 units are 7 subtiles along y from the heart.
    at.y = static_cast<u16>(at.y + 1792);
    Thing* spirit = create_controlled_creature(player, CREATURE_MODEL_FLOATING_SPIRIT, &at);
    ASSERT_NE(spirit, nullptr);
    EXPECT_EQ(v(dungeon->creature_count), count);
    EXPECT_EQ(v(dungeon->creature_kind_count[CREATURE_MODEL_FLOATING_SPIRIT]), of_kind);
    EXPECT_EQ(v(player->controlled_thing), v(spirit->index));
    // Copied because end_possession removes the creature; afterwards its slot is looked up by
    // number instead of through the old pointer.
    const u16 number = spirit->index;
    end_possession(player, spirit);
    EXPECT_EQ(thing_get(number)->in_use_flags & TF_IN_USE, 0);
    EXPECT_EQ(v(dungeon->creature_count), count);
    // Removing an uncounted creature must also leave the creature lists consistent; null means the
    // check has nothing to report.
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
    // A refused selection leaves the earlier one standing, so the wizard is still the thing
    // selected.
    EXPECT_EQ(v(player->controlled_thing), v(wizard->index));
}

} // namespace
