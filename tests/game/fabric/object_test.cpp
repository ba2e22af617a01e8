// Objects on the built-in level 1, run through the game turn: what every model does each turn
// (a table by family, then every model), the gold of the chest, the pot and the pile from the
// data set, lava and water, the keeper's hand (what it may take and what taking gives), gold
// taken from a subtile, dropped gold in a treasure room built on the level's ground, dragging
// and carrying, the slab searches, the banner's phases, the lair totem's growth, orbiters, the
// sight eye with the data set's sight strengths and the lightning ring.
#include "game/fabric/object.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "game/core/ceiling.h"
#include "game/core/create.h"
#include "game/core/inits.h"
#include "game/core/map.h"
#include "game/core/mapwho.h"
#include "game/core/packet.h"
#include "game/core/setup.h"
#include "game/core/slab.h"
#include "game/core/structs.h"
#include "game/core/tables.h"
#include "game/core/thing.h"
#include "game/core/tools.h"
#include "game/core/update.h"
#include "game/fabric/magic.h"
#include "game/fabric/room.h"
#include "platform/clock.h"
#include "tests/game/core/installed_tree.h"
#include "tests/game/core/level_start.h"
#include "tests/packed_value.h"

namespace {

namespace fs = std::filesystem;

struct ObjSubtile {
    s32 x = -1, y = -1;
};

// The centre subtile of the first slab (reading order) that matches, or (-1, -1).
template <class F> ObjSubtile obj_find_slab(F&& match, int skip = 0) {
    for (s32 sy = 0; sy < MAP_SLABS; ++sy)
        for (s32 sx = 0; sx < MAP_SLABS; ++sx) {
            const SlabMapEntry* e = slab_map_entry(sx, sy);
            if (!match(e->kind, e->owner & 0x07)) continue;
            if (skip-- > 0) continue;
            return ObjSubtile{3 * sx + 1, 3 * sy + 1};
        }
    return ObjSubtile{};
}

ObjSubtile obj_claimed(int skip = 0) {
    return obj_find_slab([](u8 kind, u8 owner) { return kind == SlK_CLAIMED && owner == 0; }, skip);
}

// The last report's text (after the module and line) is `text`.
bool obj_last_report_is(const char* text) {
    const std::string last = report_error_last();
    const std::string want = text;
    return last.size() >= want.size() && last.compare(last.size() - want.size(), want.size(), want) == 0;
}

// An object made on the subtile's centre, `above` map units over the floor.
Thing* obj_make(s32 model, s32 owner, ObjSubtile at, s32 above = 0) {
    MapPosition pos{static_cast<u16>(at.x * 256 + 128), static_cast<u16>(at.y * 256 + 128), 0};
    pos.z = static_cast<u16>(get_floor_height_at(&pos) + above);
    const u32 reports = report_error_count();
    Thing* t = thing_new_object(&pos, model, owner, -1);
    if (t == nullptr) return nullptr;
    // Whether the light system had a light for it is not what these tests look at.
    if (reports == 0 && report_error_count() == 1 && obj_last_report_is("Cannot allocate light to object"))
        report_error_reset();
    t->floor_height = static_cast<u16>(get_thing_floor_height_at(t, &t->position));
    return t;
}

bool obj_exists(u16 number) {
    return (thing_get(number)->in_use_flags & TF_IN_USE) != 0;
}

void obj_turns(int n) {
    for (int i = 0; i < n; ++i) game_turn_update();
}

// A treasure room of player `owner` over `slabs` slabs of the level's claimed ground, as the room
// code leaves one: each slab marked with the room and its floor kind, chained in order, the
// capacity `per_slab` hoard steps a slab.
Room* obj_treasure_room(s32 owner, const std::vector<ObjSubtile>& slabs, u16 per_slab) {
    Room* room = room_alloc();
    if (room == nullptr) return nullptr;
    room->kind = RoK_TREASURE;
    room->owner = static_cast<s8>(owner);
    room->slab_count = static_cast<u16>(slabs.size());
    room->total_capacity = static_cast<u16>(per_slab * slabs.size());
    SlabMapEntry* last = nullptr;
    for (const ObjSubtile& s : slabs) {
        const s32 sx = s.x / 3, sy = s.y / 3;
        SlabMapEntry* e = slab_map_entry(sx, sy);
        e->room = static_cast<u8>(room->index);
        e->kind = static_cast<u8>(room_kind_info[RoK_TREASURE].slab_kind);
        e->owner = static_cast<u8>(owner);
        e->next_in_room = 0;
        const u16 number = static_cast<u16>(sy * MAP_SLABS + sx);
        if (last == nullptr)
            room->first_slab = number;
        else
            last->next_in_room = number;
        room->last_slab = number;
        last = e;
    }
    return room;
}

s32 obj_gold_on_slab(ObjSubtile at) {
    s32 total = 0;
    const s32 x0 = at.x - at.x % 3, y0 = at.y - at.y % 3;
    for (s32 y = y0; y < y0 + 3; ++y)
        for (s32 x = x0; x < x0 + 3; ++x)
            for (u16 n = mapwho_first_thing(x, y); n != 0; n = thing_get(n)->next_on_subtile) {
                const Thing* t = thing_get(n);
                if (t->thing_class == TCls_Object && thing_is_gold_or_hoard(t))
                    total += static_cast<s32>(t->gold_amount);
            }
    return total;
}

class ObjectLevelOne : public level_start::LevelOneTest {
  protected:
    ObjectLevelOne() : LevelOneTest("objects", {2026, 12, 17, 8, 0, 0, 0, 0}, 25) {}
    void SetUp() override {
        LevelOneTest::SetUp();
        if (HasFatalFailure()) return;
        claimed_ = obj_claimed();
        ASSERT_GE(claimed_.x, 0) << "level 1 has claimed ground of player 0";
    }
    ObjSubtile claimed_;
};

// ---- Every model, by family ----------------------------------------------------------------

enum class ObjDoes {
    falls,        // made 300 over the floor, it lands and stays
    stays,        // not moved, or without a fall acceleration: it keeps its height
    deleted,      // its routine deletes it
    becomes_pile, // it becomes a gold pile where it landed
    hidden,       // an orbiter without its creature hides and stays
    keeps_size,   // a lair totem without a creature keeps its model's size
};

struct ObjFamilyCase {
    const char* what;
    u8 model;
    ObjDoes does;
    int turns;
};

TEST_F(ObjectLevelOne, EachFamilyRunsItsRoutinesAndFallsThroughTheGameTurn) {
    const ObjFamilyCase cases[] = {
        {"slab furnishing", 1, ObjDoes::falls, 40},
        {"lit fire", 2, ObjDoes::stays, 40},
        {"gold chest", 3, ObjDoes::falls, 40},
        {"wall fire", 4, ObjDoes::stays, 40},
        {"dungeon heart", 5, ObjDoes::stays, 40},
        {"gold pot", 6, ObjDoes::falls, 40},
        {"unlit fire", 7, ObjDoes::stays, 40},
        {"egg", 9, ObjDoes::stays, 40},
        {"chicken", 10, ObjDoes::falls, 40},
        {"spell book", 11, ObjDoes::stays, 40},
        {"banner that is not its player's", 24, ObjDoes::deleted, 2},
        {"room flag", 25, ObjDoes::stays, 40},
        {"scenery", 26, ObjDoes::stays, 40},
        {"more scenery", 29, ObjDoes::stays, 40},
        {"hand", 37, ObjDoes::stays, 40},
        {"gold pile", 43, ObjDoes::falls, 40},
        {"keyhole", 44, ObjDoes::stays, 40},
        {"hero gate", 49, ObjDoes::stays, 40},
        {"armour orbiter", 51, ObjDoes::hidden, 40},
        {"gold hoard", 52, ObjDoes::stays, 40},
        {"lair totem", 57, ObjDoes::keeps_size, 40},
        {"special box", 86, ObjDoes::stays, 40},
        {"special box with a light", 87, ObjDoes::falls, 40},
        {"trap box", 94, ObjDoes::stays, 40},
        {"spare box", 100, ObjDoes::stays, 40},
        {"door box", 106, ObjDoes::stays, 40},
        {"disease orbiter", 112, ObjDoes::hidden, 40},
        {"sight eye", 123, ObjDoes::deleted, 160}, // past the level-0 eye's D + n turns
        {"lightning ring", 124, ObjDoes::deleted, 60},
        {"spilled gold", 128, ObjDoes::becomes_pile, 40},
    };
    for (const ObjFamilyCase& c : cases) {
        SCOPED_TRACE(c.what);
        game.dungeons[0].sight_start_turn = static_cast<s32>(game.GameTurn);
        Thing* t = obj_make(c.model, 0, claimed_, 300);
        ASSERT_NE(t, nullptr);
        const u16 number = t->index;
        const u16 start_z = t->position.z;
        if (c.model == ObM_SPILLED_GOLD) t->gold_amount = 77;
        // The egg as freshly laid, the chicken as hatched (counted in its garden): neither
        // hatches nor dies of being outside a garden within the turns.
        if (c.model == ObM_EGG_FIRST) t->hatch_countdown = 1000;
        if (c.model == ObM_CHICKEN) t->chicken_life = -1;
        obj_turns(c.turns);
        switch (c.does) {
            case ObjDoes::falls:
                ASSERT_TRUE(obj_exists(number));
                EXPECT_EQ(v(t->position.z), v(t->floor_height));
                break;
            case ObjDoes::stays:
                ASSERT_TRUE(obj_exists(number));
                EXPECT_EQ(v(t->position.z), start_z);
                break;
            case ObjDoes::deleted: EXPECT_FALSE(obj_exists(number)); break;
            case ObjDoes::becomes_pile: {
                // Its record may be the one the new pile took.
                EXPECT_TRUE(!obj_exists(number) || thing_get(number)->model == ObM_GOLD_PILE);
                const Thing* pile = mapwho_find_thing(TCls_Object, ObM_GOLD_PILE, claimed_.x, claimed_.y);
                ASSERT_NE(pile, nullptr);
                EXPECT_EQ(v(pile->gold_amount), 77u);
                thing_delete(const_cast<Thing*>(pile), 0);
                break;
            }
            case ObjDoes::hidden:
                ASSERT_TRUE(obj_exists(number));
                EXPECT_TRUE(t->draw_flags & 0x01);
                EXPECT_EQ(v(t->position.z), start_z);
                break;
            case ObjDoes::keeps_size:
                ASSERT_TRUE(obj_exists(number));
                EXPECT_EQ(v(t->sprite_size), 300);
                EXPECT_EQ(v(t->totem_size), 300);
                break;
        }
        if (obj_exists(number)) thing_delete(t, 0);
        EXPECT_EQ(report_error_count(), 0u) << report_error_last();
    }
}

TEST_F(ObjectLevelOne, EveryModelIsMadeAndUpdatedAndTheOnesThatMoveLand) {
    for (int model = 1; model < OBJECT_MODELS_COUNT; ++model) {
        SCOPED_TRACE("model " + std::to_string(model));
        game.dungeons[0].sight_start_turn = static_cast<s32>(game.GameTurn);
        Thing* t = obj_make(model, 0, claimed_, 200);
        ASSERT_NE(t, nullptr);
        const u16 number = t->index;
        const bool moves = !(t->movement_flags & TMV_NOT_MOVED) && t->fall_acceleration != 0 &&
                           object_model_handlers[model] == nullptr;
        EXPECT_EQ(v(t->active_state), object_model_info[model].initial_state);
        EXPECT_EQ(v(t->footprint), object_model_info[model].model_footprint);
        obj_turns(30);
        if (obj_exists(number) && moves && t->model == model && model != ObM_SPILLED_GOLD) {
            EXPECT_EQ(v(t->position.z), v(t->floor_height));
        }
        if (obj_exists(number)) thing_delete(t, 0);
        // Spilled gold leaves a pile.
        if (Thing* pile = mapwho_find_thing(TCls_Object, ObM_GOLD_PILE, claimed_.x, claimed_.y))
            thing_delete(pile, 0);
        EXPECT_EQ(report_error_count(), 0u) << report_error_last();
    }
}

// ---- Gold amounts, lava and water ----------------------------------------------------------

TEST_F(ObjectLevelOne, TheChestThePotAndThePileHoldTheDataSetsAmounts) {
    // GAME rows 2, 1 and 56 of the built data set.
    const struct {
        u8 model;
        u32 gold;
    } cases[] = {{ObM_GOLD_CHEST, 250}, {ObM_GOLD_POT, 400}, {ObM_GOLD_PILE, 800}};
    for (const auto& c : cases) {
        Thing* t = obj_make(c.model, 0, claimed_);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(v(t->gold_amount), c.gold) << "model " << int{c.model};
        thing_delete(t, 0);
    }
}

TEST_F(ObjectLevelOne, NegativeGoldInTheTablesFileMakesEmptyGoldObjects) {
    const struct {
        const char* line;
        u8 model;
        u32 gold;
    } cases[] = {
        {"GAME\t1\t-5\n", ObM_GOLD_POT, 0},      {"GAME\t2\t-32768\n", ObM_GOLD_CHEST, 0},
        {"GAME\t56\t-1\n", ObM_GOLD_PILE, 0},    {"GAME\t1\t32767\n", ObM_GOLD_POT, 32767},
        {"GAME\t2\t98304\n", ObM_GOLD_CHEST, 0}, // its low 16 bits read -32768
    };
    for (const auto& c : cases) {
        const std::string text = c.line;
        ASSERT_EQ(data_tables_parse(reinterpret_cast<const u8*>(text.data()), static_cast<u32>(text.size())),
                  1);
        Thing* t = obj_make(c.model, 0, claimed_);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(v(t->gold_amount), c.gold) << c.line;
        thing_delete(t, 0);
    }
}

TEST_F(ObjectLevelOne, ThingsThatBurnBurnOnLavaAndTheRestAreMarked) {
    const ObjSubtile lava = obj_find_slab([](u8 kind, u8) { return kind == SlK_LAVA; });
    ASSERT_GE(lava.x, 0);
    const struct {
        const char* what;
        u8 model;
        ObjSubtile at;
        bool let_go; // its not-moved flag cleared, as a hand's drop leaves it
        bool dragged;
        bool burns;
        u8 flag; // movement flag expected when it survives
    } cases[] = {
        {"a chest on lava", ObM_GOLD_CHEST, lava, false, false, true, 0},
        {"a spell book let go on lava", 12, lava, true, false, true, 0},
        {"a chicken on lava", ObM_CHICKEN, lava, false, false, false, 0x02},
        {"a pot on lava", ObM_GOLD_POT, lava, false, false, false, 0x02},
        {"a dragged chest on lava", ObM_GOLD_CHEST, lava, false, true, false, 0x02},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Thing* t = obj_make(c.model, 0, c.at);
        ASSERT_NE(t, nullptr);
        const u16 number = t->index;
        if (c.let_go) t->movement_flags &= static_cast<u8>(~TMV_NOT_MOVED);
        if (c.model == ObM_CHICKEN) t->chicken_life = -1; // as hatched: it lives outside a garden
        if (c.dragged) {
            t->in_use_flags |= TF_CARRIED;
            t->motion_flags |= TMF_TAKEN;
        }
        obj_turns(2);
        EXPECT_EQ(!obj_exists(number), c.burns);
        if (obj_exists(number)) {
            EXPECT_EQ(v(t->movement_flags & 0x03), c.flag);
            thing_delete(t, 0);
        }
    }
}

// ---- The keeper's hand ---------------------------------------------------------------------

TEST_F(ObjectLevelOne, WhatTheHandMayTake) {
    const ObjSubtile path = obj_find_slab([](u8 kind, u8 owner) { return kind == SlK_PATH && owner == 5; });
    ASSERT_GE(path.x, 0) << "level 1 has neutral path";
    // A claimed slab made another keeper's.
    const ObjSubtile enemy = obj_claimed(3);
    slab_map_entry(enemy.x / 3, enemy.y / 3)->owner = 1;
    const ObjSubtile treasury = obj_claimed(5);
    Room* room = obj_treasure_room(0, {treasury}, 4);
    ASSERT_NE(room, nullptr);
    const ObjSubtile own = claimed_;
    const struct {
        const char* what;
        u8 model;
        s32 owner;
        ObjSubtile at;
        int can;
    } cases[] = {
        {"gold on own ground", ObM_GOLD_POT, 5, own, 1},
        {"a chest on neutral ground", ObM_GOLD_CHEST, 5, path, 1},
        {"a pile on an enemy's ground", ObM_GOLD_PILE, 5, enemy, 0},
        {"spilled gold", ObM_SPILLED_GOLD, 5, own, 0},
        {"own hoard in own treasure room", 53, 0, treasury, 1},
        {"own hoard outside a treasure room", 53, 0, own, 0},
        {"another's hoard in the treasure room", 53, 1, treasury, 0},
        {"own chicken", ObM_CHICKEN, 0, enemy, 1},
        {"another's chicken", ObM_CHICKEN, 1, own, 0},
        {"a special box on own ground", 88, 5, own, 1},
        {"a special box on neutral ground", 88, 5, path, 0},
        {"a spell book", 14, 0, own, 0},
    };
    for (const auto& c : cases) {
        Thing* t = obj_make(c.model, c.owner, c.at);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(object_can_be_picked_up(t, 0), c.can) << c.what;
        thing_delete(t, 0);
    }
}

TEST_F(ObjectLevelOne, TakingIntoTheHand) {
    // Gold goes to the hand and its amount floats above it.
    Thing* pot = obj_make(ObM_GOLD_POT, 5, claimed_);
    ASSERT_NE(pot, nullptr);
    EXPECT_EQ(pick_up_object_into_hand(pot, 0), pot);
    const Thing* figure = mapwho_find_thing(TCls_EffectElem, 41, claimed_.x, claimed_.y);
    ASSERT_NE(figure, nullptr);
    EXPECT_EQ(v(figure->gold_amount), 400u);
    EXPECT_EQ(v(figure->position.z), v(pot->position.z) + 128);
    // A chicken is held by its wings.
    Thing* chicken = obj_make(ObM_CHICKEN, 0, claimed_);
    EXPECT_EQ(pick_up_object_into_hand(chicken, 0), chicken);
    EXPECT_EQ(v(chicken->animation), 122);
    EXPECT_EQ(v(chicken->animation_speed), 256);
    EXPECT_EQ(v(chicken->current_frame), 0);
    EXPECT_EQ(v(chicken->sprite_size), object_model_info[ObM_CHICKEN].model_sprite_size);
    // A hoard gives a pile of a quarter of its gold and one more, at least 100.
    const ObjSubtile treasury = obj_claimed(4);
    Room* room = obj_treasure_room(0, {treasury}, 5);
    ASSERT_NE(room, nullptr);
    MapPosition centre{static_cast<u16>(treasury.x * 256 + 128), static_cast<u16>(treasury.y * 256 + 128), 0};
    Thing* hoard = gold_hoard_create(room, &centre, 1000);
    ASSERT_NE(hoard, nullptr);
    Thing* taken = pick_up_object_into_hand(hoard, 0);
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(v(taken->model), ObM_GOLD_PILE);
    EXPECT_EQ(v(taken->gold_amount), 251u);
    EXPECT_EQ(v(hoard->gold_amount), 749u);
    // A special box opens and nothing goes to the hand; anything else is refused.
    Thing* box = obj_make(87, 5, claimed_);
    EXPECT_EQ(pick_up_object_into_hand(box, 0), nullptr);
    EXPECT_EQ(report_error_count(), 0u);
    Thing* book = obj_make(15, 0, claimed_);
    EXPECT_EQ(pick_up_object_into_hand(book, 0), nullptr);
    EXPECT_TRUE(obj_last_report_is("PICKING UP INVALID OBJECT")) << report_error_last();
    // Only a chicken minds a slap.
    EXPECT_EQ(slap_object(book), 0);
    EXPECT_EQ(slap_object(chicken), 1);
}

TEST_F(ObjectLevelOne, HandHoldsGoldWhenAnyOfItsThingsIsLooseGold) {
    Thing* chest = obj_make(ObM_GOLD_CHEST, 5, claimed_);
    Thing* book = obj_make(13, 0, claimed_);
    Dungeon& d = game.dungeons[0];
    std::memset(d.hand_things, 0, sizeof d.hand_things);
    d.hand_things[0] = book->index;
    EXPECT_EQ(hand_holds_gold(0), 0);
    d.hand_things[7] = chest->index;
    EXPECT_EQ(hand_holds_gold(0), 1);
    EXPECT_EQ(hand_holds_gold(1), 0);
}

// ---- Gold on the floor ---------------------------------------------------------------------

TEST_F(ObjectLevelOne, GoldIsTakenFromASubtile) {
    const struct {
        const char* what;
        std::vector<u32> piles;
        s32 amount;
        s32 got;
        std::vector<u32> left; // newest first, as the subtile lists them
    } cases[] = {
        {"all of three, counted modulo 65536", {30000, 30000, 30000}, -1, 90000 - 65536, {}},
        {"part of the newest", {100, 200}, 50, 50, {150, 100}},
        {"the newest whole and part of the next", {100, 200}, 250, 250, {50}},
        {"exactly the newest", {100, 200}, 200, 200, {100}},
        {"more than there is", {100, 200}, 1000, 300, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (u32 gold : c.piles) obj_make(ObM_GOLD_POT, 5, claimed_)->gold_amount = gold;
        EXPECT_EQ(take_gold_from_subtile(claimed_.x, claimed_.y, c.amount), c.got);
        std::vector<u32> left;
        for (u16 n = mapwho_first_thing(claimed_.x, claimed_.y); n != 0; n = thing_get(n)->next_on_subtile)
            if (thing_get(n)->model == ObM_GOLD_POT) left.push_back(v(thing_get(n)->gold_amount));
        EXPECT_EQ(left, c.left);
        take_gold_from_subtile(claimed_.x, claimed_.y, -1);
    }
}

TEST_F(ObjectLevelOne, DroppedGoldGoesIntoATreasureRoomOrJoinsGoldOnTheFloor) {
    // The keeper's workers would pick the loose gold up; here they stand still.
    for (u16 n = game.dungeons[0].worker_list; n != 0;
         n = creature_control_get(thing_get(n)->control_number)->next_creature)
        creature_control_get(thing_get(n)->control_number)->immobile_flags |= 0x02;
    const ObjSubtile a = obj_claimed(1), b = obj_claimed(2), foreign = obj_claimed(6);
    // Player 0's treasure room of two slabs, 2 hoard steps (2 x 400 x 9 / 5 = 1440 gold) a slab.
    Room* room = obj_treasure_room(0, {a, b}, 2);
    ASSERT_NE(room, nullptr);
    Room* other = obj_treasure_room(1, {foreign}, 2);
    ASSERT_NE(other, nullptr);
    auto drop = [](u8 model, s32 owner, ObjSubtile at, u32 gold) {
        Thing* t = obj_make(model, owner, at, 400);
        t->gold_amount = gold;
        t->continue_state = ObS_NONE;
        t->active_state = ObS_DROPPED;
        return t->index;
    };
    // Into the slab it lands on, then the next slab of the room.
    const u16 first = drop(ObM_GOLD_POT, 0, a, 2000);
    obj_turns(40);
    EXPECT_FALSE(obj_exists(first));
    EXPECT_EQ(obj_gold_on_slab(a), 1440);
    EXPECT_EQ(obj_gold_on_slab(b), 560);
    EXPECT_EQ(v(room->stored_amount), 2000);
    // The room is full: the rest stays on the floor as gold, back in its state before the drop.
    const u16 spill = drop(ObM_GOLD_POT, 5, b, 1000);
    obj_turns(40);
    ASSERT_TRUE(obj_exists(spill));
    EXPECT_EQ(v(thing_get(spill)->gold_amount), 120u);
    EXPECT_EQ(v(thing_get(spill)->active_state), ObS_NONE);
    EXPECT_EQ(v(room->stored_amount), 2880);
    // In another keeper's treasure room, gold of player 0 joins the pot already lying there.
    const u16 lying = drop(ObM_GOLD_POT, 0, foreign, 30);
    thing_get(lying)->active_state = ObS_NONE;
    obj_turns(40);
    const u16 dropped = drop(ObM_GOLD_POT, 0, foreign, 70);
    obj_turns(40);
    EXPECT_FALSE(obj_exists(dropped));
    ASSERT_TRUE(obj_exists(lying));
    EXPECT_EQ(v(thing_get(lying)->gold_amount), 100u);
    EXPECT_EQ(v(other->stored_amount), 0);
    // Anything that is not gold just goes back to its state.
    Thing* laid = obj_make(ObM_EGG_FIRST, 0, claimed_);
    laid->hatch_countdown = 1000; // freshly laid: it does not hatch within the turns
    laid->active_state = ObS_DROPPED;
    const u16 egg = laid->index;
    thing_get(egg)->continue_state = ObS_EGG_HATCHING;
    obj_turns(40);
    ASSERT_TRUE(obj_exists(egg));
    EXPECT_EQ(v(thing_get(egg)->active_state), ObS_EGG_HATCHING);
    EXPECT_EQ(report_error_count(), 0u) << report_error_last();
}

// ---- Creatures and objects -----------------------------------------------------------------

TEST_F(ObjectLevelOne, CreaturesDragCarryAndDropObjects) {
    Thing* imp = thing_get(game.dungeons[0].worker_list);
    ASSERT_EQ(v(imp->thing_class), TCls_Creature);
    CreatureControl* cctrl = creature_control_get(imp->control_number);
    Thing* fire = obj_make(ObM_TORCH, 0, claimed_);
    ASSERT_NE(fire, nullptr);

    creature_drag_object(imp, fire);
    EXPECT_EQ(v(cctrl->carried_thing), v(fire->index));
    EXPECT_EQ(v(fire->in_use_flags & TF_CARRIED), TF_CARRIED);
    EXPECT_EQ(v(fire->motion_flags & TMF_TAKEN), TMF_TAKEN);
    EXPECT_EQ(v(fire->owner), 5);
    EXPECT_TRUE(fire->in_use_flags & TF_ON_MAP);

    // Only what it drags can be dropped.
    Thing* pot = obj_make(ObM_GOLD_POT, 0, claimed_);
    creature_drop_dragged_object(imp, pot);
    EXPECT_TRUE(obj_last_report_is("Attempt to drop thing that was not dragged")) << report_error_last();
    EXPECT_EQ(v(cctrl->carried_thing), v(fire->index));

    creature_drop_dragged_object(imp, fire);
    EXPECT_EQ(v(cctrl->carried_thing), 0);
    EXPECT_EQ(v(fire->in_use_flags & TF_CARRIED), 0);
    EXPECT_EQ(v(fire->motion_flags & TMF_TAKEN), 0);
    EXPECT_EQ(v(fire->position.x), v(imp->position.x));
    EXPECT_EQ(v(fire->position.y), v(imp->position.y));

    creature_drop_dragged_object(imp, fire);
    EXPECT_TRUE(obj_last_report_is("NOT DRAGGING ANYTHING")) << report_error_last();

    // A carried object leaves the map and comes back where the creature stands.
    creature_carry_object(imp, pot);
    EXPECT_EQ(v(pot->in_use_flags & (TF_CARRIED | TF_ON_MAP)), TF_CARRIED);
    EXPECT_EQ(v(pot->motion_flags & TMF_TAKEN), 0);
    EXPECT_EQ(mapwho_find_thing(TCls_Object, ObM_GOLD_POT, claimed_.x, claimed_.y), nullptr);
    creature_drop_dragged_object(imp, pot);
    EXPECT_TRUE(pot->in_use_flags & TF_ON_MAP);
    EXPECT_EQ(mapwho_find_thing(TCls_Object, ObM_GOLD_POT, imp->position.x >> 8, imp->position.y >> 8), pot);
}

TEST_F(ObjectLevelOne, TheSlabSearchesFindTheNearestOfTheirKind) {
    const s32 x0 = claimed_.x - 1, y0 = claimed_.y - 1; // the slab's first subtile
    Thing* far_book = obj_make(16, 0, ObjSubtile{x0 + 2, y0 + 2});
    Thing* near_book = obj_make(17, 0, ObjSubtile{x0 + 1, y0});
    Thing* tie_book = obj_make(18, 0, ObjSubtile{x0, y0 + 1});
    Thing* trap_box = obj_make(95, 0, ObjSubtile{x0 + 2, y0});
    Thing* door_box = obj_make(107, 0, ObjSubtile{x0, y0});
    // From the slab's first subtile: the two books one subtile away tie and the first found wins.
    Thing* book = find_spellbook_on_slab(x0, y0);
    EXPECT_TRUE(book == near_book || book == tie_book);
    EXPECT_EQ(find_spellbook_on_slab(x0 + 2, y0 + 2), far_book);
    EXPECT_EQ(find_workshop_box_on_slab(x0 + 2, y0 + 1), trap_box);
    EXPECT_EQ(find_workshop_box_on_slab(x0, y0 + 2), door_box);
    EXPECT_EQ(find_special_box_on_slab(x0, y0), nullptr);
    EXPECT_EQ(find_object_on_slab(x0, y0), door_box);
    // Another slab holds none of them.
    EXPECT_EQ(find_spellbook_on_slab(x0 + 3, y0), nullptr);
    EXPECT_TRUE(object_is_trap_box(trap_box));
    EXPECT_FALSE(object_is_trap_box(door_box));
    EXPECT_TRUE(object_is_workshop_box(door_box));
    EXPECT_TRUE(object_is_spellbook(book));
}

// ---- The model routines --------------------------------------------------------------------

TEST_F(ObjectLevelOne, TheBannerAppearsWavesMovesAndGoes) {
    Thing* banner = obj_make(ObM_CALL_TO_ARMS_BANNER, 0, claimed_);
    ASSERT_NE(banner, nullptr);
    const u16 number = banner->index;
    game.players[0].call_to_arms_banner = number;
    call_to_arms_banner_raise(banner);
    EXPECT_EQ(v(banner->animation), 867);
    EXPECT_EQ(v(banner->banner_phase), 1);
    obj_turns(3);
    EXPECT_EQ(v(banner->animation), 868);
    EXPECT_EQ(v(banner->banner_phase), 2);
    // Moved: it goes, then stands again on the dungeon's call-to-arms subtile.
    const ObjSubtile to = obj_claimed(7);
    game.dungeons[0].call_to_arms_x = static_cast<u8>(to.x);
    game.dungeons[0].call_to_arms_y = static_cast<u8>(to.y);
    call_to_arms_banner_move(banner);
    EXPECT_EQ(v(banner->animation), 869);
    EXPECT_EQ(v(banner->banner_phase), 4);
    obj_turns(1);
    EXPECT_EQ(v(banner->position.x) >> 8, to.x);
    EXPECT_EQ(v(banner->position.y) >> 8, to.y);
    EXPECT_EQ(v(banner->position.z), v(banner->floor_height));
    EXPECT_EQ(v(banner->animation), 867);
    // Lowered: it goes and the player has no banner.
    call_to_arms_banner_lower(banner);
    EXPECT_EQ(v(banner->banner_phase), 3);
    obj_turns(2);
    EXPECT_FALSE(obj_exists(number));
    EXPECT_EQ(v(game.players[0].call_to_arms_banner), 0);
}

TEST_F(ObjectLevelOne, ALairTotemGrowsWithItsCreaturesLevel) {
    Thing* imp = thing_get(game.dungeons[0].worker_list);
    creature_control_get(imp->control_number)->exp_level = 9;
    Thing* totem = obj_make(60, 0, claimed_);
    ASSERT_NE(totem, nullptr);
    totem->totem_creature = imp->index;
    std::vector<int> sizes;
    for (int turn = 0; turn < 7; ++turn) {
        obj_turns(1);
        sizes.push_back(v(totem->sprite_size));
    }
    EXPECT_EQ(sizes, (std::vector<int>{332, 364, 396, 428, 435, 435, 435}));
    EXPECT_EQ(v(totem->totem_target_size), 435);
    // Its creature gone, it shrinks back to the model's size.
    totem->totem_creature = 0;
    obj_turns(6);
    EXPECT_EQ(v(totem->sprite_size), 300);
}

TEST_F(ObjectLevelOne, AnOrbiterFollowsItsCreatureAndHidesWhileItIsHeld) {
    Thing* imp = thing_get(game.dungeons[0].worker_list);
    Thing* orbiter = obj_make(ObM_ARMOUR_ORBITER, 0, claimed_, 600);
    ASSERT_NE(orbiter, nullptr);
    orbiter->orbiter_creature = imp->index;
    orbiter->orbiter_index = 1;
    // Far from it: it jumps beside the creature and is shown.
    orbiter->draw_flags |= 0x01;
    game_turn_update();
    EXPECT_LE(std::abs(v(orbiter->position.x) - v(imp->position.x)), 512 + 64);
    EXPECT_LE(std::abs(v(orbiter->position.y) - v(imp->position.y)), 512 + 64);
    EXPECT_FALSE(orbiter->draw_flags & 0x01);
    // Held in the hand: hidden and still.
    imp->in_use_flags |= TF_IN_HAND;
    const MapPosition held = orbiter->position;
    obj_turns(5);
    EXPECT_TRUE(orbiter->draw_flags & 0x01);
    EXPECT_EQ(v(orbiter->position.x), held.x);
    EXPECT_EQ(v(orbiter->position.y), held.y);
    EXPECT_EQ(v(orbiter->position.z), held.z);
    imp->in_use_flags &= static_cast<u8>(~TF_IN_HAND);
}

TEST_F(ObjectLevelOne, TheSightEyeOpensClosesAndGoesWithTheDataSetsStrengths) {
    Dungeon& d = game.dungeons[0];
    for (u8 level : {0, 4, 8}) {
        SCOPED_TRACE("sight level " + std::to_string(level));
        const s32 strength = game.magic_stats[5].strength[level];
        const s32 n = sight_eye_steps(level);
        d.sight_level = level;
        d.sight_start_turn = static_cast<s32>(game.GameTurn);
        std::memset(d.sight_reveal, 0, sizeof d.sight_reveal);
        Thing* eye = obj_make(ObM_SIGHT_EYE, 0, claimed_, 1408);
        ASSERT_NE(eye, nullptr);
        eye->position.z = 1408;
        d.sight_eye = eye->index;
        const u16 number = eye->index;
        obj_turns(strength / 2);
        ASSERT_TRUE(obj_exists(number));
        EXPECT_EQ(v(eye->health), 2);
        EXPECT_EQ(v(d.sight_reveal[13][13]), 1); // the first arm's point is over the eye
        // Cast again while opening: it goes on closing, and ends within n turns.
        eye->creation_turn = game.GameTurn - static_cast<u32>(strength) - 1;
        obj_turns(n + 1);
        EXPECT_FALSE(obj_exists(number));
        EXPECT_EQ(v(d.sight_eye), 0);
        int revealed = 0;
        for (const auto& row : d.sight_reveal)
            for (u8 cell : row) revealed += cell;
        EXPECT_EQ(revealed, 0);
        EXPECT_EQ(report_error_count(), 0u);
    }
}

TEST_F(ObjectLevelOne, ACastAgainMovesTheEyeToItsNextPlace) {
    Dungeon& d = game.dungeons[0];
    d.sight_level = 2;
    const s32 strength = game.magic_stats[5].strength[2];
    d.sight_start_turn = static_cast<s32>(game.GameTurn);
    Thing* eye = obj_make(ObM_SIGHT_EYE, 0, claimed_, 1408);
    d.sight_eye = eye->index;
    const ObjSubtile next = obj_claimed(8);
    d.sight_next_x = static_cast<u8>(next.x);
    d.sight_next_y = static_cast<u8>(next.y);
    d.dungeon_flags |= 0x04;
    obj_turns(strength + sight_eye_steps(2) + 1);
    ASSERT_TRUE(obj_exists(eye->index));
    EXPECT_EQ(v(eye->position.x), next.x * 256 + 128);
    EXPECT_EQ(v(eye->position.y), next.y * 256 + 128);
    EXPECT_EQ(v(eye->position.z), 1408);
    EXPECT_EQ(d.dungeon_flags & 0x04, 0);
    EXPECT_EQ(v(d.sight_start_turn), static_cast<s32>(game.GameTurn) - 1);
}

TEST_F(ObjectLevelOne, TheLightningRingEndsWhenItPassesHalfItsStrength) {
    for (u8 level : {0, 3, 8}) {
        const s32 strength = game.magic_stats[10].strength[level];
        Thing* ring = obj_make(ObM_LIGHTNING_RING, 0, claimed_);
        ASSERT_NE(ring, nullptr);
        ring->ring_level = level;
        const u16 number = ring->index;
        // It lives while 128 (age + 1) stays within 256 x (strength / 2).
        const int lives = 2 * (strength / 2);
        obj_turns(lives - 1);
        EXPECT_TRUE(obj_exists(number)) << "level " << int{level};
        EXPECT_EQ(v(ring->health), 2);
        obj_turns(2);
        EXPECT_FALSE(obj_exists(number)) << "level " << int{level};
    }
}

} // namespace
