// Fights with doors and hearts on the built-in level 1: a hero stopped by a keeper's door
// attacks it through the game turn until the door breaks; a door fighter hit by a shot drops
// the fight unless it flees; an object fight ends when the heart is destroyed; a creature
// without melee attacks leaves a melee object fight. The door stands in the gap of the wall
// ring around the heart (drawn slab column 9, row 4), with claimed ground made east of it.
#include <gtest/gtest.h>

#include <string>

#include "game/core/create.h"
#include "game/core/map.h"
#include "game/core/slab.h"
#include "game/core/structs.h"
#include "game/core/thing.h"
#include "game/core/tools.h"
#include "game/core/update.h"
#include "game/creatures/combat.h"
#include "game/creatures/creature.h"
#include "game/fabric/door.h"
#include "game/fabric/shot.h"
#include "game/navigation/move.h"
#include "tests/game/core/level_start.h"
#include "tests/packed_value.h"

namespace {

constexpr s32 kFightHero = 4;
constexpr u8 kFightBarbarian = 2;
constexpr u8 kFightBug = 24;
constexpr s32 kFightShot = 2; // a bolt that ends where it hits

class ObjectFightLevelOne : public level_start::HeartGridTest {
  protected:
    ObjectFightLevelOne() : HeartGridTest("objfight") {}
    void SetUp() override {
        HeartGridTest::SetUp();
        if (HasFatalFailure()) return;
        hold_level_creatures_away();
        heart_ = thing_get(game.dungeons[0].heart_thing);
        place_slab_type(SlK_CLAIMED, stl_x(10), stl_y(4), 0, 0);
        place_slab_type(SlK_CLAIMED, stl_x(11), stl_y(4), 0, 0);
        report_error_reset();
    }
    Thing* heart_ = nullptr;

    Thing* gap_door() {
        const MapPosition p = at_subtile(stl_x(9), stl_y(4));
        Thing* door = thing_new_door(&p, DoK_WOOD, door_orientation_for_slab(0, stl_x(9), stl_y(4)), 0, 1);
        EXPECT_NE(door, nullptr) << report_error_last();
        if (door != nullptr) door_lock(door);
        return door;
    }
    Thing* make(u8 model, s32 owner, s32 x, s32 y, s32 level = 0) {
        const MapPosition p = at_subtile(x, y);
        Thing* t = thing_new_creature(&p, model, owner);
        EXPECT_NE(t, nullptr);
        if (t == nullptr) return thing_get(0);
        creature_set_level_full_health(t, level);
        return t;
    }
    static CreatureControl* ctrl(const Thing* t) { return creature_control_get(t->control_number); }
};

TEST_F(ObjectFightLevelOne, AHeroStoppedByAKeepersDoorBreaksItThroughTheGameTurn) {
    Thing* door = gap_door();
    ASSERT_NE(door, nullptr);
    const u16 door_number = door->index;
    Thing* hero = make(kFightBarbarian, kFightHero, stl_x(11), stl_y(4), 3);
    ASSERT_TRUE(creature_move_to_subtile(hero, stl_x(8), stl_y(4), 0)) << "the route goes through the door";
    bool fought = false, struck = false;
    s32 health_seen = door->health;
    s32 turn = 0;
    for (; turn < 2000 && find_door_at(stl_x(9), stl_y(4)) != nullptr; ++turn) {
        game_turn_update();
        if (hero->active_state == CrSt_FIGHTING_DOOR) {
            fought = true;
            EXPECT_EQ(v(ctrl(hero)->enemy), door_number);
            EXPECT_NE(v(ctrl(hero)->combat_role & CombR_DOOR), 0);
            if (door->health < health_seen) struck = true;
            health_seen = door->health;
        }
    }
    EXPECT_TRUE(fought) << "the blocked hero takes up a door fight";
    EXPECT_TRUE(struck) << "its blows take the door's health";
    ASSERT_EQ(find_door_at(stl_x(9), stl_y(4)), nullptr) << "the door breaks within " << turn << " turns";
    EXPECT_EQ(v(slab_map_entry(ox_ + 9, oy_ + 4)->kind), SlK_CLAIMED);
    EXPECT_EQ(v(game.dungeons[0].doors_destroyed), 1);
    // The fight is over once the door is gone.
    for (int more = 0; more < 3; ++more) game_turn_update();
    EXPECT_NE(v(hero->active_state), CrSt_FIGHTING_DOOR);
    EXPECT_EQ(v(ctrl(hero)->combat_role & CombR_DOOR), 0);
}

TEST_F(ObjectFightLevelOne, ADoorFighterHitByAShotDropsTheFightUnlessItFlees) {
    Thing* door = gap_door();
    ASSERT_NE(door, nullptr);
    Thing* hero = make(kFightBarbarian, kFightHero, stl_x(10), stl_y(4));
    ASSERT_EQ(creature_start_door_combat(hero, door), 1);
    EXPECT_EQ(v(hero->active_state), CrSt_FIGHTING_DOOR);
    EXPECT_EQ(v(ctrl(hero)->enemy), v(door->index));
    EXPECT_EQ(v(ctrl(hero)->enemy_creation_turn), v(door->creation_turn));
    EXPECT_EQ(v(ctrl(hero)->fight_kind), ObjFightK_MELEE);
    // A keeper's creature down the passage fires at it, and the bolt hits (the shot mover's
    // call when it meets the hero). The shooter is held away from home: no enemy the hero
    // could turn on instead.
    Thing* shooter = make(kFightBug, 0, stl_x(11) + 1, stl_y(4));
    ctrl(shooter)->control_flags |= CCF_AWAY_FROM_HOME;
    const s16 health = hero->health;
    Thing* shot = shot_fire(shooter, hero, kFightShot, 1, 4);
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot_hit_thing(shot, hero, &hero->position), 1);
    EXPECT_LT(v(hero->health), health) << "the bolt hurts";
    EXPECT_NE(v(hero->active_state), CrSt_FIGHTING_DOOR);
    EXPECT_EQ(v(ctrl(hero)->combat_role & CombR_DOOR), 0) << "the clean-up clears the role";
    EXPECT_EQ(v(ctrl(hero)->enemy), 0);

    // A fleeing creature holding the role keeps fleeing.
    ASSERT_EQ(creature_start_door_combat(hero, door), 1);
    initialise_creature_state(hero, CrSt_FLEEING);
    ctrl(hero)->combat_role |= CombR_DOOR;
    creature_leave_door_fight(hero);
    EXPECT_EQ(v(hero->active_state), CrSt_FLEEING);
    creature_leave_door_fight(door);
    EXPECT_NE(std::string(report_error_last()).find("INVALID THING FOR THIS CHECK"), std::string::npos);
}

TEST_F(ObjectFightLevelOne, ADoorFightEndsWhenTheDoorOpens) {
    Thing* door = gap_door();
    ASSERT_NE(door, nullptr);
    Thing* hero = make(kFightBarbarian, kFightHero, stl_x(10), stl_y(4));
    ASSERT_EQ(creature_start_door_combat(hero, door), 1);
    EXPECT_EQ(fighting_door_process(hero), 1);
    EXPECT_EQ(v(hero->active_state), CrSt_FIGHTING_DOOR);
    door->active_state = DOOR_OPEN;
    EXPECT_EQ(fighting_door_process(hero), 0);
    EXPECT_NE(v(hero->active_state), CrSt_FIGHTING_DOOR);
    EXPECT_EQ(v(ctrl(hero)->combat_role), 0);
}

TEST_F(ObjectFightLevelOne, AnObjectFightEndsWhenTheHeartIsDestroyed) {
    Thing* hero = make(kFightBarbarian, kFightHero, stl_x(6), stl_y(4), 2);
    ASSERT_TRUE(creature_can_fight_from_here(hero, heart_)) << "the heart lies a slab walk away";
    ASSERT_EQ(creature_start_object_combat(hero, heart_), 1);
    EXPECT_EQ(v(hero->active_state), CrSt_FIGHTING_OBJECT);
    EXPECT_EQ(v(ctrl(hero)->combat_role), CombR_OBJECT);
    EXPECT_EQ(v(ctrl(hero)->enemy), v(heart_->index));
    const s16 health = heart_->health;
    bool struck = false;
    for (int turn = 0; turn < 200 && !struck; ++turn) {
        game_turn_update();
        ASSERT_EQ(v(hero->active_state), CrSt_FIGHTING_OBJECT) << "turn " << turn;
        struck = heart_->health < health;
    }
    EXPECT_TRUE(struck) << "the hero's blows reach the heart";
    EXPECT_EQ(v(ctrl(hero)->melee_attacker_count), 0) << "no attacker slot taken";
    // Nearly spent, the heart breaks under the next blow (object state 3), and the fight ends
    // on the turn after.
    heart_->health = 1;
    s32 turn = 0;
    for (; turn < 200 && heart_->active_state != 3; ++turn) {
        ASSERT_EQ(v(hero->active_state), CrSt_FIGHTING_OBJECT) << "turn " << turn;
        game_turn_update();
    }
    ASSERT_EQ(v(heart_->active_state), 3) << "destroyed within " << turn << " turns";
    game_turn_update();
    EXPECT_NE(v(hero->active_state), CrSt_FIGHTING_OBJECT);
    EXPECT_EQ(v(ctrl(hero)->combat_role & CombR_OBJECT), 0);
}

TEST_F(ObjectFightLevelOne, AnObjectFightWithoutItsRoleOrAMeleeAttackIsLeft) {
    Thing* hero = make(kFightBarbarian, kFightHero, stl_x(6), stl_y(4));
    ASSERT_EQ(creature_start_object_combat(hero, heart_), 1);
    ctrl(hero)->combat_role = 0;
    EXPECT_EQ(fighting_object_process(hero), 0);
    EXPECT_NE(std::string(report_error_last()).find("NOT IN OBJECT COMBAT BUT SHOULD BE"), std::string::npos);
    EXPECT_NE(v(hero->active_state), CrSt_FIGHTING_OBJECT);

    // A bug with neither melee nor ranged attacks in a melee object fight.
    Thing* bug = make(kFightBug, kFightHero, stl_x(6), stl_y(4));
    for (u8& i : ctrl(bug)->instances_available) i = 0;
    ASSERT_EQ(creature_start_object_combat(bug, heart_), 1);
    EXPECT_EQ(v(ctrl(bug)->fight_kind), ObjFightK_MELEE);
    fighting_object_process(bug);
    EXPECT_NE(std::string(report_error_last()).find("HAS NO MELEE INSTANCE IN FIGHT"), std::string::npos)
        << report_error_last();
    EXPECT_NE(v(bug->active_state), CrSt_FIGHTING_OBJECT);
}

} // namespace
