// Hunger and the hatchery on the built-in level 1, started as the game starts it, with a
// garden built on the claimed ring about the heart by the game's own room placement: eggs
// laid by the garden hatch stage by stage into a chicken, timed by the real frame counts of
// their graphics; a hungry creature eats the chickens it is owed, the nearest first; a
// chicken taken out of its garden dies outside it or is counted again when it gets back;
// and the data file's chicken and sleep settings are held to what the rules can use.
#include "game/creatures/food.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <initializer_list>
#include <string>

#include "game/core/create.h"
#include "game/core/map.h"
#include "game/core/mapwho.h"
#include "game/core/structs.h"
#include "game/core/tables.h"
#include "game/core/tools.h"
#include "game/core/update.h"
#include "game/creatures/creature.h"
#include "game/fabric/object.h"
#include "game/fabric/room.h"
#include "game/navigation/move.h"
#include "game/render/engine.h"
#include "tests/game/core/frame_table.h"
#include "tests/game/core/level_start.h"
#include "tests/packed_value.h"

namespace {

constexpr u8 kFoodBug = 24; // eats one chicken a meal

// Level 1 with a garden of the keeper on the ring north of its heart (row 4, columns 5..7
// of HeartGridTest's grid); the level's own creatures are held away.
class FoodLevel : public level_start::HeartGridTest {
  protected:
    FoodLevel() : HeartGridTest("food") {}
    void SetUp() override {
        HeartGridTest::SetUp();
        if (HasFatalFailure()) return;
        hold_level_creatures_away();
        for (s32 c : {5, 6, 7}) ASSERT_NE(room_place_slab(0, RoK_GARDEN, u16(stl_x(c)), u16(stl_y(4))), nullptr);
        garden_ = get_room_at_subtile(stl_x(6), stl_y(4));
        ASSERT_NE(garden_, nullptr);
        ASSERT_EQ(v(garden_->kind), RoK_GARDEN);
        report_error_reset();
    }

    // A chicken of the keeper on the subtile, counted in the garden when it stands in one.
    Thing* chicken(s32 x, s32 y) {
        const MapPosition at = at_subtile(x, y);
        Thing* k = thing_new_object(&at, ObM_CHICKEN, 0, -1);
        EXPECT_FALSE(thing_is_invalid(k));
        if (thing_is_invalid(k)) return thing_get(0);
        k->chicken_life = 1; // not counted yet
        if (Room* room = get_room_thing_is_in(k)) chicken_enter_garden(k, room);
        return k;
    }
    static bool alive(const Thing* t, u16 number) {
        return (t->in_use_flags & TF_IN_USE) && t->index == number && t->thing_class == TCls_Object &&
               t->model == ObM_CHICKEN;
    }
    static CreatureControl* ctl(const Thing* t) { return creature_control_get(t->control_number); }
    // The object of the class on the subtile whose model is one of the eggs' or the chicken's.
    static Thing* food_on(s32 x, s32 y) {
        for (u16 n = mapwho_first_thing(x, y); n != 0; n = thing_get(n)->next_on_subtile) {
            Thing* t = thing_get(n);
            if (t->thing_class == TCls_Object &&
                (t->model == 9 || t->model == 40 || t->model == 41 || t->model == 42 || t->model == ObM_CHICKEN))
                return t;
        }
        return nullptr;
    }

    Room* garden_ = nullptr;
};

// ---- Eggs -----------------------------------------------------------------------------------

TEST_F(FoodLevel, AnEggHatchesStageByStageIntoACountedChicken) {
    const frame_table::Installed frames;
    ASSERT_TRUE(frames.taken);
    game.GameTurn = 0;
    ASSERT_EQ(room_create_chicken(garden_), 1);
    EXPECT_EQ(v(garden_->used_capacity), 1);
    Thing* egg = nullptr;
    for (s32 c : {5, 6, 7})
        for (s32 dy = -1; dy <= 1 && !egg; ++dy)
            for (s32 dx = -1; dx <= 1 && !egg; ++dx) egg = food_on(stl_x(c) + dx, stl_y(4) + dy);
    ASSERT_NE(egg, nullptr);
    ASSERT_EQ(v(egg->model), 9);
    const s32 x = egg->position.x >> 8, y = egg->position.y >> 8;
    // Each stage lasts one pass of its animation (frames x 256 / speed turns), the third
    // three passes less two turns: its count starts at 3 x (pass - 1).
    struct Stage {
        u8 model;
        s32 turns;
    };
    auto pass = [](s32 sprite, s32 speed) { return graphic_frame_count(sprite) * 256 / speed; };
    const Stage stages[] = {{9, pass(893, 8)}, {40, pass(894, 256)}, {41, 3 * (pass(895, 192) - 1) + 1},
                            {42, pass(896, 192)}};
    ASSERT_GT(pass(893, 8), 1) << "real frame counts";
    const s32 hatched = game.dungeons[0].chickens_hatched;
    for (const Stage& stage : stages) {
        Thing* now = food_on(x, y);
        ASSERT_NE(now, nullptr);
        ASSERT_EQ(v(now->model), stage.model);
        s32 updates = 1;
        while (object_update_egg(now) == 1) ++updates;
        EXPECT_EQ(updates, stage.turns) << "stage of model " << int(stage.model);
    }
    Thing* k = food_on(x, y);
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(v(k->model), ObM_CHICKEN);
    EXPECT_EQ(v(k->active_state), ObS_CHICKEN);
    EXPECT_EQ(v(k->chicken_life), -1) << "the egg's place passes to the chicken";
    EXPECT_EQ(v(garden_->used_capacity), 1);
    EXPECT_EQ(v(game.dungeons[0].chickens_hatched), hatched + 1);
    // An egg showing no egg sprite stays as it is.
    Thing* odd = thing_new_object(&k->position, 9, 0, -1);
    ASSERT_FALSE(thing_is_invalid(odd));
    odd->hatch_countdown = 0;
    odd->animation = 112;
    EXPECT_EQ(object_update_egg(odd), 0);
    EXPECT_EQ(v(odd->model), 9);
}

TEST_F(FoodLevel, TheGardenLaysEggsThatHatchInTheGameTurn) {
    const frame_table::Installed frames;
    ASSERT_TRUE(frames.taken);
    const s32 turns = run_until(3000, [] { return game.dungeons[0].chickens_hatched > 0; });
    ASSERT_GT(v(game.dungeons[0].chickens_hatched), 0) << "after " << turns << " turns";
    s32 chickens = 0;
    for (u16 n = 1; n < THINGS_COUNT; ++n) {
        const Thing* t = thing_get(n);
        if ((t->in_use_flags & TF_IN_USE) && t->thing_class == TCls_Object && t->model == ObM_CHICKEN &&
            get_room_thing_is_in(t) == garden_) {
            ++chickens;
            EXPECT_EQ(v(t->chicken_life), -1);
        }
    }
    EXPECT_GE(chickens, 1);
    EXPECT_LE(v(garden_->used_capacity), v(garden_->total_capacity));
}

// ---- Eating ---------------------------------------------------------------------------------

TEST_F(FoodLevel, AHungryCreatureInTheGardenWalksToTheNearestChickenAndHoldsItStill) {
    garden_->total_capacity = 4; // room for the chickens whatever the walls give
    Thing* far = chicken(stl_x(7) + 1, stl_y(4));
    Thing* near = chicken(stl_x(5) + 1, stl_y(4) + 1);
    const MapPosition at = at_subtile(stl_x(5) - 1, stl_y(4));
    Thing* bug = thing_new_creature(&at, kFoodBug, 0);
    ASSERT_NE(bug, nullptr);
    ctl(bug)->chickens_owed = 1;
    ASSERT_EQ(get_room_thing_is_in(bug), garden_);
    find_food_in_garden(bug, garden_);
    EXPECT_EQ(v(bug->continue_state), CrSt_ARRIVED_AT_FOOD);
    u16 target = 0;
    std::memcpy(&target, ctl(bug)->state_data, sizeof target);
    EXPECT_EQ(target, v(near->index));
    EXPECT_EQ(v(near->chicken_walk_turns), 255);
    EXPECT_EQ(v(near->chicken_pause), 127);
    // Held so, it stands still though a creature is next to it.
    for (int i = 0; i < 20; ++i) object_update_chicken(near);
    EXPECT_EQ(v(near->chicken_walk_turns), 255);
    EXPECT_EQ(v(near->chicken_pause), 127);
    EXPECT_NE(v(far->chicken_pause), 127);
}

TEST_F(FoodLevel, AHungryCreatureEatsTheChickensItIsOwed) {
    garden_->total_capacity = 4;
    chicken(stl_x(5), stl_y(4));
    chicken(stl_x(7), stl_y(4));
    ASSERT_EQ(v(garden_->used_capacity), 2);
    const MapPosition at = at_subtile(stl_x(9), stl_y(4));
    Thing* bug = thing_new_creature(&at, kFoodBug, 0);
    ASSERT_NE(bug, nullptr);
    ctl(bug)->chickens_owed = 2;
    const s32 eaten = game.dungeons[0].chickens_eaten;
    ASSERT_EQ(external_set_creature_state(bug, CrSt_GOING_TO_EAT), 1);
    const s32 turns = run_until(3000, [&] { return ctl(bug)->chickens_owed == 0 && ctl(bug)->instance_id == 0; });
    ASSERT_EQ(v(ctl(bug)->chickens_owed), 0) << "after " << turns << " turns";
    EXPECT_EQ(v(game.dungeons[0].chickens_eaten), eaten + 2);
    // What the garden holds is what it counts: the eggs laid meanwhile and chickens left.
    s32 food = 0;
    for (u16 n = 1; n < THINGS_COUNT; ++n) {
        const Thing* t = thing_get(n);
        if ((t->in_use_flags & TF_IN_USE) && t->thing_class == TCls_Object && get_room_thing_is_in(t) == garden_ &&
            (t->model == 9 || t->model == 40 || t->model == 41 || t->model == 42 || t->model == ObM_CHICKEN))
            ++food;
    }
    EXPECT_EQ(v(garden_->used_capacity), food);
    // Its meal complete, state 18 sends it back to what it does.
    run_until(50, [&] { return bug->active_state != CrSt_GOING_TO_EAT && bug->active_state != CrSt_EATING; });
    const s32 effective = bug->active_state == 14 ? bug->continue_state : bug->active_state;
    for (s32 eating : {CrSt_GOING_TO_EAT, CrSt_ARRIVED_AT_GARDEN, CrSt_ARRIVED_AT_FOOD, CrSt_EATING})
        EXPECT_NE(effective, eating);
}

TEST_F(FoodLevel, ACreatureWithNoGardenToGoToGetsHungrilyAngry) {
    const MapPosition at = at_subtile(stl_x(9), stl_y(4));
    Thing* bug = thing_new_creature(&at, kFoodBug, 0);
    ASSERT_NE(bug, nullptr);
    // A meal complete: nothing is looked up.
    ASSERT_EQ(external_set_creature_state(bug, CrSt_GOING_TO_EAT), 1);
    EXPECT_EQ(process_going_to_eat(bug), 0);
    EXPECT_NE(v(bug->active_state), CrSt_GOING_TO_EAT);
    // Owed a chicken with the garden sold: hunger anger, back to its start state.
    room_remove_slab(ox_ + 5, oy_ + 4, 0);
    room_remove_slab(ox_ + 6, oy_ + 4, 0);
    room_remove_slab(ox_ + 7, oy_ + 4, 0);
    ASSERT_EQ(count_rooms_of_kind(0, RoK_GARDEN), 0);
    ctl(bug)->chickens_owed = 1;
    ASSERT_EQ(external_set_creature_state(bug, CrSt_GOING_TO_EAT), 1);
    const u32 before = ctl(bug)->anger_levels[1];
    EXPECT_EQ(process_going_to_eat(bug), 0);
    EXPECT_GT(v(ctl(bug)->anger_levels[1]), before);
    EXPECT_NE(v(bug->active_state), CrSt_GOING_TO_EAT);
}

// ---- Chickens and their garden -----------------------------------------------------------------

TEST_F(FoodLevel, AChickenOutOfItsGardenDiesUnlessItGetsBackIn) {
    Thing* k = chicken(stl_x(6), stl_y(4));
    const u16 number = k->index;
    ASSERT_EQ(v(k->chicken_life), -1);
    const u16 used = garden_->used_capacity;
    // Taken up by the hand, it leaves its garden; once out, leaving again changes nothing.
    ASSERT_EQ(chicken_leave_garden(k), 1);
    EXPECT_EQ(v(garden_->used_capacity), used - 1);
    EXPECT_EQ(v(k->chicken_life), v(game.chicken_outside_life));
    EXPECT_EQ(chicken_leave_garden(k), 0);
    // Put down back in the garden, it is counted again on its next update.
    object_update_chicken(k);
    EXPECT_EQ(v(k->chicken_life), -1);
    EXPECT_EQ(v(garden_->used_capacity), used);
    // Put down on claimed ground outside it, it lives chicken_outside_life updates.
    ASSERT_EQ(chicken_leave_garden(k), 1);
    const MapPosition out = at_subtile(stl_x(9), stl_y(4));
    thing_set_position(k, &out);
    ASSERT_EQ(get_room_thing_is_in(k), nullptr);
    const s32 wasted = game.dungeons[0].chickens_wasted;
    s32 updates = 0;
    while (alive(k, number) && updates < 1000) {
        ++updates;
        if (object_update_chicken(k) < 0) break;
    }
    EXPECT_EQ(updates, v(game.chicken_outside_life));
    EXPECT_FALSE(alive(k, number));
    EXPECT_EQ(v(game.dungeons[0].chickens_wasted), wasted + 1);
    EXPECT_EQ(v(garden_->used_capacity), used - 1);
}

TEST_F(FoodLevel, ASlappedChickenDiesAndFreesItsPlace) {
    Thing* k = chicken(stl_x(6), stl_y(4));
    const u16 number = k->index;
    const u16 used = garden_->used_capacity;
    const s32 wasted = game.dungeons[0].chickens_wasted;
    ASSERT_EQ(slap_object(k), 1);
    EXPECT_FALSE(alive(k, number));
    EXPECT_EQ(v(garden_->used_capacity), used - 1);
    EXPECT_EQ(v(game.dungeons[0].chickens_wasted), wasted + 1);
    // A full garden takes no chicken, nor does one of another owner.
    Thing* other = chicken(stl_x(6), stl_y(4));
    garden_->used_capacity = garden_->total_capacity;
    ASSERT_EQ(chicken_leave_garden(other), 1);
    garden_->used_capacity = garden_->total_capacity;
    EXPECT_EQ(chicken_enter_garden(other, garden_), 0);
    garden_->used_capacity = 0;
    other->owner = 1;
    EXPECT_EQ(chicken_enter_garden(other, garden_), 0);
}

TEST_F(FoodLevel, ThePlayersChickensAreAllKilledButTheOnesHeld) {
    Thing* loose = chicken(stl_x(5), stl_y(4));
    Thing* held = chicken(stl_x(7), stl_y(4));
    Thing* foreign = chicken(stl_x(6), stl_y(4));
    const u16 loose_number = loose->index, held_number = held->index, foreign_number = foreign->index;
    held->in_use_flags |= TF_IN_HAND;
    foreign->owner = 1;
    const MapPosition at = at_subtile(stl_x(9), stl_y(4));
    Thing* bug = thing_new_creature(&at, kFoodBug, 0);
    ASSERT_NE(bug, nullptr);
    ctl(bug)->state_flags |= CSF_CHICKEN;
    kill_player_chickens(0);
    EXPECT_EQ(v(loose->chicken_doomed), 1);
    EXPECT_EQ(v(held->chicken_doomed), 0);
    EXPECT_EQ(v(foreign->chicken_doomed), 0);
    EXPECT_EQ(v(bug->health), 0);
    // A doomed chicken dies at its next update.
    const s32 wasted = game.dungeons[0].chickens_wasted;
    EXPECT_EQ(object_update_chicken(loose), -1);
    EXPECT_FALSE(alive(loose, loose_number));
    EXPECT_EQ(v(game.dungeons[0].chickens_wasted), wasted + 1);
    EXPECT_TRUE(alive(held, held_number));
    EXPECT_TRUE(alive(foreign, foreign_number));
}

// ---- The data file's settings ----------------------------------------------------------------

TEST_F(FoodLevel, TheDataFilesChickenLifeAndSleepHealIntervalAreBounded) {
    struct Case {
        const char* text;
        s32 chicken_life;
        s32 heal_interval;
    } cases[] = {
        {"GAME\t8\t-5\nGAME\t4\t0\n", 0, 1},
        {"GAME\t8\t70000\nGAME\t4\t300\n", 32767, 255},
        {"GAME\t8\t40\nGAME\t4\t6\n", 40, 6},
    };
    for (const Case& c : cases) {
        const std::string text = c.text;
        ASSERT_EQ(data_tables_parse(reinterpret_cast<const u8*>(text.data()), u32(text.size())), 1) << c.text;
        EXPECT_EQ(v(game.chicken_outside_life), c.chicken_life) << c.text;
        EXPECT_EQ(v(game.sleep_heal_interval), c.heal_interval) << c.text;
    }
}

} // namespace
