// Spells on creatures of the built-in level 1 started as the game starts it, with the spell
// durations and power strengths of its data tables file: what each spell sets and its end
// undoes, refreshing, the sixth spell pushing out the one nearest its end, healing up to the
// kind's limit, self-cast spells at the top power level, and spells running out, the teleport
// jumping and the slap wearing off through the game's own turns.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "game/core/create.h"
#include "game/core/map.h"
#include "game/core/structs.h"
#include "game/core/thing.h"
#include "game/core/tools.h"
#include "game/core/update.h"
#include "game/creatures/creature.h"
#include "game/fabric/magic.h"
#include "game/fabric/object.h"
#include "game/fabric/spell.h"
#include "tests/game/core/level_start.h"
#include "tests/packed_value.h"

namespace {

// Tests apply a spell to a creature with direct calls, then compare its control record, movement
// flags and the things around it with times read from the loaded game tables, so changed data
// changes the expectations too. Calls to apply and terminate show what happens at once; run_until
// plays whole game turns, in which the spell slots count down. Cases of one test share one level
// and each makes its own creature, which stays there afterwards. Counts are therefore taken per
// creature or against a count made beforehand.
constexpr s32 SPELL_TEST_TROLL = 16;
constexpr s32 SPELL_TEST_FLY = 19;

// gtest builds a new fixture for each TEST_F, so SetUp runs once per test and not once per row of
// a case table.
class SpellLevelOne : public level_start::HeartGridTest {
  protected:
    SpellLevelOne() : HeartGridTest("spells") {}
    void SetUp() override {
        HeartGridTest::SetUp();
        // A failed ASSERT in the base SetUp returns only from that function, so without this check
        // the next call would work on a level that never started.
        if (HasFatalFailure()) return;
        hold_level_creatures_away();
    }
    // A creature of the kind for the keeper at the centre of a slab of its claimed ground.
    Thing* creature_at(s32 kind, s32 col = 4, s32 row = 4) {
        const MapPosition at = at_subtile(stl_x(col), stl_y(row));
        Thing* creature = thing_new_creature(&at, kind, 0);
        // ASSERT_NE cannot be used in a function that returns a value, so a failure is only
        // recorded here and the null is still returned. Callers assert on the result before they
        // use it.
        EXPECT_NE(creature, nullptr) << "kind " << kind;
        return creature;
    }
    static CreatureControl* cctrl(const Thing* creature) {
        return creature_control_get(creature->control_number);
    }
    // Reads the table as it is now, including any value a test has written over it. Power and
    // level index the arrays directly with no range check; the tests use levels 0 to 8.
    static s32 strength(s32 power, s32 level) { return game.magic_stats[power].strength[level]; }
    static s32 duration(s32 spell) { return game.spell_durations[spell]; }
    // The objects of the model circling the creature.
    static s32 orbiters_of(const Thing* creature, s32 model) {
        s32 n = 0;
        // Index 0 stands for no thing, as at the end of the worker list, so the scan begins at 1.
        for (u32 i = 1; i < THINGS_COUNT; ++i) {
            const Thing* t = thing_get(i);
            // The match on the creature's own index keeps the orbiters of earlier cases' creatures
            // out of the count.
            if ((t->in_use_flags & TF_IN_USE) && t->thing_class == TCls_Object && t->model == model &&
                t->orbiter_creature == creature->index)
                ++n;
        }
        return n;
    }
};

// ---- Applying and ending --------------------------------------------------------------------

TEST_F(SpellLevelOne, EachSpellSetsItsMarkForItsTimeAndItsEndTakesTheMarkAway) {
    // The marks are spread over three flag bytes of the control record, so a bit means nothing
    // until the row also says which byte it belongs to.
    enum Field { SPELL_FLAGS, IMMOBILE_FLAGS, STATE_FLAGS };
    struct Case {
        s32 spell, level;
        s32 power; // whose strength is the time; 0: the spell's own duration
        Field field;
        u8 bit;
        const char* words;
    };
    const Case cases[] = {
        {SplK_FREEZE, 2, 0, IMMOBILE_FLAGS, CIF_FROZEN, "freeze holds the creature still"},
        {SplK_ARMOUR, 3, PwK_PROTECT, SPELL_FLAGS, CSPF_ARMOUR, "armour lasts the protect power's strength"},
        {SplK_REBOUND, 0, 0, SPELL_FLAGS, CSPF_REBOUND, "rebound"},
        {SplK_INVISIBILITY, 8, PwK_CONCEAL, SPELL_FLAGS, CSPF_INVISIBLE, "invisibility at the top level"},
        {SplK_TELEPORT, 1, 0, IMMOBILE_FLAGS, CIF_SPELL_10, "teleport holds the creature until it lands"},
        {SplK_SPEED, 5, PwK_SPEED, SPELL_FLAGS, CSPF_SPEED, "speed"},
        {SplK_SLOW, 1, 0, SPELL_FLAGS, CSPF_SLOW, "slow"},
        {SplK_FLIGHT, 1, 0, SPELL_FLAGS, CSPF_FLIGHT, "flight"},
        {SplK_SIGHT, 1, 0, SPELL_FLAGS, CSPF_SIGHT, "sight"},
        {SplK_DISEASE, 4, PwK_DISEASE, STATE_FLAGS, CSF_DISEASED, "disease"},
        {SplK_CHICKEN, 6, PwK_CHICKEN, STATE_FLAGS, CSF_CHICKEN, "chicken"},
    };
    for (const Case& c : cases) {
        Thing* troll = creature_at(SPELL_TEST_TROLL);
        ASSERT_NE(troll, nullptr);
        CreatureControl* k = cctrl(troll);
        // Captures by reference and reads the flags anew at each call, so the same lambda serves
        // before and after the spell is ended.
        auto mark = [&] {
            const u8 flags = c.field == SPELL_FLAGS      ? k->spell_flags
                             : c.field == IMMOBILE_FLAGS ? k->immobile_flags
                                                         : k->state_flags;
            return (flags & c.bit) != 0;
        };
        // Must be copied before the spell is applied, since speed and slow change the field and
        // the end of each spell is checked against this value.
        const u16 walking_speed = k->move_speed;
        spell_apply_to_thing(troll, c.spell, c.level);
        // The armour row expects the protect power's strength at level 3. The freeze row has power
        // 0 and expects the spell's own duration, so its level 2 plays no part in the time.
        const s32 turns = c.power != 0 ? strength(c.power, c.level) : duration(c.spell);
        EXPECT_EQ(thing_affected_by_spell(troll, c.spell), turns) << c.words;
        EXPECT_EQ(spell_time_left_on_thing(troll, c.spell), turns) << c.words;
        EXPECT_TRUE(mark()) << c.words;
        if (c.spell == SplK_ARMOUR) {
            EXPECT_EQ(orbiters_of(troll, ObM_ARMOUR_ORBITER), 3) << c.words;
        }
        if (c.spell == SplK_DISEASE) {
            EXPECT_EQ(orbiters_of(troll, ObM_DISEASE_ORBITER), 3) << c.words;
            // No turn has run since the spell was applied, so the start turn must be the current
            // one exactly.
            EXPECT_EQ(v(k->disease_start_turn), v(game.GameTurn)) << c.words;
        }
        if (c.spell == SplK_SPEED) {
            EXPECT_EQ(v(k->move_speed), 2 * walking_speed) << c.words;
        }
        if (c.spell == SplK_SLOW) {
            // Whole-number division: a walking speed of 25 would be expected to become 12.
            EXPECT_EQ(v(k->move_speed), walking_speed / 2) << c.words;
        }
        if (c.spell == SplK_FLIGHT) {
            EXPECT_TRUE(troll->movement_flags & TMV_FLYING) << c.words;
        }
        // The flag is set at once, but the change itself is a state the creature passes through,
        // with its timer started at 10. Ending the spell likewise puts it into a state for turning
        // back.
        if (c.spell == SplK_CHICKEN) {
            EXPECT_EQ(troll->active_state, CrSt_BECOMING_CHICKEN) << c.words;
            EXPECT_EQ(v(k->state_timer), 10) << c.words;
        }

        // No turn runs between this call and the checks below, so the end must undo everything
        // itself and leave nothing for the next game turn.
        spell_terminate_on_thing(troll, c.spell);
        EXPECT_EQ(thing_affected_by_spell(troll, c.spell), 0) << c.words;
        EXPECT_FALSE(mark()) << c.words;
        EXPECT_EQ(orbiters_of(troll, ObM_ARMOUR_ORBITER) + orbiters_of(troll, ObM_DISEASE_ORBITER), 0)
            << c.words;
        EXPECT_EQ(v(k->move_speed), walking_speed) << c.words;
        EXPECT_FALSE(troll->movement_flags & TMV_FLYING) << c.words;
        if (c.spell == SplK_CHICKEN) {
            EXPECT_EQ(troll->active_state, CrSt_TURNING_BACK_FROM_CHICKEN) << c.words;
        }
        // Kind 0 marks an empty slot. The troll had only this one spell, so all its slots must be
        // empty again.
        for (const CreatureSpellSlot& slot : k->spell_slots) EXPECT_EQ(v(slot.spell_kind), 0) << c.words;
    }
}

TEST_F(SpellLevelOne, ASpellTheCreatureHasIsOnlyRefreshedAndAnAbsentOneHasNoTime) {
    Thing* troll = creature_at(SPELL_TEST_TROLL);
    ASSERT_NE(troll, nullptr);
    spell_apply_to_thing(troll, SplK_ARMOUR, 2);
    // A condition that is never true makes run_until play all 15 turns. The slot loses one turn in
    // each, hence the strength less 15 below.
    run_until(15, [] { return false; });
    EXPECT_EQ(thing_affected_by_spell(troll, SplK_ARMOUR), strength(PwK_PROTECT, 2) - 15);
    // The new level's time replaces what was left and is not added to it.
    spell_apply_to_thing(troll, SplK_ARMOUR, 4);
    EXPECT_EQ(thing_affected_by_spell(troll, SplK_ARMOUR), strength(PwK_PROTECT, 4));
    EXPECT_EQ(orbiters_of(troll, ObM_ARMOUR_ORBITER), 3) << "no second set of orbiters";
    s32 used = 0;
    // Counts slots in use: a refresh that took a second slot would give 2 here, even if the time
    // read back were right.
    for (const CreatureSpellSlot& slot : cctrl(troll)->spell_slots) used += slot.spell_kind != 0;
    EXPECT_EQ(used, 1);

    // Clears earlier reports, so the message found below can only come from the call that follows.
    // Asking for the time left of an absent spell returns 0 and also reports an error.
    report_error_reset();
    EXPECT_EQ(spell_time_left_on_thing(troll, SplK_SIGHT), 0);
    EXPECT_NE(std::string(report_error_last()).find("NO SPELL OF TYPE ON THING"), std::string::npos);
    const MapPosition at = at_subtile(stl_x(5), stl_y(4));
    EXPECT_EQ(thing_affected_by_spell(thing_new_object(&at, ObM_ARMOUR_ORBITER, 0, -1), SplK_ARMOUR), 0)
        << "a thing without a control record has no spells";
}

TEST_F(SpellLevelOne, ASixthSpellEndsTheSpellWithTheFewestTurnsLeft) {
    // Spells fill the slots in the order they are applied, so the position here is also the slot
    // number. The marks below follow the same order.
    const s32 five[SPELL_SLOTS_COUNT] = {SplK_ARMOUR, SplK_REBOUND, SplK_SPEED, SplK_SIGHT, SplK_FLIGHT};
    const u8 marks[SPELL_SLOTS_COUNT] = {CSPF_ARMOUR, CSPF_REBOUND, CSPF_SPEED, CSPF_SIGHT, CSPF_FLIGHT};
    struct Case {
        s16 turns[SPELL_SLOTS_COUNT];
        s32 ended; // slot
        const char* words;
    };
    // In the first row slot 2, the speed spell, has 7 turns against 50 or more elsewhere, so it
    // ends and slow takes slot 2. In the third row slots 0 and 2 both have 30, and the first must
    // win, so a later slot replaces the choice only if it has strictly fewer turns.
    const Case cases[] = {
        {{90, 80, 7, 60, 50}, 2, "the middle slot is nearest its end"},
        {{90, 80, 70, 60, 50}, 4, "the last slot"},
        {{30, 80, 30, 60, 50}, 0, "a tie goes to the first"},
        {{1, 2, 3, 4, 5}, 0, "the first slot, not the oldest nor the last"},
    };
    for (const Case& c : cases) {
        Thing* troll = creature_at(SPELL_TEST_TROLL);
        ASSERT_NE(troll, nullptr);
        CreatureControl* k = cctrl(troll);
        for (s32 i = 0; i < SPELL_SLOTS_COUNT; ++i) {
            spell_apply_to_thing(troll, five[i], 1);
            // The rest of the case names spells by slot, so it stops here if a spell went
            // elsewhere.
            ASSERT_EQ(v(k->spell_slots[i].spell_kind), five[i]) << c.words;
            // Overwriting the times makes the choice depend on the row and not on the data file.
            // All the values are above 0, because the check below takes a time of 0 to mean the
            // spell is gone.
            k->spell_slots[i].turns_left = c.turns[i];
        }
        spell_apply_to_thing(troll, SplK_SLOW, 1);
        EXPECT_EQ(v(k->spell_slots[c.ended].spell_kind), SplK_SLOW) << c.words;
        EXPECT_EQ(thing_affected_by_spell(troll, SplK_SLOW), duration(SplK_SLOW)) << c.words;
        for (s32 i = 0; i < SPELL_SLOTS_COUNT; ++i) {
            const bool kept = i != c.ended;
            EXPECT_EQ(thing_affected_by_spell(troll, five[i]) != 0, kept) << c.words << ", slot " << i;
            // The flag is checked as well as the slot: a spell pushed out must be properly ended,
            // not just have its slot overwritten.
            EXPECT_EQ((k->spell_flags & marks[i]) != 0, kept) << c.words << ", slot " << i;
        }
        // Armour sits in slot 0, so its orbiters must vanish only in the rows where that slot is
        // the one ended.
        if (c.ended == 0) {
            EXPECT_EQ(orbiters_of(troll, ObM_ARMOUR_ORBITER), 0) << c.words;
        }
    }
}

TEST_F(SpellLevelOne, HealingStaysWithinNoneAndTheKindsFullHealthAtItsLevel) {
    struct Case {
        s32 exp_level;
        s32 health;
        s32 heal_level;
        s32 strength; // written over the data set's for the case; -1 keeps it
        const char* words;
    };
    // The fourth row adds 32000 to 30000, and 62000 does not fit the 16-bit health, so the sum has
    // to be limited before it is stored. The last row gives 50 - 32000 = -31950, which must become
    // 0.
    const Case cases[] = {
        {0, 10, 0, -1, "a small heal on a hurt creature"},
        {0, 0, 8, 32000, "a heal past the limit stops at the kind's full health"},
        {5, 1, 8, 32000, "the limit grows by 35 % a level"},
        {9, 30000, 8, 32000, "a heal that would pass the health's range stops at the limit"},
        {3, 50, 2, -32000, "a negative heal leaves no health"},
    };
    for (const Case& c : cases) {
        Thing* troll = creature_at(SPELL_TEST_TROLL);
        ASSERT_NE(troll, nullptr);
        creature_set_level(troll, c.exp_level);
        // Written after the level is set, so the case starts from exactly this health whatever
        // setting the level did to it.
        troll->health = static_cast<s16>(c.health);
        // The table is not put back between rows. That does not disturb the row that keeps the
        // data's value, as it reads level 0 and the others write levels 8 and 2.
        if (c.strength != -1) game.magic_stats[PwK_HEAL_CREATURE].strength[c.heal_level] = c.strength;
        const s32 amount = strength(PwK_HEAL_CREATURE, c.heal_level);
        const s32 limit = creature_max_health_at_level(SPELL_TEST_TROLL, c.exp_level);
        spell_apply_to_thing(troll, SplK_HEAL, c.heal_level);
        // Both terms are wider than the health field, so the expected sum cannot wrap before it is
        // clamped.
        EXPECT_EQ(v(troll->health), std::clamp(c.health + amount, 0, limit)) << c.words;
        EXPECT_LE(v(troll->health), limit) << c.words;
        EXPECT_EQ(thing_affected_by_spell(troll, SplK_HEAL), 0) << c.words << ": heal takes no slot";
        EXPECT_EQ(v(cctrl(troll)->heal_display_kind), SplK_HEAL) << c.words;
        // With no slot to count down, heal keeps its own display kind and turn count in the
        // control record for showing the sparkle.
        EXPECT_EQ(v(cctrl(troll)->heal_display_turns), v(game.magic_stats[PwK_HEAL_CREATURE].time))
            << c.words;
    }
}

TEST_F(SpellLevelOne, ACreaturesSelfCastSpellsTakeTheTopPowerLevelWhateverItsExperience) {
    // Experience reaches 9 while the top power level is 8, so the two scales cannot stand in for
    // each other.
    for (s32 exp_level : {0, 4, 8, 9}) {
        Thing* troll = creature_at(SPELL_TEST_TROLL);
        ASSERT_NE(troll, nullptr);
        creature_set_level(troll, exp_level);
        // The 1 passed here must not matter either: the time expected is the strength at level 8.
        // The last two arguments are the target subtile, which a self-cast spell has no use for.
        creature_cast_spell(troll, SplK_SPEED, 1, 0, 0);
        EXPECT_EQ(thing_affected_by_spell(troll, SplK_SPEED), strength(PwK_SPEED, 8))
            << "experience " << exp_level;
        creature_cast_spell(troll, SplK_INVISIBILITY, 1, 0, 0);
        EXPECT_EQ(thing_affected_by_spell(troll, SplK_INVISIBILITY), strength(PwK_CONCEAL, 8))
            << "experience " << exp_level;
    }
}

TEST_F(SpellLevelOne, FlyingIsTakenByAFreezeGivenBackAtItsEndAndKeptByAFlyAfterFlight) {
    Thing* fly = creature_at(SPELL_TEST_FLY);
    Thing* troll = creature_at(SPELL_TEST_TROLL, 5, 4);
    ASSERT_NE(fly, nullptr);
    ASSERT_NE(troll, nullptr);
    ASSERT_TRUE(fly->movement_flags & TMV_FLYING);
    spell_apply_to_thing(fly, SplK_FREEZE, 1);
    EXPECT_FALSE(fly->movement_flags & TMV_FLYING);
    // Freeze clears the flying flag, so this second flag has to remember that the creature flew.
    // Without it the end of the freeze could not tell a flier from a walker.
    EXPECT_TRUE(cctrl(fly)->state_flags & CSF_WAS_FLYING);
    spell_terminate_on_thing(fly, SplK_FREEZE);
    EXPECT_TRUE(fly->movement_flags & TMV_FLYING);
    EXPECT_FALSE(cctrl(fly)->state_flags & CSF_WAS_FLYING);

    spell_apply_to_thing(troll, SplK_FREEZE, 1);
    spell_terminate_on_thing(troll, SplK_FREEZE);
    EXPECT_FALSE(troll->movement_flags & TMV_FLYING) << "a walker frozen walks again";

    spell_apply_to_thing(fly, SplK_FLIGHT, 1);
    // The end of flight may not simply clear the flying flag: a kind that flies by nature must
    // keep it, while the troll in the first test loses it.
    spell_terminate_on_thing(fly, SplK_FLIGHT);
    EXPECT_TRUE(fly->movement_flags & TMV_FLYING) << "a FLY flies of its own";
}

TEST_F(SpellLevelOne, TheTemplesSpellReachesEveryCreatureOfThePlayerButNotItsWorkers) {
    Thing* first = creature_at(SPELL_TEST_TROLL);
    Thing* second = creature_at(SPELL_TEST_FLY, 5, 4);
    // Same kind and same place as the first creature, so only its owner can explain why the spell
    // passes it by.
    Thing* hero = thing_new_creature(&first->position, SPELL_TEST_TROLL, game.hero_player_number);
    ASSERT_NE(hero, nullptr);
    spell_apply_to_players_creatures(0, SplK_SIGHT, 1);
    EXPECT_NE(thing_affected_by_spell(first, SplK_SIGHT), 0);
    EXPECT_NE(thing_affected_by_spell(second, SplK_SIGHT), 0);
    EXPECT_EQ(thing_affected_by_spell(hero, SplK_SIGHT), 0);
    // Workers hang in a list of their own, linked by number through their control records and
    // ended by 0.
    for (u16 n = game.dungeons[0].worker_list; n != 0; n = cctrl(thing_get(n))->next_creature)
        EXPECT_EQ(thing_affected_by_spell(thing_get(n), SplK_SIGHT), 0) << "worker " << n;
}

// ---- Through the game's turns ---------------------------------------------------------------

TEST_F(SpellLevelOne, EachShownSpellPutsItsElementsAroundTheCreatureInTheTurn) {
    struct Case {
        s32 spell; // 0: the arrival sparkle of a creature the level script made
        s32 element_kind;
        const char* words;
    };
    const Case cases[] = {
        {SplK_REBOUND, 16, "rebound: a column of shields"},
        {SplK_SLOW, 17, "slow: a ring"},
        {SplK_FLIGHT, 89, "flight"},
        {SplK_SPEED, 18, "speed: an afterimage"},
        {SplK_HEAL, 45, "heal: the sparkle"},
        {0, 54, "arrival: the keeper's sparkle"},
    };
    auto elements_of = [](s32 kind) {
        s32 n = 0;
        for (u32 i = 1; i < THINGS_COUNT; ++i) {
            const Thing* t = thing_get(i);
            n += (t->in_use_flags & TF_IN_USE) && t->thing_class == TCls_EffectElem && t->model == kind;
        }
        return n;
    };
    for (const Case& c : cases) {
        Thing* troll = creature_at(SPELL_TEST_TROLL, 6, 4);
        ASSERT_NE(troll, nullptr);
        // Elements are counted over the whole level, so only a rise during the turn shows that
        // this creature made some.
        const s32 before = elements_of(c.element_kind);
        if (c.spell != 0) {
            spell_apply_to_thing(troll, c.spell, 1);
        } else {
            // This troll was not made by the level script, so the flag that asks for the sparkle
            // is set by hand.
            cctrl(troll)->state_flags |= CSF_ARRIVAL_SPARKLE;
        }
        run_until(1, [] { return false; });
        EXPECT_GT(elements_of(c.element_kind), before) << c.words;
        if (c.spell != 0) spell_terminate_on_thing(troll, c.spell);
        // Heal holds no slot that could be ended, so its display is cleared directly. Otherwise
        // this troll could go on sparkling while later rows are counted.
        cctrl(troll)->heal_display_kind = 0;
    }
}

TEST_F(SpellLevelOne, SpellsRunOutInTheirTurnsAndTheirEndUndoesThem) {
    struct Case {
        s32 spell;
        const char* words;
    };
    const Case cases[] = {
        {SplK_SLOW, "slow: the creature walks at its speed again"},
        {SplK_FREEZE, "freeze: the creature moves again"},
        {SplK_REBOUND, "rebound: its column of shields shows while it lasts"},
        {SplK_CHICKEN, "chicken: it turns back"},
        {SplK_DISEASE, "disease: its orbiters go"},
    };
    for (const Case& c : cases) {
        Thing* troll = creature_at(SPELL_TEST_TROLL);
        ASSERT_NE(troll, nullptr);
        const u16 walking_speed = cctrl(troll)->move_speed;
        spell_apply_to_thing(troll, c.spell, 1);
        // Read back from the slot straight after casting, so the test need not know which table
        // the time came from.
        const s32 lasts = thing_affected_by_spell(troll, c.spell);
        // The 2000 turns are only a cap against a spell that never ends. Matching the turns played
        // with the time given catches an end that comes one turn early or late.
        const s32 turns = run_until(2000, [&] { return thing_affected_by_spell(troll, c.spell) == 0; });
        EXPECT_EQ(turns, lasts) << c.words;
        // All the marks are checked in every row, so a spell whose end leaves another spell's mark
        // behind fails too.
        EXPECT_EQ(v(cctrl(troll)->state_flags) & (CSF_CHICKEN | CSF_DISEASED), 0) << c.words;
        EXPECT_EQ(orbiters_of(troll, ObM_DISEASE_ORBITER), 0) << c.words;
        EXPECT_EQ(v(cctrl(troll)->spell_flags) & (CSPF_SLOW | CSPF_REBOUND), 0) << c.words;
        EXPECT_EQ(v(cctrl(troll)->immobile_flags) & CIF_FROZEN, 0) << c.words;
        EXPECT_EQ(v(cctrl(troll)->move_speed), walking_speed) << c.words;
    }
}

TEST_F(SpellLevelOne, ATeleportJumpsAtHalfItsTimeToTheSubtileItWasCastAtOrElseToTheHeart) {
    struct Case {
        s32 col, row;     // the subtile cast at, by slab of the grid
        bool lands_there; // else at the heart
        const char* words;
    };
    const Case cases[] = {
        {8, 8, true, "open ground: it lands where it was sent"},
        {3, 6, false, "a wall of the heart room: it lands at the heart"},
    };
    const Thing* heart = thing_get(game.dungeons[0].heart_thing);
    for (const Case& c : cases) {
        Thing* troll = creature_at(SPELL_TEST_TROLL);
        ASSERT_NE(troll, nullptr);
        // A copy, as the troll's own position changes when it jumps.
        const MapPosition start = troll->position;
        creature_cast_spell(troll, SplK_TELEPORT, 1, stl_x(c.col), stl_y(c.row));
        ASSERT_TRUE(cctrl(troll)->immobile_flags & CIF_SPELL_10) << c.words;
        const s32 half = duration(SplK_TELEPORT) / 2;
        // With a duration of 10, half is 5 and this plays 4 turns, the last moment at which the
        // troll must still be at its start.
        run_until(half - 1, [] { return false; });
        EXPECT_EQ(v(troll->position.x), v(start.x)) << c.words << ": not before half its time";
        EXPECT_EQ(v(troll->position.y), v(start.y)) << c.words;
        // Together the two runs allow twice the half plus 1 turns, enough for odd durations as
        // well: for 11, half is 5 and 4 + 7 = 11.
        run_until(half + 2, [&] { return thing_affected_by_spell(troll, SplK_TELEPORT) == 0; });
        EXPECT_FALSE(cctrl(troll)->immobile_flags & CIF_SPELL_10) << c.words;
        // It lands and slides a little with the push it takes.
        const s32 want_x = c.lands_there ? stl_x(c.col) : thing_stl_x(heart);
        const s32 want_y = c.lands_there ? stl_y(c.row) : thing_stl_y(heart);
        // Four subtiles is little more than a slab of three, while the open ground lies four slabs
        // from the start on each axis, so a troll that never jumped would fail that row.
        EXPECT_LE(std::abs(thing_stl_x(troll) - want_x), 4) << c.words;
        EXPECT_LE(std::abs(thing_stl_y(troll) - want_y), 4) << c.words;
    }
}

TEST_F(SpellLevelOne, ASlapWearsOffInItsTurnsAndTheSpeedFallsBack) {
    Thing* troll = creature_at(SPELL_TEST_TROLL);
    ASSERT_NE(troll, nullptr);
    CreatureControl* k = cctrl(troll);
    const u16 walking_speed = k->move_speed;
    // The slap is set directly in the control record, so the test covers only its wearing off.
    k->slap_turns = 12;
    // The move speed is a stored result, so it has to be worked out again after the slap turns
    // change; the slap doubles it.
    k->move_speed = get_creature_speed(troll);
    ASSERT_EQ(v(k->move_speed), 2 * walking_speed);
    const s32 turns = run_until(100, [&] { return cctrl(troll)->slap_turns == 0; });
    EXPECT_EQ(turns, 12);
    // Nothing in the test recalculates the speed this time: the game's turns must do so when the
    // slap runs out.
    EXPECT_EQ(v(k->move_speed), walking_speed);
}

} // namespace
