// Creature combat on the built-in level 1: hostility and target fitness, the 8th-turn stagger,
// the attacker slots (4 melee and 4 ranged, the rest waiting, a freed slot taken on the next
// re-evaluation), enemy choice, the flee decision, the fighting distances, melee spots around a
// target, and a ranged fight played through the game turn. The fights take place on the
// claimed ground around the heart; the level's own creatures are kept out of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/core/create.h"
#include "game/core/map.h"
#include "game/core/structs.h"
#include "game/core/tools.h"
#include "game/core/update.h"
#include "game/creatures/combat.h"
#include "game/creatures/creature.h"
#include "game/creatures/instance.h"
#include "tests/game/core/level_start.h"
#include "tests/packed_value.h"

namespace {

constexpr s32 kHero = 4;
constexpr u8 kArcher = 3;
constexpr u8 kBarbarian = 2;
constexpr u8 kBug = 24;
constexpr u8 kWizard = 1;

// Subtile centres on the claimed ring north of the heart (slab row 4: subtiles 12..14).
constexpr s32 kRingY = 13;

class CombatLevelOne : public level_start::LevelOneTest {
  protected:
    CombatLevelOne() : LevelOneTest("combat", {2026, 12, 17, 4, 10, 0, 0, 0}, 20) {}
    void SetUp() override {
        LevelOneTest::SetUp();
        if (HasFatalFailure()) return;
        hold_level_creatures_away();
        const Thing* heart = thing_get(game.dungeons[0].heart_thing);
        ASSERT_NE(v(game.dungeons[0].heart_thing), 0);
        dx_ = (heart->position.x >> 8) - 19;
        dy_ = (heart->position.y >> 8) - 19;
        game.GameTurn = 1000;
        report_error_reset();
    }
    s32 dx_ = 0, dy_ = 0;

    static MapPosition at(s32 x_units, s32 y_units) {
        MapPosition p{u16(x_units), u16(y_units), 0};
        p.z = u16(get_floor_height_at(&p));
        return p;
    }
    // A subtile of the drawn map as if its heart slab were slab (6, 6): the level is drawn
    // centred on the map, so coordinates are taken from the heart.
    MapPosition subtile(s32 x, s32 y) const { return at((x + dx_) * 256 + 128, (y + dy_) * 256 + 128); }
    MapPosition at_units(s32 x, s32 y) const { return at(x + dx_ * 256, y + dy_ * 256); }

    Thing* make(u8 model, s32 owner, const MapPosition& pos, s32 level = 0) {
        Thing* t = thing_new_creature(&pos, model, owner);
        EXPECT_NE(t, nullptr);
        if (t == nullptr) return thing_get(0);
        creature_set_level_full_health(t, level);
        return t;
    }
    static CreatureControl* ctrl(const Thing* t) { return creature_control_get(t->control_number); }
    static s32 v_state(const Thing* t) { return t->active_state; }
    // A game turn at which the creature's costly checks run, at or after the current one.
    static void to_combat_turn_of(const Thing* t) {
        while (!creature_combat_turn(t)) ++game.GameTurn;
    }
};

// ---- Hostility, fitness and the stagger ---------------------------------------------------------

TEST_F(CombatLevelOne, HostilityFollowsOwnersAlliancesMadnessAndFitness) {
    Thing* keeper = make(kBug, 0, subtile(14, kRingY));
    Thing* other = make(kBug, 0, subtile(16, kRingY));
    Thing* hero = make(kBarbarian, kHero, subtile(18, kRingY));
    Thing* wild = make(kBug, game.neutral_player_number, subtile(20, kRingY));
    Thing* rival = make(kBug, 1, subtile(22, kRingY));

    EXPECT_FALSE(creature_can_fight(keeper, keeper)) << "never itself";
    EXPECT_FALSE(creature_can_fight(keeper, other)) << "same owner";
    EXPECT_TRUE(creature_can_fight(keeper, hero));
    EXPECT_TRUE(creature_can_fight(hero, keeper));
    EXPECT_FALSE(creature_can_fight(keeper, wild)) << "nobody counts a neutral target hostile";
    EXPECT_TRUE(creature_can_fight(wild, keeper)) << "a neutral creature counts every other hostile";
    EXPECT_TRUE(creature_can_fight(keeper, rival));

    // Allied both ways: friends; one way only: still hostile.
    player_get(0)->alliances = 1u << 1;
    EXPECT_TRUE(creature_can_fight(keeper, rival));
    player_get(1)->alliances = 1u << 0;
    EXPECT_FALSE(creature_can_fight(keeper, rival));
    EXPECT_FALSE(creature_can_fight(rival, keeper));
    // A mad creature fights friends, and friends fight it.
    ctrl(rival)->state_flags |= CSF_ANGRY_JOB;
    EXPECT_TRUE(creature_can_fight(keeper, rival));
    EXPECT_TRUE(creature_can_fight(rival, keeper));
    ctrl(rival)->state_flags &= u8(~CSF_ANGRY_JOB);
    // A friend already fighting the creature may be fought back.
    ctrl(rival)->combat_role = CombR_MELEE;
    ctrl(rival)->enemy = keeper->index;
    EXPECT_TRUE(creature_can_fight(keeper, rival));
    EXPECT_FALSE(creature_can_fight(other, rival));
    ctrl(rival)->combat_role = 0;
    ctrl(rival)->enemy = 0;

    // Fitness of the target.
    hero->in_use_flags |= TF_IN_HAND;
    EXPECT_FALSE(creature_can_fight(keeper, hero)) << "held in a hand";
    hero->in_use_flags &= u8(~TF_IN_HAND);
    hero->motion_flags |= TMF_OFF_MAP;
    EXPECT_FALSE(creature_can_fight(keeper, hero)) << "hidden off the map";
    hero->motion_flags &= u8(~TMF_OFF_MAP);
    ctrl(hero)->control_flags |= CCF_AWAY_FROM_HOME;
    EXPECT_FALSE(creature_can_fight(keeper, hero)) << "takes no part in combat";
    ctrl(hero)->control_flags &= u8(~CCF_AWAY_FROM_HOME);
    // Every kind of the data set sees invisible things: the fixture's keeper is made blind.
    game.creature_stats[keeper->model].sees_invisible = 0;
    ctrl(hero)->spell_flags |= CSPF_INVISIBLE;
    ctrl(hero)->attack_visibility = 0;
    EXPECT_FALSE(creature_can_fight(keeper, hero)) << "invisible and unrevealed";
    ctrl(keeper)->spell_flags |= 0x40;
    EXPECT_TRUE(creature_can_fight(keeper, hero)) << "it sees invisible things";
    ctrl(keeper)->spell_flags &= u8(~0x40);
    ctrl(hero)->attack_visibility = 5;
    EXPECT_TRUE(creature_can_fight(keeper, hero)) << "revealed by its own attack";
}

TEST_F(CombatLevelOne, CostlyChecksRunOnEveryEighthTurnStaggeredByThingNumber) {
    Thing* a = make(kBug, 0, subtile(14, kRingY));
    Thing* b = make(kBug, 0, subtile(20, kRingY));
    ASSERT_NE(v((a->index - b->index) % 8), 0) << "the fixture wants two different staggers";
    std::vector<u32> turns_a, turns_b;
    for (u32 turn = 2000; turn < 2024; ++turn) {
        game.GameTurn = turn;
        if (creature_can_start_combat_now(a)) turns_a.push_back(turn);
        if (creature_can_start_combat_now(b)) turns_b.push_back(turn);
    }
    ASSERT_EQ(v(turns_a.size()), 3u);
    ASSERT_EQ(v(turns_b.size()), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(v((turns_a[i] + a->index) % 8), 0u);
        EXPECT_EQ(v((turns_b[i] + b->index) % 8), 0u);
        if (i > 0) {
            EXPECT_EQ(v(turns_a[i] - turns_a[i - 1]), 8u);
        }
    }
    EXPECT_NE(v(turns_a[0]), v(turns_b[0]));
    // A chicken, a creature of the neutral player and a fleeing one never start combat.
    game.GameTurn = turns_a[0];
    ctrl(a)->state_flags |= CSF_CHICKEN;
    EXPECT_FALSE(creature_can_start_combat_now(a));
    ctrl(a)->state_flags &= u8(~CSF_CHICKEN);
    initialise_creature_state(a, CrSt_FLEEING);
    EXPECT_FALSE(creature_can_start_combat_now(a));
    creature_set_start_state(a);
    EXPECT_TRUE(creature_can_start_combat_now(a));
    Thing* wild = make(kBug, game.neutral_player_number, subtile(16, kRingY));
    for (u32 turn = 3000; turn < 3008; ++turn) {
        game.GameTurn = turn;
        EXPECT_FALSE(creature_can_start_combat_now(wild));
    }
}

// ---- Scores, enemy choice and the target check ------------------------------------------------

struct ScoreCase {
    u8 model;
    s32 level;
    s32 mode;
    s32 distance;
    u8 melee_taken, ranged_taken;
    s32 score;
    const char* what;
};

// closeness = (5376 - min(d, 5376)) x 256 / 5376.
constexpr ScoreCase kScoreCases[] = {
    {kBug, 0, 1, 0, 0, 0, 258 + 4 * 258 + 128 + 256, "melee mode, free slots, adjacent"},
    {kBug, 0, 1, 2688, 0, 0, 258 + 4 * 258 + 128 + 128, "half the range: half the closeness"},
    {kBug, 0, 1, 6000, 0, 0, 258 + 4 * 258 + 128, "beyond the range: no closeness"},
    {kBug, 0, 1, 1000, 2, 3, 258 + 2 * 258 + 128 + (5376 - 1000) * 256 / 5376, "two melee slots taken"},
    {kBug, 0, 2, 1000, 2, 3, 1 + 1 * 258 + (5376 - 1000) * 256 / 5376, "ranged mode counts ranged slots"},
    {kArcher, 1, 1, 0, 4, 1, 258 + 3 * 258 + 256, "a ranged-preferring kind with a ranged attack"},
    {kArcher, 0, 1, 0, 1, 0, 1 + 3 * 258 + 128 + 256, "ranged-preferring without a ranged attack yet"},
};

TEST_F(CombatLevelOne, ScoresCountFreeSlotsClosenessAndPreference) {
    for (const ScoreCase& c : kScoreCases) {
        Thing* fighter = make(c.model, kHero, subtile(14, kRingY), c.level);
        Thing* target = make(kBug, 0, subtile(20, kRingY));
        ctrl(target)->melee_attacker_count = c.melee_taken;
        ctrl(target)->ranged_attacker_count = c.ranged_taken;
        EXPECT_EQ(v(combat_score(fighter, target, c.mode, c.distance)), v(c.score)) << c.what;
        ctrl(target)->melee_attacker_count = 0;
        ctrl(target)->ranged_attacker_count = 0;
    }
    // The distance of a fight leaves out half of both footprints.
    Thing* a = make(kBug, 0, subtile(14, kRingY));
    Thing* b = make(kBarbarian, kHero, subtile(17, kRingY));
    EXPECT_EQ(v(get_combat_distance(a, b)), v(3 * 256 - (a->footprint + b->footprint) / 2));
}

TEST_F(CombatLevelOne, TheBestEnemyIsTheBestScoredHostileUnlessAnAttackerComesFirst) {
    Thing* keeper = make(kBug, 0, subtile(14, kRingY));
    make(kBug, 0, subtile(15, kRingY)); // a friend, never chosen
    Thing* near = make(kBarbarian, kHero, subtile(18, kRingY));
    Thing* far = make(kBarbarian, kHero, subtile(24, kRingY));
    Thing* enemy = nullptr;
    EXPECT_EQ(v(find_best_enemy(keeper, &enemy)), 1);
    EXPECT_EQ(enemy, near) << "closer scores higher";
    EXPECT_EQ(v(find_best_enemy_within(keeper, &enemy, 512)), 0) << "nothing within the limit";
    EXPECT_EQ(enemy, nullptr);
    // Four attackers on the near one lower its score below the far one's.
    ctrl(near)->melee_attacker_count = 4;
    EXPECT_EQ(v(find_best_enemy(keeper, &enemy)), 1);
    EXPECT_EQ(enemy, far);
    ctrl(near)->melee_attacker_count = 0;
    // The far one attacks: an attacker is answered first, wherever it stands.
    creature_enter_combat(far, keeper, 1);
    ASSERT_EQ(v(ctrl(far)->combat_role), CombR_MELEE);
    EXPECT_EQ(v(find_best_enemy(keeper, &enemy)), 1);
    EXPECT_EQ(enemy, far);
    // A hero cut off behind the heart's wall is out of reach and out of sight.
    Thing* walled = make(kBarbarian, kHero, subtile(14, 7));
    EXPECT_EQ(v(combat_check_target(keeper, walled, get_combat_distance(keeper, walled), 1, 0)), 0);
    EXPECT_EQ(v(combat_check_target(keeper, near, get_combat_distance(keeper, near), 1, 0)), 1);
}

// ---- Attacker slots ---------------------------------------------------------------------------

TEST_F(CombatLevelOne, FourMeleeSlotsThenWaitingOrRangedAndAFreedSlotIsTaken) {
    Thing* hero = make(kBarbarian, kHero, subtile(20, kRingY));
    std::vector<Thing*> bugs;
    for (s32 i = 0; i < 5; ++i) bugs.push_back(make(kBug, 0, subtile(14 + i, 12 + (i & 1) * 2)));
    ASSERT_FALSE(creature_has_ranged_attack(bugs[0]));
    for (Thing* bug : bugs) creature_enter_combat(bug, hero, 1);
    for (s32 i = 0; i < 4; ++i) {
        EXPECT_EQ(v(ctrl(bugs[i])->combat_role), CombR_MELEE) << i;
        EXPECT_EQ(v(ctrl(bugs[i])->fight_kind), FightK_MELEE) << i;
        EXPECT_EQ(v(ctrl(bugs[i])->enemy), v(hero->index)) << i;
        EXPECT_EQ(v(v_state(bugs[i])), CrSt_FIGHTING) << i;
    }
    EXPECT_EQ(v(ctrl(bugs[4])->combat_role), CombR_WAITING) << "a fifth melee attacker waits";
    EXPECT_EQ(v(ctrl(bugs[4])->fight_kind), FightK_WAITING);
    EXPECT_EQ(v(ctrl(hero)->melee_attacker_count), 4);
    EXPECT_EQ(v(game.dungeons[0].creatures_in_combat), 5);
    // One with a ranged attack goes ranged when the melee slots are full.
    Thing* wizard = make(kWizard, 0, subtile(16, 14));
    ASSERT_TRUE(creature_has_ranged_attack(wizard));
    creature_enter_combat(wizard, hero, 1);
    EXPECT_EQ(v(ctrl(wizard)->combat_role), CombR_RANGED);
    EXPECT_EQ(v(ctrl(wizard)->fight_kind), FightK_RANGED);
    EXPECT_EQ(v(ctrl(hero)->ranged_attacker_count), 1);
    EXPECT_EQ(v(game.dungeons[0].creatures_in_combat), 6);
    // Every slot names its holder, every holder points back.
    for (u16 n : ctrl(hero)->melee_attackers) {
        ASSERT_NE(n, 0);
        EXPECT_EQ(v(ctrl(thing_get(n))->enemy), v(hero->index));
    }

    // A melee attacker leaves the fight: its slot frees, the count follows.
    creature_set_start_state(bugs[1]);
    EXPECT_EQ(v(ctrl(bugs[1])->combat_role), 0);
    EXPECT_EQ(v(ctrl(hero)->melee_attacker_count), 3);
    EXPECT_EQ(v(game.dungeons[0].creatures_in_combat), 5);
    // The waiter takes it at its next re-evaluation, not before.
    if (creature_combat_turn(bugs[4])) ++game.GameTurn;
    EXPECT_EQ(v(waiting_reevaluate(bugs[4])), 0);
    EXPECT_EQ(v(ctrl(bugs[4])->combat_role), CombR_WAITING);
    to_combat_turn_of(bugs[4]);
    EXPECT_EQ(v(waiting_reevaluate(bugs[4])), 1);
    EXPECT_EQ(v(ctrl(bugs[4])->combat_role), CombR_MELEE);
    EXPECT_EQ(v(ctrl(bugs[4])->fight_kind), FightK_MELEE);
    EXPECT_EQ(v(ctrl(hero)->melee_attacker_count), 4);
    EXPECT_EQ(v(game.dungeons[0].creatures_in_combat), 5);

    // The target leaves all combat: every attacker is thrown out to its start state.
    creature_leave_all_combat(hero);
    EXPECT_EQ(v(ctrl(hero)->melee_attacker_count), 0);
    EXPECT_EQ(v(ctrl(hero)->ranged_attacker_count), 0);
    for (u16 n : ctrl(hero)->melee_attackers) EXPECT_EQ(n, 0);
    for (Thing* t : {bugs[0], bugs[2], bugs[3], bugs[4], wizard}) {
        EXPECT_EQ(v(ctrl(t)->combat_role), 0);
        EXPECT_EQ(v(ctrl(t)->enemy), 0);
        EXPECT_NE(v(v_state(t)), CrSt_FIGHTING);
    }
    EXPECT_EQ(v(game.dungeons[0].creatures_in_combat), 0);
    EXPECT_EQ(v(report_error_count()), 0u) << report_error_last();
}

TEST_F(CombatLevelOne, ANewcomerTakesTheSlotOfTheWeakestAttackerAndOneThatWantsToFleeCountsLess) {
    Thing* hero = make(kBarbarian, kHero, subtile(20, kRingY));
    // Attackers at 1, 2, 3 and 4 subtiles: the same slots taken, so closeness alone decides.
    std::vector<Thing*> bugs;
    for (s32 i = 0; i < 4; ++i) bugs.push_back(make(kBug, 0, subtile(19 - i, kRingY)));
    for (Thing* bug : bugs) creature_enter_combat(bug, hero, 1);
    ASSERT_EQ(v(ctrl(hero)->melee_attacker_count), 4);
    const auto holds_slot = [&](const Thing* t) {
        for (u16 n : ctrl(hero)->melee_attackers)
            if (n == t->index) return true;
        return false;
    };
    // A newcomer farther than all of them waits and finds no weaker attacker.
    Thing* far = make(kBug, 0, subtile(14, kRingY));
    creature_enter_combat(far, hero, 1);
    ASSERT_EQ(v(ctrl(far)->fight_kind), FightK_WAITING);
    creature_take_weakest_slot(far, hero, 1);
    EXPECT_EQ(v(ctrl(far)->fight_kind), FightK_WAITING) << "no attacker scores below it";
    // A hurt attacker whose owner lets hurt creatures flee counts 512 lower: it is replaced.
    game.dungeons[0].tendencies |= 0x02;
    bugs[0]->health = 1;
    creature_take_weakest_slot(far, hero, 1);
    EXPECT_EQ(v(ctrl(far)->fight_kind), FightK_MELEE);
    EXPECT_TRUE(holds_slot(far));
    EXPECT_EQ(v(ctrl(bugs[0])->combat_role), 0) << "the weakest went to its start state";
    EXPECT_NE(v(v_state(bugs[0])), CrSt_FIGHTING);
    EXPECT_EQ(v(ctrl(hero)->melee_attacker_count), 4);
    // A newcomer closer than the farthest holder replaces the lowest-scored one.
    bugs[0]->health = s16(creature_full_health(bugs[0]));
    Thing* near = make(kBug, 0, subtile(20, kRingY + 1));
    creature_enter_combat(near, hero, 1);
    ASSERT_EQ(v(ctrl(near)->fight_kind), FightK_WAITING);
    creature_take_weakest_slot(near, hero, 1);
    EXPECT_TRUE(holds_slot(near));
    EXPECT_FALSE(holds_slot(far)) << "the farthest holder lost its slot";
    EXPECT_TRUE(holds_slot(bugs[1]));
    EXPECT_EQ(v(ctrl(hero)->melee_attacker_count), 4);
    EXPECT_EQ(v(game.dungeons[0].creatures_in_combat), 4) << "the four holders; those replaced hold nothing";
}

TEST_F(CombatLevelOne, ARangedPreferringCreatureTakesARangedSlotEvenWithinReach) {
    Thing* keeper = make(kBug, 0, subtile(15, kRingY));
    Thing* archer = make(kArcher, kHero, subtile(17, kRingY), 1);
    ASSERT_TRUE(creature_has_ranged_attack(archer));
    creature_enter_combat(archer, keeper, 1);
    EXPECT_EQ(v(ctrl(archer)->combat_role), CombR_RANGED);
    EXPECT_EQ(v(ctrl(archer)->fight_kind), FightK_RANGED);
    EXPECT_EQ(v(ctrl(archer)->attack_mode), 1);
    EXPECT_EQ(v(ctrl(keeper)->ranged_attacker_count), 1);
    EXPECT_EQ(v(game.dungeons[kHero].creatures_in_combat), 1);
    // Entering again while it holds a role is refused with a report.
    report_error_reset();
    creature_enter_combat(archer, keeper, 1);
    EXPECT_EQ(v(report_error_count()), 1u);
    EXPECT_EQ(v(ctrl(keeper)->ranged_attacker_count), 1);
}

// ---- Fleeing ----------------------------------------------------------------------------------

TEST_F(CombatLevelOne, TheFleeDecisionFollowsThresholdTendencyAndKinds) {
    Thing* bug = make(kBug, 0, subtile(14, kRingY));
    Thing* hero = make(kBarbarian, kHero, subtile(18, kRingY));
    const s32 full = creature_full_health(bug);
    const s32 limit = s32(game.creature_stats[kBug].flee_threshold) * full / 256;
    ASSERT_GT(limit, 0);
    bug->health = s16(limit + 1);
    game.dungeons[0].tendencies |= 0x02;
    EXPECT_FALSE(creature_wants_to_flee(bug, hero)) << "above the threshold";
    bug->health = s16(limit);
    EXPECT_TRUE(creature_wants_to_flee(bug, hero));
    game.dungeons[0].tendencies &= u8(~0x02);
    EXPECT_FALSE(creature_wants_to_flee(bug, hero)) << "its owner has not set the flee tendency";
    game.dungeons[0].tendencies |= 0x02;
    ctrl(bug)->fight_to_death = 1;
    EXPECT_FALSE(creature_should_flee(bug, hero)) << "fighting to the death";
    ctrl(bug)->fight_to_death = 0;
    EXPECT_TRUE(creature_should_flee(bug, hero));
    report_error_reset();
    EXPECT_FALSE(creature_should_flee(bug, thing_get(0)));
    EXPECT_EQ(v(std::string(report_error_last()).find("NULL - ENEMY") != std::string::npos), true);
    // Near its flee position it need not flee any more.
    ctrl(bug)->flee_position = bug->position;
    EXPECT_FALSE(creature_must_flee(bug, hero));
    ctrl(bug)->flee_position = subtile(40, 40);
    EXPECT_TRUE(creature_must_flee(bug, hero));

    // A kind of threshold 255 flees from any other kind, and from its own kind only when one
    // of its attackers is of another kind.
    const u8 skeleton = 15;
    ASSERT_EQ(v(game.creature_stats[skeleton].flee_threshold), 255);
    Thing* bones = make(skeleton, 0, subtile(20, kRingY));
    Thing* other_bones = make(skeleton, kHero, subtile(22, kRingY));
    EXPECT_TRUE(creature_wants_to_flee(bones, hero));
    EXPECT_FALSE(creature_wants_to_flee(bones, other_bones));
    creature_enter_combat(hero, bones, 1);
    EXPECT_TRUE(creature_wants_to_flee(bones, other_bones));
}

TEST_F(CombatLevelOne, AttackedWithoutAFightableEnemyItFleesUnlessUnseenAndUnattacked) {
    Thing* bug = make(kBug, 0, subtile(14, kRingY));
    // Its attacker stands behind the heart's wall: out of reach and out of sight.
    Thing* hero = make(kBarbarian, kHero, subtile(14, 7));
    creature_enter_combat(hero, bug, 1);
    ASSERT_EQ(v(ctrl(bug)->melee_attacker_count), 1);
    ASSERT_EQ(v(combat_check_target(bug, hero, get_combat_distance(bug, hero), 1, 0)), 0);
    to_combat_turn_of(bug);
    EXPECT_EQ(v(creature_check_combat_or_flee(bug)), 1);
    EXPECT_EQ(v(v_state(bug)), CrSt_FLEEING);
    EXPECT_EQ(v(ctrl(bug)->flee_start_turn), v(game.GameTurn));
    const Thing* heart = thing_get(game.dungeons[0].heart_thing);
    EXPECT_EQ(v(ctrl(bug)->flee_position.x), v(heart->position.x))
        << "a keeper's creature flees to its heart";
    EXPECT_EQ(v(ctrl(bug)->flee_position.y), v(heart->position.y));

    // Hurt beside an enemy it would flee from, with no attacker of its own: seen, it flees;
    // unseen and invisible, it neither fights nor flees.
    game.dungeons[0].tendencies |= 0x02;
    for (const bool invisible : {false, true}) {
        SCOPED_TRACE(invisible ? "invisible" : "seen");
        const s32 x = invisible ? 26 : 20;
        Thing* ghost = make(kBug, 0, subtile(x, kRingY));
        Thing* foe = make(kBarbarian, kHero, subtile(x + 3, kRingY));
        ghost->health = 1;
        ASSERT_TRUE(creature_wants_to_flee(ghost, foe));
        if (invisible) ctrl(ghost)->spell_flags |= CSPF_INVISIBLE;
        to_combat_turn_of(ghost);
        EXPECT_EQ(v(creature_check_combat_or_flee(ghost)), invisible ? 0 : 1);
        EXPECT_EQ(v(v_state(ghost)) == CrSt_FLEEING, !invisible);
    }
}

TEST_F(CombatLevelOne, AFleeingCreatureAtItsRefugeTurnsOnANearEnemyAfterEightTurnsAndFightsToTheDeath) {
    Thing* bug = make(kBug, 0, subtile(14, kRingY));
    Thing* hero = make(kBarbarian, kHero, subtile(18, kRingY));
    game.dungeons[0].tendencies |= 0x02;
    bug->health = 1;
    ASSERT_TRUE(creature_wants_to_flee(bug, hero));
    ASSERT_TRUE(external_set_creature_state(bug, CrSt_FLEEING));
    ctrl(bug)->flee_position = bug->position;
    ctrl(bug)->flee_start_turn = game.GameTurn - 8;
    // Within its first 8 turns it only wanders about its refuge.
    fleeing_process(bug);
    EXPECT_NE(v(ctrl(bug)->combat_role), CombR_MELEE);
    EXPECT_TRUE(v_state(bug) == CrSt_FLEEING || bug->continue_state == CrSt_FLEEING);
    // After them it turns on the enemy within 2304, to the death: it cannot flee again.
    initialise_creature_state(bug, CrSt_FLEEING);
    ctrl(bug)->flee_start_turn = game.GameTurn - 9;
    fleeing_process(bug);
    EXPECT_EQ(v(v_state(bug)), CrSt_FIGHTING);
    EXPECT_EQ(v(ctrl(bug)->enemy), v(hero->index));
    EXPECT_EQ(v(ctrl(bug)->fight_to_death), 1);
    EXPECT_FALSE(creature_should_flee(bug, hero));
    // Nobody near and the flee time over: it goes back to its start state.
    creature_set_start_state(bug);
    hero->motion_flags |= TMF_OFF_MAP;
    initialise_creature_state(bug, CrSt_FLEEING);
    ctrl(bug)->flee_position = bug->position;
    ctrl(bug)->flee_start_turn = game.GameTurn - game.flee_time - 1;
    fleeing_process(bug);
    EXPECT_EQ(v(v_state(bug)), v(creature_start_state(bug)));
}

TEST_F(CombatLevelOne, AHeroWithNowhereToFleeReportsItAndFleesWhereItStands) {
    Thing* hero = make(kBarbarian, kHero, subtile(18, kRingY));
    ctrl(hero)->flee_position = MapPosition{0, 0, 0};
    report_error_reset();
    creature_set_flee_position(hero);
    EXPECT_NE(v(std::string(report_error_last()).find("COULDN'T GET A FLEE POSITION")), v(std::string::npos));
    EXPECT_EQ(v(ctrl(hero)->flee_position.x), v(hero->position.x));
    EXPECT_EQ(v(ctrl(hero)->flee_position.y), v(hero->position.y));
    // Once a flee position is stored, it is kept.
    ctrl(hero)->flee_position = subtile(20, kRingY);
    report_error_reset();
    creature_set_flee_position(hero);
    EXPECT_EQ(v(report_error_count()), 0u);
    EXPECT_EQ(v(ctrl(hero)->flee_position.x), v(subtile(20, kRingY).x));
}

// ---- Instances for a distance -----------------------------------------------------------------

TEST_F(CombatLevelOne, AttackInstancesAreChosenByDistanceBandAndReadiness) {
    Thing* archer = make(kArcher, kHero, subtile(18, kRingY), 1);
    ASSERT_TRUE(creature_has_instance(archer, CrInst_FIRE_MISSILE));
    ASSERT_TRUE(creature_has_instance(archer, CrInst_MELEE_STRIKE_A));
    EXPECT_EQ(v(choose_ranged_fight_instance(archer, 1000)), CrInst_FIRE_MISSILE);
    EXPECT_EQ(v(choose_ranged_fight_instance(archer, 156)), CrInst_FIRE_MISSILE);
    EXPECT_EQ(v(choose_ranged_fight_instance(archer, 100)), CrInst_MELEE_STRIKE_A)
        << "below the missile's band";
    EXPECT_EQ(v(choose_melee_fight_instance(archer, 200)), CrInst_MELEE_STRIKE_A);
    EXPECT_EQ(v(choose_melee_fight_instance(archer, 1000)), v(-CrInst_MELEE_STRIKE_A))
        << "out of the strike's band";
    // Just used: not ready, so the first suitable row answers negative.
    ctrl(archer)->instance_last_used[CrInst_FIRE_MISSILE] = game.GameTurn;
    ctrl(archer)->instance_last_used[CrInst_MELEE_STRIKE_A] = game.GameTurn;
    EXPECT_EQ(v(choose_ranged_fight_instance(archer, 1000)), v(-CrInst_FIRE_MISSILE));
    Thing* bug = make(kBug, 0, subtile(14, kRingY));
    EXPECT_EQ(v(choose_ranged_fight_instance(bug, 1000)), v(-CrInst_MELEE_STRIKE_A));
    ctrl(bug)->instances_available[CrInst_MELEE_STRIKE_A] = 0;
    EXPECT_EQ(v(choose_melee_fight_instance(bug, 200)), 0) << "no attack at all";
}

// ---- Fight movement ---------------------------------------------------------------------------

TEST_F(CombatLevelOne, ARangedFighterBacksOffWhenCloseClosesInWhenFarAndStandsBetween) {
    struct Case {
        s32 x;         // subtile of the archer on the ring; the bug stands at 12
        s32 low, high; // where its distance ends up
        const char* what;
    };
    const Case cases[] = {
        {14, 768, 2048, "at 2 subtiles it backs off to 768 or more"},
        {17, 768, 2048, "at 5 subtiles it stands"},
        {29, 0, 2048, "at 17 subtiles it closes in to 2048 or less"},
    };
    for (const Case& c : cases) {
        Thing* bug = make(kBug, 0, subtile(12, kRingY));
        ctrl(bug)->immobile_flags |= CIF_FROZEN;
        bug->health = 30000; // it outlasts the missiles of the run
        Thing* archer = make(kArcher, kHero, subtile(c.x, kRingY), 1);
        // A hero starts out seeking its objective and may take a step before the fight
        // begins: it stands from the turn it enters the fight.
        MapPosition start = archer->position;
        bool entered = false, moved = false;
        for (s32 turn = 0; turn < 300; ++turn) {
            game_turn_update();
            if (!entered && ctrl(archer)->combat_role == CombR_RANGED) {
                entered = true;
                start = archer->position;
            }
            moved = moved || (entered && archer->position.x != start.x);
        }
        EXPECT_TRUE(entered) << c.what;
        const s32 d = get_combat_distance(archer, bug);
        EXPECT_GE(d, v(c.low)) << c.what;
        EXPECT_LE(d, v(c.high)) << c.what;
        if (c.x == 17) {
            EXPECT_FALSE(moved) << c.what;
        }
        for (Thing* t : {bug, archer}) {
            creature_leave_all_combat(t);
            creature_set_start_state(t);
            t->motion_flags |= TMF_OFF_MAP;
            ctrl(t)->control_flags |= CCF_AWAY_FROM_HOME;
        }
    }
}

TEST_F(CombatLevelOne, ARangedFighterAtItsDistanceAttacksOnlyWhenFacingItsTarget) {
    Thing* bug = make(kBug, 0, subtile(12, kRingY));
    Thing* archer = make(kArcher, kHero, subtile(17, kRingY), 1);
    creature_enter_combat(archer, bug, 2);
    ASSERT_EQ(v(ctrl(archer)->fight_kind), FightK_RANGED);
    const s32 d = get_combat_distance(archer, bug);
    ASSERT_GE(d, 768);
    ASSERT_LE(d, 2048);
    const s32 toward = angle_xy_to(&archer->position, &bug->position);
    archer->facing = u16((toward + 1024) & 2047);
    const MapPosition before = archer->position;
    EXPECT_EQ(v(ranged_fight_movement(archer, bug, d, CrSt_FIGHTING)), 0) << "facing away";
    EXPECT_EQ(v(ctrl(archer)->speed_this_turn), 0) << "it does not walk";
    EXPECT_EQ(v(archer->position.x), v(before.x));
    archer->facing = u16(toward);
    EXPECT_EQ(v(ranged_fight_movement(archer, bug, d, CrSt_FIGHTING)), 1) << "facing it";
    EXPECT_EQ(v(v_state(archer)), CrSt_FIGHTING);
}

TEST_F(CombatLevelOne, TwoMeleeFightersOnOneSpotSpreadAroundTheirTarget) {
    // On the portal's open floor (slabs 17..19, 5..7 of the drawn map).
    Thing* hero = make(kBarbarian, kHero, subtile(55, 19));
    Thing* first = make(kBug, 0, at_units(54 * 256 + 64, 19 * 256 + 128));
    // Walks go to subtile centres: the second stands near its subtile's edge so that the spot
    // it finds lies in another subtile.
    Thing* second = make(kBug, 0, at_units(54 * 256 + 96, 19 * 256 + 40));
    creature_enter_combat(first, hero, 1);
    creature_enter_combat(second, hero, 1);
    ASSERT_EQ(v(ctrl(first)->combat_role), CombR_MELEE);
    ASSERT_EQ(v(ctrl(second)->combat_role), CombR_MELEE);
    const s32 d1 = get_combat_distance(first, hero);
    ASSERT_GE(d1, 156);
    ASSERT_LE(d1, 284);
    // The first to check finds its spot free and keeps it.
    EXPECT_EQ(v(check_melee_position(first, hero, 284, CrSt_FIGHTING)), 0);
    EXPECT_EQ(v(ctrl(first)->melee_position_held), 1);
    EXPECT_EQ(v(v_state(first)), CrSt_FIGHTING);
    // The second overlaps a settled fighter of its role: it walks around the target.
    const s32 angle_before = angle_xy_to(&hero->position, &second->position);
    EXPECT_EQ(v(check_melee_position(second, hero, 284, CrSt_FIGHTING)), 1);
    EXPECT_EQ(v(ctrl(second)->melee_position_held), 0);
    EXPECT_EQ(v(v_state(second)), CrSt_WALKING_TO_POSITION);
    EXPECT_EQ(v(second->continue_state), CrSt_FIGHTING);
    const MapPosition spot = ctrl(second)->move_target;
    EXPECT_GE(v(angle_difference(angle_xy_to(&hero->position, &spot), angle_before)), 128);
    const s32 ring = 284 + (second->footprint + hero->footprint) / 2;
    EXPECT_LE(v(get_chessboard_distance(&spot, &hero->position)), ring);
    EXPECT_EQ(v(ctrl(first)->melee_position_held), 1) << "the first keeps its spot";
}

TEST_F(CombatLevelOne, AMeleeFighterTooCloseBacksOffAndOneTooFarClosesIn) {
    Thing* hero = make(kBarbarian, kHero, subtile(20, kRingY));
    Thing* close = make(kBug, 0, at_units(20 * 256 + 128 - 40, kRingY * 256 + 128));
    creature_enter_combat(close, hero, 1);
    ctrl(close)->melee_position_held = 1;
    ASSERT_LT(v(get_combat_distance(close, hero)), 156);
    melee_fight_movement(close, hero, get_combat_distance(close, hero), CrSt_FIGHTING);
    EXPECT_EQ(v(ctrl(close)->melee_position_held), 0);
    EXPECT_EQ(v(v_state(close)), CrSt_BACKING_TO_POSITION);
    EXPECT_EQ(v(close->continue_state), CrSt_FIGHTING);
    // One subtile away from where it stood, along the larger axis away from the target.
    EXPECT_EQ(v(ctrl(close)->move_target.x >> 8), v((close->position.x - 256) >> 8));
    EXPECT_EQ(v(ctrl(close)->move_target.y >> 8), v(close->position.y >> 8));

    Thing* far = make(kBug, 0, subtile(14, kRingY));
    creature_enter_combat(far, hero, 1);
    ASSERT_GT(v(get_combat_distance(far, hero)), 284);
    EXPECT_EQ(v(melee_fight_movement(far, hero, get_combat_distance(far, hero), CrSt_FIGHTING)), 0);
    EXPECT_EQ(v(v_state(far)), CrSt_FIGHTING);
    EXPECT_TRUE(ctrl(far)->control_flags & CCF_FORWARD_SET) << "it steps toward its target";
}

// ---- A fight through the game turn ------------------------------------------------------------

// A melee fighter that has closed in on its target stands where its melee movement holds it
// (156 to 284 apart, edges measured) and strikes: every blow meets the target there (the hit
// roll decides whether it hurts), whichever way it faces its target and whatever the two
// sizes. A blow that flies its whole lifetime met nothing. The target is held in place, as if
// frozen, and outlasts the fight. Each case on a level of its own.
struct CombatMeleeCase {
    const char* what;
    u8 fighter, fighter_owner, target, target_owner;
    s32 from_x, from_y; // the fighter's start, in subtiles from the target
};

void PrintTo(const CombatMeleeCase& c, std::ostream* os) {
    *os << c.what;
}

class CombatMeleeLands : public CombatLevelOne, public ::testing::WithParamInterface<CombatMeleeCase> {};

constexpr u8 kCombatKnight = 6, kCombatTroll = 16, kCombatBileDemon = 22;
const CombatMeleeCase combat_melee_cases[] = {
    {"a barbarian at a bug, from the east", kBarbarian, kHero, kBug, 0, 3, 0},
    {"a barbarian at a bug, from the north-east", kBarbarian, kHero, kBug, 0, 3, -3},
    {"a bug at a barbarian, from the south", kBug, 0, kBarbarian, kHero, 0, 3},
    {"a knight at a troll, from the west", kCombatKnight, kHero, kCombatTroll, 0, -3, 0},
    {"a bile demon at a barbarian, from the south-west", kCombatBileDemon, 0, kBarbarian, kHero, -3, 3},
    {"a barbarian at a bile demon, from the north", kBarbarian, kHero, kCombatBileDemon, 0, 0, -3},
};

TEST_P(CombatMeleeLands, WhereTheFightersStand) {
    const CombatMeleeCase& c = GetParam();
    // On the portal's open floor (slabs 17..19, 5..7 of the drawn map).
    constexpr s32 kTargetX = 55, kTargetY = 19;
    Thing* target = make(c.target, c.target_owner, subtile(kTargetX, kTargetY));
    Thing* fighter = make(c.fighter, c.fighter_owner, subtile(kTargetX + c.from_x, kTargetY + c.from_y));
    ctrl(target)->immobile_flags |= CIF_FROZEN;
    target->health = 30000;
    s32 blows = 0, spent = 0, landed = 0, nearest = 1 << 30, farthest = -1;
    s32 health = target->health;
    u8 instance = 0;
    std::vector<s16> flying(THINGS_COUNT, -1); // the fighter's blows in flight: health at the turn's end
    for (s32 turn = 0; turn < 400; ++turn) {
        game_turn_update();
        const u8 now = ctrl(fighter)->instance_id;
        if (now != instance && (now == CrInst_MELEE_STRIKE_A || now == CrInst_MELEE_STRIKE_B)) {
            ++blows;
            const s32 d = get_combat_distance(fighter, target);
            nearest = std::min(nearest, d);
            farthest = std::max(farthest, d);
        }
        instance = now;
        std::vector<s16> seen(THINGS_COUNT, -1);
        for (u32 n = u32(game.thing_class_lists[TngList_Shots].first); n != 0;
             n = thing_get(n)->next_of_class) {
            const Thing* shot = thing_get(n);
            if ((shot->model == 21 || shot->model == 22) && shot->parent == fighter->index)
                seen[n] = shot->health;
        }
        for (size_t n = 0; n < flying.size(); ++n)
            if (flying[n] == 0 && seen[n] < 0) ++spent;
        flying = seen;
        if (target->health < health) ++landed;
        health = target->health;
    }
    EXPECT_GE(blows, 8) << "it closes in and strikes";
    EXPECT_GE(nearest, 156) << "it strikes from where its melee movement holds it";
    EXPECT_LE(farthest, 284);
    EXPECT_EQ(spent, 0) << "blows that met nothing, of " << blows << " struck from " << nearest << " to "
                        << farthest;
    EXPECT_GT(landed, 0) << "its blows hurt";
}

INSTANTIATE_TEST_SUITE_P(CombatLevelOne, CombatMeleeLands, ::testing::ValuesIn(combat_melee_cases));

TEST_F(CombatLevelOne, ARangedFightKeepsItsDistanceAndShoots) {
    Thing* bug = make(kBug, 0, subtile(14, kRingY));
    Thing* archer = make(kArcher, kHero, subtile(19, kRingY), 1);
    // The bug is held in place, as if frozen, so that only the archer moves.
    ctrl(bug)->immobile_flags |= CIF_FROZEN;
    bug->health = 30000; // it outlasts the missiles of the run
    bool entered = false, shot = false, melee_far = false;
    s32 nearest = 1 << 30;
    for (s32 turn = 0; turn < 400; ++turn) {
        game_turn_update();
        const CreatureControl* a = ctrl(archer);
        if (a->combat_role == CombR_RANGED && a->enemy == bug->index) entered = true;
        const s32 d = get_combat_distance(archer, bug);
        if (entered && d < nearest) nearest = d;
        if (a->instance_id == CrInst_FIRE_MISSILE && a->instance_target == bug->index) shot = true;
        if ((a->instance_id == CrInst_MELEE_STRIKE_A || a->instance_id == CrInst_MELEE_STRIKE_B) && d > 284)
            melee_far = true;
    }
    EXPECT_TRUE(entered) << "the archer takes a ranged slot against the bug";
    EXPECT_EQ(v(ctrl(bug)->ranged_attacker_count), v(entered ? 1 : 0));
    EXPECT_TRUE(shot) << "it fires its missile at the bug";
    EXPECT_FALSE(melee_far);
    EXPECT_GE(nearest, 600) << "it keeps off the bug";
    EXPECT_LT(v(bug->health), 30000) << "its missiles hit";
}

} // namespace
