// Creature damage, death and experience on the built-in level 1: damage through armour by
// class, the gold a dying creature throws out, the ring of dead creatures, the knock-out by a
// player with a prison against the death, the kind's way of dying, and levels: clamping,
// health kept in proportion, the level-up request and the demon spawn growing up.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "game/core/create.h"
#include "game/core/map.h"
#include "game/core/structs.h"
#include "game/core/tools.h"
#include "game/core/update.h"
#include "game/creatures/creature.h"
#include "game/fabric/object.h"
#include "game/fabric/room.h"
#include "tests/game/core/level_start.h"
#include "tests/packed_value.h"

namespace {

// Creature kinds are plain numbers here: they index game.creature_stats and creature_level_limit,
// and they are the model of a living creature as well as of the body it leaves.
constexpr u8 kDamageWizard = 1;
constexpr u8 kDamageSpawn = 18; // grows up into the dragon at level 1
constexpr u8 kDamageDragon = 17;
// The heroes' player number, used both as an owner and as an index into game.dungeons.
constexpr s32 kDamageHero = 4;

// Fixture for the tests below, which place creatures relative to player 0's dungeon heart. Changes
// to game.creature_stats and game.dungeons hold for the rest of a test, so the table-driven tests
// set such values again in each row or put them back.
class DamageLevelOne : public level_start::LevelOneTest {
  protected:
    DamageLevelOne() : LevelOneTest("damage") {}
    void SetUp() override {
        LevelOneTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so without this check
        // the lines below would read a level that may not have loaded.
        if (HasFatalFailure()) return;
        ASSERT_NE(v(game.dungeons[0].heart_thing), 0);
        heart_ = thing_get(game.dungeons[0].heart_thing)->position;
        game.GameTurn = 1000;
        // Errors reported while the level was starting are dropped, so a test that checks the
        // count sees only its own.
        report_error_reset();
    }
    // A creature on the slab `slabs` slabs east of the heart's.
    Thing* make(u8 kind, s32 owner, s32 level = 0, s32 slabs = 2) {
        // Positions count 256 units to a subtile and 3 subtiles to a slab, so one slab is 768
        // units. With the default of 2 the creature stands 1536 units east of the heart.
        MapPosition at = heart_;
        at.x = static_cast<u16>(at.x + 768 * slabs);
        Thing* creature = thing_new_creature(&at, kind, owner);
        EXPECT_NE(creature, nullptr);
        // EXPECT_NE does not stop the test, so thing 0, which stands for no thing, is returned to
        // keep callers from following a null pointer.
        if (!creature) return thing_get(0);
        // Levels count from 0 to 9 here. Health is filled to the level's maximum, which lets tests
        // compare against a known starting value.
        creature_set_level_full_health(creature, level);
        return creature;
    }
    static CreatureControl* ctrl(const Thing* t) { return creature_control_get(t->control_number); }
    // Collects the numbers of the things in use of one class. Tests take such a set before an
    // action and look afterwards for numbers that are not in it. The numbers are slots, so a new
    // thing that takes over a slot already in the older set would not count as new.
    static std::set<u16> things_of_class(u8 thing_class) {
        std::set<u16> out;
        // Starts at 1 because number 0 means no thing.
        for (u16 n = 1; n < THINGS_COUNT; ++n) {
            const Thing* t = thing_get(n);
            if ((t->in_use_flags & TF_IN_USE) && t->thing_class == thing_class) out.insert(n);
        }
        return out;
    }
    // A real prison of the player, `slabs` slabs east of the heart.
    void give_prison(s32 player, s32 slabs = 4) {
        // Turns the heart's position into the middle subtile of the wanted slab. If the heart is
        // at subtile 61, its slab is 61 / 3 = 20; four slabs on is 24, whose middle subtile is 3 *
        // 24 + 1 = 73.
        const u16 x = static_cast<u16>(3 * ((heart_.x >> 8) / 3 + slabs) + 1);
        const u16 y = static_cast<u16>(3 * ((heart_.y >> 8) / 3) + 1);
        ASSERT_NE(room_place_slab(player, RoK_PRISON, x, y), nullptr);
    }

    MapPosition heart_{};
};

// ---- Damage -------------------------------------------------------------------------------

TEST_F(DamageLevelOne, ArmourTakesItsShareAndAtLeastOneIsDealt) {
    // Dealt damage is damage * (256 - armour) / 256, rounded down, with armour held at 200 and at
    // least 1 dealt for any positive damage. Armour 255 counts as 200, so 100 * 56 / 256 gives 21.
    // Armour 100 with the spell is 125, so 10 * 131 / 256 gives 5. One point against 200 would
    // round to 0 and is raised to 1.
    struct Case {
        u8 armour;
        bool armour_spell;
        s32 damage;
        s32 dealt;
    } cases[] = {
        {200, false, 1, 1},    // the least blow still hurts
        {200, false, 256, 56}, //
        {160, true, 256, 56},  // the spell's 5/4 raises 160 to 200, not 210
        {160, false, 256, 96}, //
        {255, false, 100, 21}, // held at 200
        {100, true, 10, 5},    // 125
        {0, false, 50, 50},    //
        {30, false, 0, 0},     // nothing that is not positive
    };
    for (const Case& c : cases) {
        // Each row needs a new wizard, because the armour spell, the hit flash and the draw flag
        // of an earlier row would otherwise carry over.
        Thing* wizard = make(kDamageWizard, 0, 3);
        // Armour belongs to the kind and not to the single creature, so this affects every wizard
        // until the next row overwrites it.
        game.creature_stats[kDamageWizard].armour = c.armour;
        if (c.armour_spell) ctrl(wizard)->spell_flags |= CSPF_ARMOUR;
        const s32 before = wizard->health;
        apply_damage_to_thing(wizard, c.damage, 1);
        EXPECT_EQ(before - wizard->health, c.dealt) << int(c.armour) << " " << c.damage;
        // The flash and the 0x80 draw flag must appear only when health was really lost, so the
        // row with 0 damage expects neither.
        EXPECT_EQ(v(wizard->hit_flash_turns), c.dealt ? 8 : 0) << int(c.armour) << " " << c.damage;
        EXPECT_EQ((wizard->draw_flags & 0x80) != 0, c.dealt != 0);
        thing_delete(wizard, 0);
    }
}

// Damage alone does not remove a creature: thing_damage lowers health and notes the dealer, and
// the death itself is carried out by creature_kill. That is why the same wizard can be struck
// again after a fatal blow.
TEST_F(DamageLevelOne, TheDealerOfTheFatalBlowIsKeptAndOtherClassesTakeTheirShare) {
    Thing* wizard = make(kDamageWizard, 0);
    // With 20 health a blow of 5 cannot kill, whatever the armour, so this blow must leave
    // last_damager_owner at -1.
    wizard->health = 20;
    thing_damage(wizard, 5, 1); // not fatal: nobody recorded
    EXPECT_EQ(v(ctrl(wizard)->last_damager_owner), -1);
    thing_damage(wizard, 5000, -1); // fatal without a dealer
    EXPECT_EQ(v(ctrl(wizard)->last_damager_owner), -1);
    // Health has to be put back above 0 first, since a creature already below 0 ignores further
    // blows and would not record the dealer.
    wizard->health = 3;
    thing_damage(wizard, 5000, 1);
    EXPECT_EQ(v(ctrl(wizard)->last_damager_owner), 1);
    const s16 dying = wizard->health;
    thing_damage(wizard, 50, 2); // below 0 already: nothing happens
    EXPECT_EQ(v(wizard->health), dying);
    EXPECT_EQ(v(ctrl(wizard)->last_damager_owner), 1);
    // An unconscious creature takes none.
    Thing* hero = make(kDamageWizard, kDamageHero);
    // The flag alone must be enough to stop the damage; the hero's active state is left as it was.
    ctrl(hero)->control_flags |= CCF_UNCONSCIOUS;
    const s16 lying = hero->health;
    apply_damage_to_thing(hero, 100, 0);
    EXPECT_EQ(v(hero->health), lying);
    // Damage without armour (hunger, torture) takes all.
    game.creature_stats[kDamageWizard].armour = 200;
    Thing* hungry = make(kDamageWizard, 0);
    const s16 fed = hungry->health;
    creature_damage_unarmoured(hungry, 7);
    // Armour 200 would let only 7 * 56 / 256 = 1 point through, so a loss of the full 7 shows that
    // armour was not applied.
    EXPECT_EQ(fed - hungry->health, 7);
    EXPECT_EQ(v(hungry->hit_flash_turns), 8);

    // A door loses health and keeps its lock and opening; a trap and a gold pot their own bytes.
    MapPosition at = heart_;
    at.y = static_cast<u16>(at.y + 768 * 3);
    Thing* door = thing_new_door(&at, 1, 0, 0, 1);
    ASSERT_NE(door, nullptr);
    door->health = 100;
    // 300 does not fit in one byte, so a stray write to either the low or the high byte of the
    // opening would show in the check below.
    door->door_opening = 300;
    apply_damage_to_thing(door, 30, 1);
    EXPECT_EQ(v(door->health), 70);
    EXPECT_EQ(v(door->door_locked), 1);
    EXPECT_EQ(v(door->door_opening), 300);
    Thing* pot = thing_new_object(&at, 6, game.neutral_player_number, -1);
    ASSERT_NE(pot, nullptr);
    pot->health = 50;
    // The gold is remembered because damage to a pot must lower its health without changing what
    // it holds.
    const u32 gold = pot->gold_amount;
    apply_damage_to_thing(pot, 20, 1);
    EXPECT_EQ(v(pot->health), 30);
    EXPECT_NE(pot->draw_flags & 0x80, 0);
    EXPECT_EQ(v(pot->gold_amount), gold);
}

// ---- Death ----------------------------------------------------------------------------------

TEST_F(DamageLevelOne, ADyingCreatureThrowsItsGoldOutInPotsOfFourHundred) {
    // Gold is split into pots of 400 with the remainder in one more: 1000 gives 400, 400 and 200,
    // and 401 gives 400 and 1. The expected lists are in ascending order because the found amounts
    // are sorted before the comparison.
    struct Case {
        s32 carried;
        std::vector<u32> pots;
    } cases[] = {{1000, {200, 400, 400}}, {400, {400}}, {401, {1, 400}}, {0, {}}};
    for (const Case& c : cases) {
        // Taken anew for every row, since the pots and bodies of earlier rows are still on the
        // map.
        const std::set<u16> objects_before = things_of_class(TCls_Object);
        const std::set<u16> bodies_before = things_of_class(TCls_DeadCreature);
        Thing* wizard = make(kDamageWizard, 0);
        wizard->gold_carried = c.carried;
        // Copied before the kill, because the creature's thing no longer exists afterwards.
        const MapPosition where = wizard->position;
        wizard->health = -1;
        // After the victim come the killer thing, the killer's owner (-1 for none), whether to
        // leave no body, whether the kill is counted, and whether a knock-out is ruled out.
        creature_kill(wizard, nullptr, -1, 0, 0, 0);
        std::vector<u32> pots;
        for (u16 n : things_of_class(TCls_Object)) {
            if (objects_before.count(n)) continue;
            const Thing* pot = thing_get(n);
            EXPECT_EQ(v(pot->model), 6);
            EXPECT_EQ(v(pot->owner), s32(game.neutral_player_number));
            EXPECT_EQ(v(pot->position.x), where.x);
            // No game turn has run yet, so the throw is still only a pending velocity. Its upward
            // part must be at least 96.
            EXPECT_NE(v(pot->motion_flags) & TMF_BASE_VELOCITY_PENDING, 0);
            EXPECT_GE(v(pot->pending_velocity.z), 96);
            pots.push_back(v(pot->gold_amount));
        }
        std::sort(pots.begin(), pots.end());
        EXPECT_EQ(pots, c.pots) << c.carried;
        // The creature is gone and its body lies where it died.
        std::vector<u16> bodies;
        for (u16 n : things_of_class(TCls_DeadCreature))
            if (!bodies_before.count(n)) bodies.push_back(n);
        ASSERT_EQ(bodies.size(), 1u) << c.carried;
        const Thing* body = thing_get(bodies[0]);
        EXPECT_EQ(v(body->model), kDamageWizard);
        EXPECT_EQ(v(body->owner), 0);
        EXPECT_EQ(v(body->active_state), DEAD_CREATURE_DYING);
    }
}

// The core's own creature update kills a creature whose health fell below 0; after some
// turns the thrown pots have landed and lie on the floor with all its gold.
TEST_F(DamageLevelOne, TheGoldOfACreatureKilledInTheGameTurnLiesOnTheFloor) {
    // Unlike the tests that call creature_kill themselves, this one only sets the health and lets
    // game_turn_update find the dying creature, so it covers the whole path from the update to the
    // pots at rest.
    const std::set<u16> objects_before = things_of_class(TCls_Object);
    const std::set<u16> bodies_before = things_of_class(TCls_DeadCreature);
    Thing* wizard = make(kDamageWizard, 0);
    const u16 number = wizard->index;
    // The wizard must start on the floor, so that the thrown pots begin at a known height.
    ASSERT_EQ(s32(wizard->position.z), get_floor_height_at(&wizard->position));
    wizard->gold_carried = 1000;
    wizard->health = -1;
    for (s32 turn = 0; turn < 60; ++turn) game_turn_update();
    // The freed number may be given to a body or a pot during the turns, so the slot being in use
    // proves nothing; only a creature in it would mean that the wizard survived.
    EXPECT_FALSE((thing_get(number)->in_use_flags & TF_IN_USE) &&
                 thing_get(number)->thing_class == TCls_Creature);
    std::vector<u32> pots;
    for (u16 n : things_of_class(TCls_Object)) {
        if (objects_before.count(n)) continue;
        const Thing* pot = thing_get(n);
        // Running the whole game for 60 turns can create other objects, so only model 6, the gold
        // pot, is counted.
        if (pot->model != 6) continue;
        pots.push_back(v(pot->gold_amount));
        EXPECT_EQ(s32(pot->position.z), get_floor_height_at(&pot->position)) << "pot " << n << " has landed";
        EXPECT_EQ(v(pot->motion_flags) & TMF_BASE_VELOCITY_PENDING, 0);
    }
    std::sort(pots.begin(), pots.end());
    EXPECT_EQ(pots, (std::vector<u32>{200, 400, 400}));
    EXPECT_EQ(things_of_class(TCls_DeadCreature).size(), bodies_before.size() + 1) << "its body remains";
}

// The ring holds pairs of kind and level. A pair already present is not added again; a new one is
// appended while there is room, and once 64 are held it replaces the entry at dead_creature_next.
TEST_F(DamageLevelOne, TheRingOfTheDeadKeepsEachPairOnceAndWrapsAtSixtyFour) {
    Dungeon* dungeon = dungeon_get(0);
    dungeon->dead_creature_count = 0;
    dungeon->dead_creature_next = 0;
    // A level-4 creature whose pair is in the ring changes nothing.
    dungeon->dead_creature_ring[0] = DeadCreature{kDamageWizard, 4};
    dungeon->dead_creature_count = 1;
    Thing* first = make(kDamageWizard, 0, 4);
    // The fourth argument asks for no body; the ring must still take note of the death.
    creature_kill(first, nullptr, -1, 1, 0, 1);
    EXPECT_EQ(v(dungeon->dead_creature_count), 1);
    // Another level is appended.
    creature_kill(make(kDamageWizard, 0, 5), nullptr, -1, 1, 0, 1);
    EXPECT_EQ(v(dungeon->dead_creature_count), 2);
    EXPECT_EQ(v(dungeon->dead_creature_ring[1].level), 5);
    // A full ring is overwritten at its next index, which wraps from 63 to 0.
    for (s32 i = 0; i < 64; ++i) dungeon->dead_creature_ring[i] = DeadCreature{2, static_cast<u8>(i)};
    // The filler pairs are all of kind 2, so the level 7 and level 8 wizards below find no match
    // and both have to be written.
    dungeon->dead_creature_count = 64;
    // The first kill must then write slot 63 and move the index to 0, and the second must write
    // slot 0 and move it to 1, while the count stays at 64.
    dungeon->dead_creature_next = 63;
    creature_kill(make(kDamageWizard, 0, 7), nullptr, -1, 1, 0, 1);
    EXPECT_EQ(v(dungeon->dead_creature_ring[63].kind), kDamageWizard);
    EXPECT_EQ(v(dungeon->dead_creature_ring[63].level), 7);
    EXPECT_EQ(v(dungeon->dead_creature_next), 0);
    creature_kill(make(kDamageWizard, 0, 8), nullptr, -1, 1, 0, 1);
    EXPECT_EQ(v(dungeon->dead_creature_ring[0].level), 8);
    EXPECT_EQ(v(dungeon->dead_creature_next), 1);
    EXPECT_EQ(v(dungeon->dead_creature_count), 64);
}

// Who is credited with a kill: a counted kill is a battle lost for the dead creature's keeper
// and won for the killer's; a neutral killer counts for nobody; a keeper's own kill and an
// uncounted kill of no one's damage credit nobody.
TEST_F(DamageLevelOne, AKillIsCreditedToTheKillersKeeper) {
    // Only player 0's losses and player 1's wins are compared. A counted kill goes by the killer's
    // owner, while an uncounted one goes by last_damager_owner, which can give player 1 a win
    // without player 0 being charged a loss.
    struct Case {
        const char* what;
        s32 killer_owner; // -1: no killer thing
        u8 counted;
        s8 last_damager;
        s32 lost, won_by_1;
    } const cases[] = {
        {"counted, by keeper 1's creature", 1, 1, -1, 1, 1},
        {"counted, by a neutral creature", 5, 1, -1, 0, 0},
        {"counted, by its own keeper's creature", 0, 1, -1, 1, 0},
        {"not counted, keeper 1 hurt it last", -1, 0, 1, 0, 1},
        {"not counted, nobody hurt it", -1, 0, -1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Dungeon* mine = &game.dungeons[0];
        Dungeon* theirs = &game.dungeons[1];
        // The counters keep growing from row to row, so each row compares the difference and not
        // the value.
        const u16 lost = mine->battles_lost, won = theirs->battles_won;
        Thing* victim = make(kDamageWizard, 0, 1);
        // Set by hand in place of a real blow; in the rows that are not counted it is the only
        // hint of who did it.
        creature_control_get(victim->control_number)->last_damager_owner = c.last_damager;
        Thing* killer = c.killer_owner >= 0 ? make(kDamageWizard, c.killer_owner, 1) : nullptr;
        creature_kill(victim, killer, c.killer_owner, 1, c.counted, 1);
        EXPECT_EQ(mine->battles_lost - lost, c.lost);
        EXPECT_EQ(theirs->battles_won - won, c.won_by_1);
        // The victim is already gone through creature_kill, but the killer has to be removed so
        // that it does not stay on for the next row.
        if (killer != nullptr) thing_delete(killer, 0);
    }
}

// One row of conditions for a knock-out. All of prison, tendency and killer thing must hold, and
// neither no_body nor never_knock_out may be set.
struct KnockCase {
    const char* words;
    bool prison, tendency, killer_thing;
    u8 no_body, never_knock_out;
    bool knocked;
};

TEST_F(DamageLevelOne, AHeroIsKnockedOutByAKeeperWithAPrisonThatImprisons) {
    // The first row meets every condition, and each later row changes exactly one of them, so a
    // failing row names the condition that was missed.
    const KnockCase cases[] = {
        {"prison and tendency", true, true, true, 0, 0, true},
        {"no prison", false, true, true, 0, 0, false},
        {"no tendency", true, false, true, 0, 0, false},
        {"never knocked out", true, true, true, 0, 1, false},
        {"no body", true, true, true, 1, 0, false},
        {"no killer thing", true, true, false, 0, 0, false},
    };
    bool prison_made = false;
    for (const KnockCase& c : cases) {
        // The prison is built once and stays for the whole test; a row without one hides it
        // through room_kind_first instead of tearing it down.
        if (c.prison && !prison_made) {
            give_prison(0);
            prison_made = true;
        }
        const u16 saved_first = game.dungeons[0].room_kind_first[RoK_PRISON];
        if (!c.prison) game.dungeons[0].room_kind_first[RoK_PRISON] = 0;
        // Bit 0x01 of the tendencies is the one that makes a keeper imprison beaten enemies.
        game.dungeons[0].tendencies = c.tendency ? 0x01 : 0x00;
        Thing* killer = make(kDamageWizard, 0, 2, 1);
        Thing* hero = make(kDamageWizard, kDamageHero, 2, 2);
        const u16 hero_number = hero->index;
        const u16 kills = ctrl(killer)->kills;
        const u16 won = game.dungeons[0].battles_won;
        const u16 hate = game.dungeons[kDamageHero].hate[0];
        hero->health = -5;
        // Set to the keeper that struck last, so that the check for -1 after a knock-out proves
        // the field was cleared and not merely never set.
        ctrl(hero)->last_damager_owner = 0;
        creature_kill(hero, c.killer_thing ? killer : nullptr, 0, c.no_body, 1, c.never_knock_out);
        const Thing* after = thing_get(hero_number);
        // A dead hero's slot may already hold another thing, such as its body, so the class is
        // checked along with the in-use flag.
        const bool still_creature = (after->in_use_flags & TF_IN_USE) && after->thing_class == TCls_Creature;
        EXPECT_EQ(still_creature, c.knocked) << c.words;
        if (c.knocked) {
            EXPECT_EQ(v(after->health), 1) << c.words;
            EXPECT_EQ(v(after->active_state), CrSt_UNCONSCIOUS) << c.words;
            EXPECT_EQ(v(ctrl(after)->unconscious_timer), 2000) << c.words;
            EXPECT_EQ(v(ctrl(after)->last_damager_owner), -1) << c.words << ": a later death owes this one nothing";
            EXPECT_EQ(ctrl(after)->control_flags & (CCF_UNCONSCIOUS | CCF_AWAY_FROM_HOME),
                      CCF_UNCONSCIOUS | CCF_AWAY_FROM_HOME)
                << c.words;
        }
        // Every counted kill is credited to the killer's keeper and raises the hate for it.
        EXPECT_EQ(v(game.dungeons[0].battles_won), won + 1) << c.words;
        // Without a killer thing the win is still expected, because owner 0 is passed to
        // creature_kill and is also the last damager. The creature's own kill count and the
        // heroes' hate are checked only when there is a killer.
        if (c.killer_thing) {
            EXPECT_EQ(v(ctrl(killer)->kills), kills + 1) << c.words;
            EXPECT_EQ(v(game.dungeons[kDamageHero].hate[0]), hate + game.hate_per_kill) << c.words;
        }
        if (still_creature) thing_delete(thing_get(hero_number), 0);
        thing_delete(killer, 0);
        // Brings the prison back after a row that hid it, so that the following rows find it
        // again.
        game.dungeons[0].room_kind_first[RoK_PRISON] = saved_first;
    }
}

// Covers the other end of a knock-out: the hero is put down through creature_kill and then
// process_unconscious is called until it reports waking.
TEST_F(DamageLevelOne, AKnockedOutHeroWakesInItsStartState) {
    give_prison(0);
    game.dungeons[0].tendencies = 0x01;
    Thing* killer = make(kDamageWizard, 0, 2, 1);
    Thing* hero = make(kDamageWizard, kDamageHero, 2, 2);
    hero->health = -1;
    creature_kill(hero, killer, 0, 0, 1, 0);
    ASSERT_EQ(v(hero->active_state), CrSt_UNCONSCIOUS);
    // Starts at 1 to count the call that ends the loop: a timer of 2000 must run out on the 2000th
    // call. The limit of 3000 keeps a timer that never runs out from hanging the test.
    s32 turns = 1;
    while (process_unconscious(hero) == 0 && turns < 3000) ++turns;
    EXPECT_EQ(turns, 2000);
    EXPECT_EQ(v(hero->active_state), creature_start_state(hero));
    EXPECT_EQ(ctrl(hero)->control_flags & (CCF_UNCONSCIOUS | CCF_AWAY_FROM_HOME), 0);
    EXPECT_EQ(v(ctrl(hero)->unconscious_timer), 0);
}

// The body's state shows how the creature died: an ordinary death starts with the fall, while a
// shattered or burst creature goes straight to lying. Both marks have to be on the creature before
// creature_kill reads them.
TEST_F(DamageLevelOne, TheWayOfDyingFollowsFreezingAndTheKillingShot) {
    struct Case {
        const char* words;
        bool frozen;
        u8 killed_by_shot;
        u8 body_state; // the body falls (1) or lies burst (2)
    } cases[] = {
        {"its kind's fall", false, 0, DEAD_CREATURE_DYING},
        {"frozen: shattered", true, 0, DEAD_CREATURE_LYING},
        {"shot kind 2: burst", false, 2, DEAD_CREATURE_LYING},
        {"shot kind 24: burst", false, 24, DEAD_CREATURE_LYING},
        {"another shot", false, 5, DEAD_CREATURE_DYING},
    };
    for (const Case& c : cases) {
        const std::set<u16> before = things_of_class(TCls_DeadCreature);
        // Owner 1 and facing 700 are both different from 0, so finding them on the body shows that
        // they were carried over.
        Thing* wizard = make(kDamageWizard, 1);
        if (c.frozen) ctrl(wizard)->immobile_flags |= CIF_FROZEN;
        ctrl(wizard)->killed_by_shot = c.killed_by_shot;
        wizard->facing = 700;
        wizard->health = -1;
        creature_kill(wizard, nullptr, -1, 0, 0, 0);
        std::vector<u16> bodies;
        for (u16 n : things_of_class(TCls_DeadCreature))
            if (!before.count(n)) bodies.push_back(n);
        ASSERT_EQ(bodies.size(), 1u) << c.words;
        EXPECT_EQ(v(thing_get(bodies[0])->active_state), c.body_state) << c.words;
        EXPECT_EQ(v(thing_get(bodies[0])->facing), 700) << c.words;
        EXPECT_EQ(v(thing_get(bodies[0])->owner), 1) << c.words;
    }
}

// The wizard's kind is reborn from level 2 (counted from 1): with a lair it comes back there
// a level lower and whole; below that level, or without a lair, it dies.
TEST_F(DamageLevelOne, ACreatureWithALairIsRebornThereALevelLower) {
    // The rows below rest on this value from the creature data. Counted from 1 it is level 2,
    // which is exp_level 1, so a wizard at exp_level 1 is reborn at 0 and one at 0 dies.
    ASSERT_EQ(v(game.creature_stats[kDamageWizard].rebirth_level), 2);
    MapPosition lair = heart_;
    // The lair is one slab east of the heart while make puts the wizard two slabs east, so a
    // matching position proves that it was moved.
    lair.x = static_cast<u16>(lair.x + 768);
    Thing* totem = thing_new_object(&lair, ObM_LAIR_TOTEM_FIRST, 0, -1);
    ASSERT_NE(totem, nullptr);
    struct Case {
        s32 level;
        bool has_lair;
        bool reborn;
    } cases[] = {{3, true, true}, {1, true, true}, {0, true, false}, {3, false, false}};
    for (const Case& c : cases) {
        const std::set<u16> bodies_before = things_of_class(TCls_DeadCreature);
        Thing* wizard = make(kDamageWizard, 0, c.level);
        const u16 number = wizard->index;
        if (c.has_lair) ctrl(wizard)->lair_totem = totem->index;
        wizard->health = -1;
        creature_kill(wizard, nullptr, -1, 0, 0, 0);
        // Rebirth keeps the same thing, so the old pointer and number must still belong to a
        // living creature.
        const bool alive = (wizard->in_use_flags & TF_IN_USE) && wizard->thing_class == TCls_Creature &&
                           wizard->index == number;
        EXPECT_EQ(alive, c.reborn) << c.level << " " << c.has_lair;
        // A rebirth leaves no body, while a real death adds exactly one.
        EXPECT_EQ(things_of_class(TCls_DeadCreature).size(), bodies_before.size() + (c.reborn ? 0 : 1));
        if (!alive) continue;
        EXPECT_EQ(v(ctrl(wizard)->exp_level), c.level - 1);
        EXPECT_EQ(v(wizard->health), v(ctrl(wizard)->max_health));
        EXPECT_EQ(v(wizard->position.x), lair.x);
        EXPECT_EQ(v(wizard->position.y), lair.y);
        // The link is cut before the wizard is deleted because the next row uses the same totem.
        ctrl(wizard)->lair_totem = 0;
        thing_delete(wizard, 0);
    }
}

// ---- Experience and levels --------------------------------------------------------------------

TEST_F(DamageLevelOne, LevelsAreHeldWithinZeroToNineAndHealthKeepsItsShare) {
    // Levels outside the range are held, so 12 becomes 9 and -3 becomes 0. The rows with less than
    // full health check that a wounded creature stays wounded in the same proportion, both going
    // up and going down.
    struct Case {
        s32 from, health_share; // of 100
        s32 to, level;
    } cases[] = {{0, 100, 12, 9}, {5, 100, -3, 0}, {2, 50, 3, 3},
                 {3, 50, 2, 2},   {0, 33, 9, 9},   {4, 100, 4, 4}};
    for (const Case& c : cases) {
        Thing* wizard = make(kDamageWizard, 0, c.from);
        const s32 full_from = creature_max_health_at_level(kDamageWizard, c.from);
        ASSERT_EQ(v(ctrl(wizard)->max_health), full_from);
        ASSERT_EQ(v(wizard->health), full_from);
        wizard->health = static_cast<s16>(full_from * c.health_share / 100);
        const s32 health = wizard->health;
        creature_set_level(wizard, c.to);
        const s32 full_to = creature_max_health_at_level(kDamageWizard, c.level);
        EXPECT_EQ(v(ctrl(wizard)->exp_level), c.level) << c.to;
        EXPECT_EQ(v(ctrl(wizard)->max_health), full_to) << c.to;
        // The product is formed before the division, so only the final result is rounded down.
        // With a base health of 100, the maximum is 170 at level 2 and 205 at level 3, so 85
        // health becomes 85 * 205 / 170 = 102.
        EXPECT_EQ(s32(wizard->health), health * full_to / full_from) << c.to;
        // Sprites grow by 15 for each level, from 300 at level 0 to 435 at level 9.
        EXPECT_EQ(v(wizard->sprite_size), 300 + c.level * 15) << c.to;
        creature_set_level_full_health(wizard, c.to);
        EXPECT_EQ(v(wizard->health), full_to) << c.to;
        thing_delete(wizard, 0);
    }
    // Health at a level from the built data set's base health.
    const s32 base = game.creature_stats[kDamageWizard].base_health;
    // Every level above 0 adds 35 percent of the base health, not compounded: a base of 100 gives
    // 100 + 140 = 240 at level 4.
    EXPECT_EQ(creature_max_health_at_level(kDamageWizard, 4), base + base * 4 * 35 / 100);
}

TEST_F(DamageLevelOne, ExperienceRequestsALevelWithinTheOwnersLimit) {
    Thing* wizard = make(kDamageWizard, 0, 2);
    // Experience points are kept in 256ths of the table's unit, and the table is indexed by the
    // current level, so entry 2 is what a creature at level 2 needs to reach level 3.
    const s32 need = game.creature_stats[kDamageWizard].exp_for_level[2] * 256;
    ASSERT_GT(need, 0);
    ctrl(wizard)->exp_points = static_cast<u32>(need - 1);
    EXPECT_EQ(creature_try_level_up(wizard), 0);
    ctrl(wizard)->exp_points = static_cast<u32>(need + 7);
    EXPECT_EQ(creature_try_level_up(wizard), 1);
    // Only the cost of the level is taken away, so the 7 points beyond it count towards the next
    // one.
    EXPECT_EQ(v(ctrl(wizard)->exp_points), 7u);
    // Levelling takes two steps: creature_try_level_up pays the points and leaves a request, and
    // creature_level_up carries it out and clears it, which is why a second call returns 0.
    EXPECT_EQ(creature_level_up(wizard), 1);
    EXPECT_EQ(v(ctrl(wizard)->exp_level), 3);
    EXPECT_EQ(creature_level_up(wizard), 0) << "the request was used up";
    // The owner's limit for the kind stops the request.
    game.dungeons[0].creature_level_limit[kDamageWizard] = 3;
    creature_request_level_up(wizard);
    EXPECT_EQ(ctrl(wizard)->state_flags & CSF_LEVEL_UP, 0);
    // At level 9 without a grown-up kind, no request even with a limit of 10.
    game.dungeons[0].creature_level_limit[kDamageWizard] = 10;
    // A limit of 10 leaves room above level 9, so here the missing grown-up kind is what stops the
    // request.
    creature_set_level(wizard, 9);
    creature_request_level_up(wizard);
    EXPECT_EQ(ctrl(wizard)->state_flags & CSF_LEVEL_UP, 0);
}

// At level 9 a kind with a grow_up_kind may still request a level, and carrying it out replaces
// the creature with a new one of that kind instead of raising its level.
TEST_F(DamageLevelOne, ADemonSpawnAtTheTopLevelGrowsUpIntoADragon) {
    ASSERT_EQ(v(game.creature_stats[kDamageSpawn].grow_up_kind), kDamageDragon);
    game.dungeons[0].creature_level_limit[kDamageSpawn] = 10;
    Thing* spawn = make(kDamageSpawn, 0, 9);
    const u16 number = spawn->index;
    // This set includes the spawn's own number, so the dragon is found below only if it has a
    // different one.
    const std::set<u16> creatures_before = things_of_class(TCls_Creature);
    const std::set<u16> bodies_before = things_of_class(TCls_DeadCreature);
    creature_request_level_up(spawn);
    ASSERT_NE(ctrl(spawn)->state_flags & CSF_LEVEL_UP, 0);
    // The result -1 means that the creature no longer exists, so the spawn pointer must not be
    // used as that creature from here on.
    EXPECT_EQ(creature_level_up(spawn), -1);
    EXPECT_FALSE((thing_get(number)->in_use_flags & TF_IN_USE) &&
                 thing_get(number)->thing_class == TCls_Creature && thing_get(number)->model == kDamageSpawn);
    std::vector<u16> grown;
    for (u16 n : things_of_class(TCls_Creature))
        if (!creatures_before.count(n)) grown.push_back(n);
    ASSERT_EQ(grown.size(), 1u);
    const Thing* dragon = thing_get(grown[0]);
    EXPECT_EQ(v(dragon->model), kDamageDragon);
    EXPECT_EQ(v(dragon->owner), 0);
    // grow_up_level counts from 1 and exp_level from 0, hence the subtraction.
    EXPECT_EQ(v(ctrl(dragon)->exp_level), game.creature_stats[kDamageSpawn].grow_up_level - 1);
    EXPECT_EQ(v(dragon->health), v(ctrl(dragon)->max_health));
    EXPECT_EQ(v(dragon->active_state), CrSt_CELEBRATING);
    EXPECT_EQ(v(ctrl(dragon)->state_timer), 50);
    EXPECT_EQ(things_of_class(TCls_DeadCreature), bodies_before) << "the spawn leaves no body";
    // Replacing the creature must not report any error either; the count was reset in SetUp.
    EXPECT_EQ(report_error_count(), 0u) << report_error_last();
}

} // namespace
