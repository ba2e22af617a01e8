// Battles on the built-in level 1: creatures that take attacker slots against one another
// form one battle that a third fighter joins, the battle raises its event for both owners,
// ends as soon as no member holds a combat role and then leaves the event without its
// place; the keeper steps through its battles, wrapping, and the unshown stepping answers 0
// when every battle is on a button; with all 32 battles in use a new pair fights without one.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/core/create.h"
#include "game/core/slab.h"
#include "game/core/structs.h"
#include "game/core/thing.h"
#include "game/core/tools.h"
#include "game/creatures/battle.h"
#include "game/creatures/combat.h"
#include "game/creatures/creature.h"
#include "game/fabric/event.h"
#include "tests/game/core/level_start.h"
#include "tests/packed_value.h"

namespace {

constexpr u8 kBattleArcher = 3;
constexpr u8 kBattleBug = 24;
constexpr s32 kBattleHero = 4;

class BattleLevelOne : public level_start::HeartGridTest {
  protected:
    BattleLevelOne() : HeartGridTest("battles") {}
    void SetUp() override {
        HeartGridTest::SetUp();
        if (HasFatalFailure()) return;
        hold_level_creatures_away();
        for (s32 col = 11; col <= 15; ++col)
            for (s32 row = 2; row <= 8; ++row) place_slab_type(SlK_CLAIMED, stl_x(col), stl_y(row), 0, 0);
        report_error_reset();
    }
    Thing* make(u8 model, s32 owner, s32 col, s32 row) {
        const MapPosition p = at_subtile(stl_x(col), stl_y(row));
        Thing* t = thing_new_creature(&p, model, owner);
        EXPECT_NE(t, nullptr);
        return t != nullptr ? t : thing_get(0);
    }
    static CreatureControl* ctrl(const Thing* t) { return creature_control_get(t->control_number); }
    static s32 battle_of(const Thing* t) { return ctrl(t)->battle_number; }
    static s32 battles_in_use() {
        s32 n = 0;
        for (s32 b = 1; b < BATTLES_COUNT; ++b) n += game.battles[b].member_count > 0;
        return n;
    }
};

TEST_F(BattleLevelOne, FightersFormOneBattleThatEndsWhenNoMemberHoldsARole) {
    Thing* hero = make(kBattleArcher, kBattleHero, 12, 4);
    Thing* bug = make(kBattleBug, 0, 13, 4);
    Thing* other_bug = make(kBattleBug, 0, 13, 5);
    ASSERT_EQ(v(add_melee_attacker(hero, bug)), 1);
    const s32 b = battle_of(hero);
    EXPECT_EQ(v(b), 1) << "the lowest free battle";
    EXPECT_EQ(v(battle_of(bug)), b) << "the enemy joins it";
    EXPECT_EQ(v(game.battles[b].member_count), 2);
    EXPECT_EQ(v(game.battles[b].first_member), v(hero->index));
    EXPECT_EQ(v(game.battles[b].last_member), v(bug->index));
    const Event* raised = event_find_of_kind(EvK_BATTLE, 0);
    ASSERT_NE(raised, nullptr) << "the keeper's battle event";
    EXPECT_EQ(v(raised->x), v(s32(bug->position.x))) << "at the last member";
    // A third fighter attacking the hero joins the same battle.
    ASSERT_EQ(v(add_melee_attacker(other_bug, hero)), 1);
    EXPECT_EQ(v(battle_of(other_bug)), b);
    EXPECT_EQ(v(game.battles[b].member_count), 3);
    EXPECT_EQ(v(battle_has_creature_of_player(0, b)), 1);
    EXPECT_EQ(v(battle_has_creature_of_player(1, b)), 0);
    // The hero gives up its role: the battle stays while the other bug holds one.
    remove_melee_attacker(hero, bug);
    EXPECT_EQ(v(battle_of(hero)), 0);
    EXPECT_EQ(v(game.battles[b].member_count), 2);
    // The last role given up: the battle is freed at once, every member out of it.
    remove_melee_attacker(other_bug, hero);
    EXPECT_EQ(v(game.battles[b].member_count), 0);
    EXPECT_EQ(v(battle_of(bug)), 0);
    EXPECT_EQ(v(battle_of(other_bug)), 0);
    const Event* e = event_find_of_kind(EvK_BATTLE, 0);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(v(e->x), 0) << "the keeper's battle event lost its place";
    EXPECT_EQ(v(e->y), 0);
}

// A battle number the table has no record for (0, or past the last) writes no record: the
// creature only loses its links.
TEST_F(BattleLevelOne, ANumberPastTheTableLeavesTheRecordsAlone) {
    Thing* hero = make(kBattleArcher, kBattleHero, 12, 4);
    Thing* bug = make(kBattleBug, 0, 13, 4);
    ASSERT_EQ(v(add_melee_attacker(hero, bug)), 1);
    const s32 b = battle_of(hero);
    ASSERT_NE(b, 0);
    const Battle before = game.battles[b];
    ctrl(hero)->battle_number = BATTLES_COUNT + 7;
    battle_leave(hero);
    EXPECT_EQ(v(battle_of(hero)), 0);
    EXPECT_EQ(v(ctrl(hero)->battle_next), 0);
    const Battle nil{};
    EXPECT_EQ(std::memcmp(&game.battles[0], &nil, sizeof nil), 0) << "the nil record stays clear";
    EXPECT_EQ(std::memcmp(&game.battles[b], &before, sizeof before), 0) << "the real battle is not touched";
}

TEST_F(BattleLevelOne, TheKeeperStepsThroughItsBattlesAndTheFullTableGivesNone) {
    // Battles 1 to 3 hold keeper creatures, battle 4 only heroes against a neutral bug.
    std::vector<Thing*> heroes;
    for (s32 i = 0; i < 3; ++i) {
        Thing* hero = make(kBattleArcher, kBattleHero, 11 + i, 2);
        ASSERT_EQ(v(add_waiting_attacker(hero, make(kBattleBug, 0, 11 + i, 3))), 1);
        EXPECT_EQ(v(battle_of(hero)), i + 1);
    }
    Thing* lone = make(kBattleArcher, kBattleHero, 14, 2);
    ASSERT_EQ(v(add_waiting_attacker(lone, make(kBattleBug, game.neutral_player_number, 14, 3))), 1);
    EXPECT_EQ(v(battle_of(lone)), 4);
    struct StepCase {
        const char* what;
        s32 (*step)(s32, s32);
        s32 from, expected;
    };
    const StepCase steps[] = {
        {"next after 1", battle_next_of_player, 1, 2},
        {"next after the last wraps to the first", battle_next_of_player, 3, 1},
        {"next after 32 is the first", battle_next_of_player, 32, 1},
        {"previous before 1 wraps to the last", battle_previous_of_player, 1, 3},
        {"previous before 3", battle_previous_of_player, 3, 2},
    };
    for (const StepCase& c : steps) EXPECT_EQ(v(c.step(0, c.from)), v(c.expected)) << c.what;
    EXPECT_EQ(v(battle_find_first_of_player(0)), 1);
    EXPECT_EQ(v(battle_find_last_of_player(0)), 3);
    Dungeon& keeper = game.dungeons[0];
    keeper.battle_button_slots[0] = 1;
    keeper.battle_button_slots[1] = 2;
    keeper.battle_button_slots[2] = 0;
    EXPECT_EQ(v(battle_is_shown_for_player(0, 2)), 1);
    EXPECT_EQ(v(battle_is_shown_for_player(0, 0)), 0);
    EXPECT_EQ(v(battle_next_unshown_of_player(0, 1)), 3) << "battle 2 is shown";
    EXPECT_EQ(v(battle_previous_unshown_of_player(0, 3)), 3) << "2 and 1 shown, it wraps round to 3";
    keeper.battle_button_slots[2] = 3;
    EXPECT_EQ(v(battle_next_unshown_of_player(0, 1)), 0) << "every battle is shown";
    EXPECT_EQ(v(battle_previous_unshown_of_player(0, 2)), 0);
    // The table filled: a new pair fights without a battle.
    for (s32 n = battles_in_use(); n < BATTLES_COUNT - 1; n = battles_in_use()) {
        Thing* hero = make(kBattleArcher, kBattleHero, 15, 2 + n % 6);
        ASSERT_EQ(v(add_waiting_attacker(hero, make(kBattleBug, 0, 15, 2 + n % 6))), 1);
    }
    Thing* late = make(kBattleArcher, kBattleHero, 12, 7);
    report_error_reset();
    EXPECT_EQ(v(add_waiting_attacker(late, make(kBattleBug, 0, 12, 8))), 1) << "it fights all the same";
    EXPECT_EQ(v(battle_of(late)), 0);
    EXPECT_NE(std::string(report_error_last()).find("No free battle structures"), std::string::npos);
}

} // namespace
