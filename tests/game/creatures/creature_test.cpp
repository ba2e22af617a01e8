// The creature state machine: who may replace whom, the three setters, the start states
// by owner and kind, the lists by owner, and the built-in levels run for many turns.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <unistd.h>
#include <vector>

#include "game/core/ceiling.h"
#include "game/core/level.h"
#include "game/core/packet.h"
#include "game/core/setup.h"
#include "game/core/structs.h"
#include "game/core/tools.h"
#include "game/core/update.h"
#include "game/creatures/creature.h"
#include "tests/game/core/installed_tree.h"
#include "tests/game/core/level_start.h"
#include "platform/clock.h"
#include "tests/packed_value.h"

namespace {

// A fixture with no level loaded: each test builds its own few creatures in the global game record
// and calls the creature code directly on them. A creature here is a thing plus a control record
// joined by control_number. Tests set states and flags by writing the fields, then read back the
// lists, counts and error reports. Everything lives in the one global record, so SetUp alone
// separates the tests from one another.
class CreatureLists : public ::testing::Test {
  protected:
    void SetUp() override {
        // Clearing comes first because it also wipes the player numbers set below. A zeroed record
        // gives empty lists, since thing number 0 ends a list, and counts that start from nothing.
        std::memset(&game, 0, sizeof(game));
        // Left at 0 after the clearing, both numbers would make player 0 the neutral and the hero
        // player. The tests rely on these values when they write owner 5 for a neutral creature
        // and owner 4 for a hero.
        game.neutral_player_number = 5;
        game.hero_player_number = 4;
        pools_clear();
        // Some tests expect an exact error count or read the last message, so reports from an
        // earlier test must not carry over.
        report_error_reset();
    }

    // Makes a creature by hand from the pools. It is put on no list and given no state, so a test
    // that needs these calls add_creature_to_corvo_list or writes active_state itself.
    static Thing* creature(s8 owner, u8 model) {
        Thing* thing = thing_alloc(0);
        CreatureControl* cctrl = creature_control_alloc();
        EXPECT_TRUE(thing != nullptr && cctrl != nullptr);
        thing->in_use_flags |= TF_IN_USE;
        thing->thing_class = TCls_Creature;
        thing->owner = owner;
        thing->model = model;
        // This number is the only link from the thing to its control record; control() and the
        // list walks follow it.
        thing->control_number = cctrl->index;
        return thing;
    }
    static CreatureControl* control(const Thing* thing) {
        return creature_control_get(thing->control_number);
    }
};

// Creatures are pushed at the head of their list. With a added before b, the head is b, b's next
// is a and a's prev is b. Owner and kind choose the list: the imp goes to the workers of player 2,
// and the creature of owner 5 to the neutral list outside the dungeons.
TEST_F(CreatureLists, WorkersCreaturesAndNeutralsGoToTheirOwnHeads) {
    Thing* a = creature(2, 3);
    Thing* b = creature(2, 3);
    Thing* imp = creature(2, CREATURE_MODEL_IMP);
    Thing* wild = creature(5, 3);
    for (Thing* t : {a, b, imp, wild}) add_creature_to_corvo_list(t);

    // A reference to the live record, not a copy, so the checks after the removals see the changed
    // values.
    const Dungeon& dungeon = game.dungeons[2];
    EXPECT_EQ(v(dungeon.creature_list), v(b->index));
    EXPECT_EQ(v(control(b)->next_creature), v(a->index));
    EXPECT_EQ(v(control(a)->prev_creature), v(b->index));
    EXPECT_EQ(v(dungeon.worker_list), v(imp->index));
    EXPECT_EQ(v(game.neutral_creature_list), v(wild->index));
    // The imp is counted apart and the neutral creature not at all for this player, so two of the
    // four remain.
    EXPECT_EQ(v(dungeon.creature_count), 2);
    EXPECT_EQ(v(dungeon.worker_count), 1);
    EXPECT_TRUE(v(a->in_use_flags) & TF_IN_CREATURE_LIST);

    // Removing the head has to move the head on to a and clear a's back link, or a would still
    // point at a creature that has left the list.
    remove_creature_from_corvo_list(b);
    EXPECT_EQ(v(dungeon.creature_list), v(a->index));
    EXPECT_EQ(v(control(a)->prev_creature), 0);
    EXPECT_EQ(v(dungeon.creature_count), 1);
    EXPECT_FALSE(v(b->in_use_flags) & TF_IN_CREATURE_LIST);

    // Cleared so that the count of 1 below can come only from the second removal. Removing a
    // creature that is not listed is reported and must not lower the count again.
    report_error_reset();
    remove_creature_from_corvo_list(b);
    EXPECT_EQ(report_error_count(), 1u);
    EXPECT_NE(std::string(report_error_last()).find("Not in Corvo list"), std::string::npos);
    EXPECT_EQ(v(dungeon.creature_count), 1);
}

// Each level above 0 adds 35 percent of the base health. Base 200 at level 4 gives 200 + 200 * 4 *
// 35 / 100 = 480. Level 12 is cut to 9, the highest, which gives 200 + 630 = 830.
TEST_F(CreatureLists, LevelWithFullHealthUsesTheKindsBaseHealth) {
    Thing* a = creature(1, 4);
    // The record was zeroed, so the kind has no base health until the test gives it one.
    game.creature_stats[4].base_health = 200;
    creature_set_level_full_health(a, 4);
    EXPECT_EQ(v(control(a)->exp_level), 4);
    EXPECT_EQ(v(a->health), 200 + 200 * 4 * 35 / 100);
    creature_set_level_full_health(a, 12);
    EXPECT_EQ(v(control(a)->exp_level), 9);
    EXPECT_EQ(v(a->health), 200 + 630);
}

// ---- Who may replace whom -------------------------------------------------------------------

struct ChangeCase {
    // One question to can_change_creature_state: may `wanted` replace `state`? The field
    // continue_state matters in the rows where the creature is walking, because a walk is judged
    // by the state it leads to. `words` is printed when the answer differs from `allowed`.
    u8 state, continue_state, wanted;
    int allowed;
    const char* words;
};

// The rows separate two tests a change must pass: the wanted state must leave the locks the
// present one holds, and then suit its category. Leaving lava holds lock a, so being dismissed
// through the portal is refused, yet changing sides passes because it may replace anything. A
// fight has no lock in its way when choosing an activity is refused; there the missing fighting
// flag decides.
constexpr ChangeCase kChanges[] = {
    {CrSt_IN_HAND, 0, CrSt_CHOOSING_ACTIVITY, 0, "in the hand only a state that leaves lock b replaces it"},
    {CrSt_IN_HAND, 0, CrSt_FIGHTING, 0, "fighting does not leave lock b"},
    {CrSt_IN_HAND, 0, CrSt_SLAPPED, 1, "a slap leaves lock b"},
    {CrSt_IN_HAND, 0, CrSt_POSSESSED, 1, "possession leaves lock b"},
    {CrSt_IN_HAND, 0, CrSt_DOING_NOTHING, 1, "doing nothing leaves lock b"},
    {CrSt_WALKING_TO_POSITION, CrSt_GOING_TO_SLEEP, CrSt_CHOOSING_ACTIVITY, 0,
     "a walk to sleep is judged by the sleep row: choosing has no sleep flag"},
    {CrSt_WALKING_TO_POSITION, CrSt_GOING_TO_SLEEP, CrSt_GOING_TO_EAT, 1,
     "a walk to sleep gives way to eating, which may interrupt sleep"},
    {CrSt_WALKING_TO_POSITION, CrSt_CHOOSING_ACTIVITY, CrSt_FIGHTING, 1,
     "a walk to an unprotected state gives way"},
    {CrSt_CHOOSING_ACTIVITY, 0, CrSt_NEUTRAL_WANDERING, 1, "category 0 gives way to anything past the locks"},
    {CrSt_ARRIVED_TO_DIG, 0, CrSt_CHOOSING_ACTIVITY, 1, "work gives way to anything past the locks"},
    {CrSt_FIGHTING, 0, CrSt_CHOOSING_ACTIVITY, 0, "a fight is left only for a state with the fighting flag"},
    {CrSt_FIGHTING, 0, CrSt_FLEEING, 1, "fleeing may interrupt a fight"},
    {CrSt_LEAVING_DUNGEON, 0, CrSt_FIGHTING, 0, "leaving holds both locks; fighting leaves neither"},
    {CrSt_LEAVING_DUNGEON, 0, CrSt_UNCONSCIOUS, 1, "unconscious leaves both locks and interrupts anger"},
    {CrSt_IMPRISONED, 0, CrSt_GOING_TO_SLEEP, 0, "prison holds lock a; sleep does not leave it"},
    {CrSt_IMPRISONED, 0, CrSt_UNCONSCIOUS, 1, "unconscious leaves lock a and interrupts prison"},
    {CrSt_LEAVING_LAVA, 0, CrSt_CHANGING_SIDES, 1, "changing sides may replace anything"},
    {CrSt_LEAVING_LAVA, 0, CrSt_DISMISSED_THROUGH_PORTAL, 0, "leaving lava holds lock a"},
    {CrSt_TAKING_PAY, 0, CrSt_GOING_TO_EAT, 0, "pay gives way only to a state with the pay flag"},
    {CrSt_TAKING_PAY, 0, CrSt_FIGHTING, 1, "fighting interrupts pay"},
};

// One troll serves for all rows. Its states are written straight into the fields, since going
// through a setter could be refused or run a clean-up and so disturb the case.
TEST_F(CreatureLists, RefusalAndLockRules) {
    Thing* t = creature(0, 16);
    for (const ChangeCase& c : kChanges) {
        t->active_state = c.state;
        t->continue_state = c.continue_state;
        EXPECT_EQ(can_change_creature_state(t, c.state, c.wanted), c.allowed) << c.words;
    }
}

// States are used as indexes into creature_states, so a row that is missing or out of place would
// shift the rows after it. The fixed row numbers and the count of movement rows would catch such a
// shift.
TEST_F(CreatureLists, TheTableHoldsEveryStateOnce) {
    // The reserved rows have no routines; the movement rows are the six of category 6.
    for (u8 reserved : {0, 6, 15, 27, 29, 55, 56, 57, 58, 60, 62, 63, 79, 84}) {
        const CreatureStateInfo& row = creature_states[reserved];
        EXPECT_TRUE(!row.process && !row.cleanup && !row.slab_entered && !row.move_check) << int(reserved);
    }
    int moving = 0;
    // The comparison yields 0 or 1, so the sum is the number of movement rows.
    for (const CreatureStateInfo& row : creature_states) moving += row.category == CrStC_MOVEMENT;
    EXPECT_EQ(moving, 6);
    EXPECT_EQ(creature_states[CrSt_LEAVING_LAVA].category, CrStC_LEAVING);
    EXPECT_TRUE(creature_states[CrSt_FIGHTING].no_icon);
    EXPECT_EQ(v(creature_states[CrSt_PRAYING].icon), 68);
}

// ---- The setters ------------------------------------------------------------------------------

TEST_F(CreatureLists, ARefusedOutsideChangeLeavesTheCreatureAlone) {
    // The fields get values other than 0, so that a reset done before the refusal would show.
    Thing* t = creature(0, 16);
    t->active_state = CrSt_IN_HAND;
    t->continue_state = 7;
    control(t)->target_room = 3;
    control(t)->frozen_turns = 5;
    EXPECT_EQ(external_set_creature_state(t, CrSt_CHOOSING_ACTIVITY), 0);
    EXPECT_EQ(v(t->active_state), CrSt_IN_HAND);
    EXPECT_EQ(v(t->continue_state), 7);
    EXPECT_EQ(v(control(t)->target_room), 3);
    EXPECT_EQ(v(control(t)->frozen_turns), 5);
}

// Follows one creature through two changes. The first leaves a state with a clean-up, the second a
// state without one, and instance_id tells which path ran: it stays 4 after the first and becomes
// 0 after the second.
TEST_F(CreatureLists, OutsideChangesCleanUpAndClearTheWalk) {
    Thing* t = creature(0, 16);
    // A prisoner on its way in is held away from home; its clean-up lets it go.
    t->active_state = CrSt_STARTING_IMPRISONMENT;
    t->continue_state = 9;
    // Set by hand so that its disappearance proves the clean-up of the state being left was run.
    control(t)->control_flags |= CCF_AWAY_FROM_HOME;
    control(t)->target_room = 3;
    control(t)->frozen_turns = 5;
    control(t)->instance_id = 4;
    EXPECT_EQ(external_set_creature_state(t, CrSt_UNCONSCIOUS), 1);
    EXPECT_EQ(v(t->active_state), CrSt_UNCONSCIOUS);
    EXPECT_EQ(v(t->continue_state), 0);
    EXPECT_EQ(v(control(t)->target_room), 0);
    EXPECT_EQ(v(control(t)->frozen_turns), 0);
    EXPECT_FALSE(control(t)->control_flags & CCF_AWAY_FROM_HOME);
    EXPECT_EQ(v(control(t)->instance_id), 4); // the row's clean-up ran instead of the instance's end
    // Forced: no permission asked; a row without clean-up ends the instance (state 67 has one:
    // waking up).
    t->active_state = CrSt_DOING_NOTHING;
    // The instance number 4 is still there from the first change, which is what this second change
    // has to end.
    EXPECT_EQ(initialise_creature_state(t, CrSt_CHOOSING_ACTIVITY), 1);
    EXPECT_EQ(v(t->active_state), CrSt_CHOOSING_ACTIVITY);
    EXPECT_EQ(v(control(t)->instance_id), 0);
    EXPECT_EQ(report_error_count(), 0u);
}

// A creature that is still flagged as in a room list when changed from outside is reported, but
// the change goes through: the setter returns 1 and clears the flag itself.
TEST_F(CreatureLists, AnOutsideChangeTakesACreatureLeftInARoomOut) {
    Thing* t = creature(0, 16);
    t->active_state = CrSt_CHOOSING_ACTIVITY;
    control(t)->control_flags |= CCF_IN_ROOM_LIST;
    EXPECT_EQ(external_set_creature_state(t, CrSt_FIGHTING), 1);
    EXPECT_NE(std::string(report_error_last()).find("External change state, but thing in room list"),
              std::string::npos);
    EXPECT_FALSE(control(t)->control_flags & CCF_IN_ROOM_LIST);
}

// The same pair of states, in hand to choosing an activity, is refused by
// external_set_creature_state. Here it succeeds, because a state moving itself on asks no
// permission. The walk's continue state, the frozen turns and the instance are cleared as in an
// outside change, but target_room stays 3 where the outside change sets it to 0.
TEST_F(CreatureLists, TheStatesOwnMoveKeepsTheTargetRoom) {
    Thing* t = creature(0, 16);
    t->active_state = CrSt_IN_HAND; // no check: even a locked state moves on
    t->continue_state = 9;
    control(t)->target_room = 3;
    control(t)->frozen_turns = 2;
    control(t)->instance_id = 4;
    EXPECT_EQ(internal_set_creature_state(t, CrSt_CHOOSING_ACTIVITY), 1);
    EXPECT_EQ(v(t->active_state), CrSt_CHOOSING_ACTIVITY);
    EXPECT_EQ(v(t->continue_state), 0);
    EXPECT_EQ(v(control(t)->target_room), 3);
    EXPECT_EQ(v(control(t)->frozen_turns), 0);
    EXPECT_EQ(v(control(t)->instance_id), 0);
}

// The last two arguments are the saved active and continue states. Both are put back when the
// saved state has no clean-up; otherwise they are dropped and a new state is chosen.
TEST_F(CreatureLists, ASlapWearingOffResumesOrRestarts) {
    Thing* t = creature(0, 16);
    creature_resume_state(t, CrSt_WALKING_TO_POSITION, CrSt_CHOOSING_ACTIVITY);
    EXPECT_EQ(v(t->active_state), CrSt_WALKING_TO_POSITION);
    EXPECT_EQ(v(t->continue_state), CrSt_CHOOSING_ACTIVITY);
    // A saved state with a clean-up is not restored: the creature starts afresh.
    creature_resume_state(t, CrSt_STARTING_IMPRISONMENT, 0);
    EXPECT_EQ(v(t->active_state), 17);
}

// ---- Start states -----------------------------------------------------------------------------

struct StartCase {
    // One creature and the state it should start in. The three flags are turned by the test into
    // the creature's controlled flag, its owner's lost victory state and its chicken flag.
    s8 owner;
    u8 kind;
    bool controlled, lost, chicken;
    s32 state;
    const char* words;
};

// Rows that meet two conditions at once fix the order of the choices: possession wins over a
// neutral owner, and a lost dungeon wins over the chicken. Owner also changes what a kind does:
// kind 8 is a worker under keeper 1 but arrives as a hero under owner 4.
constexpr StartCase kStarts[] = {
    {0, 16, false, false, false, CrSt_CHOOSING_ACTIVITY, "a keeper's troll chooses an activity"},
    {0, CREATURE_MODEL_IMP, false, false, false, CrSt_WORKER_SEEKING_JOB, "a keeper's imp seeks a job"},
    {1, 8, false, false, false, CrSt_WORKER_SEEKING_JOB, "a keeper's tunneller starts as a worker"},
    {4, 3, false, false, false, CrSt_HERO_SEEKING_OBJECTIVE, "a hero archer seeks its objective"},
    {4, CREATURE_MODEL_IMP, false, false, false, CrSt_HERO_ARRIVING, "a hero imp arrives as a hero"},
    {4, 8, false, false, false, CrSt_HERO_ARRIVING, "a hero tunneller arrives"},
    {5, 16, false, false, false, CrSt_NEUTRAL_WANDERING, "a neutral creature wanders"},
    {5, CREATURE_MODEL_IMP, false, false, false, CrSt_NEUTRAL_WANDERING, "a neutral imp wanders too"},
    {0, 16, true, false, false, CrSt_POSSESSED, "a possessed creature is possessed first of all"},
    {5, 16, true, false, false, CrSt_POSSESSED, "possession comes before the neutral owner"},
    {0, 16, false, true, false, CrSt_FLEEING_LOST_DUNGEON, "a lost keeper's creature flees"},
    {0, 16, false, true, true, CrSt_FLEEING_LOST_DUNGEON, "losing comes before the chicken"},
    {0, 16, false, false, true, CrSt_CHICKEN_WANDERING, "a chicken wanders as one"},
    {0, 31, false, false, false, CrSt_NO_STATE, "the floating spirit has no start state"},
};

TEST_F(CreatureLists, StartStatesByOwnerAndKind) {
    for (const StartCase& c : kStarts) {
        // Called by hand for each row, because the rows share the global record. Without it,
        // player 0 would still be marked as lost from the fleeing rows, and the chicken row after
        // them would flee instead of wandering.
        SetUp();
        Thing* t = creature(c.owner, c.kind);
        if (c.controlled) t->in_use_flags |= TF_CONTROLLED;
        if (c.lost) game.players[c.owner].victory_state = VICTORY_LOST;
        if (c.chicken) control(t)->state_flags |= CSF_CHICKEN;
        // The state is both returned and stored in the creature, so the two are compared
        // separately.
        EXPECT_EQ(creature_set_start_state(t), c.state) << c.words;
        EXPECT_EQ(v(t->active_state), c.state) << c.words;
    }
}

// ---- The lists ----------------------------------------------------------------------------------

TEST_F(CreatureLists, AHeroImpIsACreatureAndUncountedOnesCountNothing) {
    // Four additions give player 0 one worker and one creature. The imp is the worker, the troll
    // is counted, and the ghost is left out of both its owner's count and its kind's count. The
    // hero's imp is counted as a creature of player 4, not as a worker.
    Thing* hero_imp = creature(4, CREATURE_MODEL_IMP);
    Thing* imp = creature(0, CREATURE_MODEL_IMP);
    Thing* troll = creature(0, 16);
    Thing* ghost = creature(0, 28);
    control(ghost)->control_flags2 |= CCF2_NOT_COUNTED;
    for (Thing* t : {hero_imp, imp, troll, ghost}) add_creature_to_corvo_list(t);
    EXPECT_EQ(v(game.dungeons[4].creature_list), v(hero_imp->index));
    EXPECT_EQ(v(game.dungeons[4].creature_count), 1);
    EXPECT_EQ(v(game.dungeons[4].worker_count), 0);
    EXPECT_EQ(v(game.dungeons[4].creature_kind_count[CREATURE_MODEL_IMP]), 1);
    EXPECT_EQ(v(game.dungeons[0].worker_count), 1);
    EXPECT_EQ(v(game.dungeons[0].creature_count), 1);
    EXPECT_EQ(v(game.dungeons[0].creature_kind_count[28]), 0);
    EXPECT_EQ(v(game.dungeons[0].creature_kind_count[16]), 1);
    // creature() gives no state, and the list check treats state 0 as illegal, so each needs a
    // legal one first.
    for (Thing* t : {hero_imp, imp, troll, ghost}) t->active_state = CrSt_CHOOSING_ACTIVITY;
    EXPECT_EQ(creature_lists_check(), nullptr);

    // Removal has to pass over the uncounted creature just as adding did; otherwise the count
    // would fall to 0 with the troll still listed.
    remove_creature_from_corvo_list(ghost);
    EXPECT_EQ(v(game.dungeons[0].creature_count), 1);
    add_creature_to_corvo_list(troll);
    EXPECT_NE(std::string(report_error_last()).find("Thing already in Corvo list"), std::string::npos);
    EXPECT_EQ(v(game.dungeons[0].creature_count), 1);
}

// Spoils one thing at a time and mends it before the next, since the check returns a single
// message. Each expected text then belongs to exactly one fault.
TEST_F(CreatureLists, TheListCheckFindsWhatIsWrong) {
    Thing* a = creature(0, 16);
    Thing* b = creature(0, 16);
    Thing* wild = creature(5, 16);
    for (Thing* t : {a, b, wild}) {
        add_creature_to_corvo_list(t);
        t->active_state = CrSt_CHOOSING_ACTIVITY;
    }
    EXPECT_EQ(creature_lists_check(), nullptr);
    game.dungeons[0].creature_count = 3;
    EXPECT_STREQ(creature_lists_check(), "a creature count differs from its list");
    game.dungeons[0].creature_count = 2;
    // b was added after a and stands before it, so a's back link must name b; 0 would mean that a
    // is the head.
    control(a)->prev_creature = 0;
    EXPECT_STREQ(creature_lists_check(), "a creature's back link is wrong");
    control(a)->prev_creature = b->index;
    wild->active_state = 0;
    EXPECT_STREQ(creature_lists_check(), "a creature is in an illegal state");
    wild->active_state = CrSt_NEUTRAL_WANDERING;
    // The creature is still in use, with a legal state, but no list leads to it any more.
    remove_creature_from_corvo_list(wild);
    EXPECT_STREQ(creature_lists_check(), "a creature is in no list");
}

// A change of owner does three things together: it moves the creature between the lists, adjusts
// the counts of the keeper involved, and gives it the start state fitting the new owner. Going to
// player 0 and back must leave that player's counts at 0.
TEST_F(CreatureLists, ANeutralCreatureChangesOwner) {
    Thing* wild = creature(5, 16);
    add_creature_to_corvo_list(wild);
    change_creature_owner(wild, 0);
    EXPECT_EQ(v(wild->owner), 0);
    EXPECT_EQ(v(game.neutral_creature_list), 0);
    EXPECT_EQ(v(game.dungeons[0].creature_list), v(wild->index));
    EXPECT_EQ(v(game.dungeons[0].creature_kind_count[16]), 1);
    EXPECT_EQ(v(wild->active_state), CrSt_CHOOSING_ACTIVITY);
    change_creature_owner(wild, 5);
    EXPECT_EQ(v(game.dungeons[0].creature_count), 0);
    EXPECT_EQ(v(game.dungeons[0].creature_kind_count[16]), 0);
    EXPECT_EQ(v(wild->active_state), CrSt_NEUTRAL_WANDERING);
    EXPECT_EQ(creature_lists_check(), nullptr);
}

TEST_F(CreatureLists, NoLocalSettingSetsTheSightRadius) {
    Thing* t = creature(0, 16);
    EXPECT_EQ(creature_sight_radius(t), 7);
    t->in_use_flags |= TF_CONTROLLED;
    EXPECT_EQ(creature_sight_radius(t), 7);
}

// ---- The built-in level 1 run ------------------------------------------------------------------

namespace fs = std::filesystem;

// A fixture that plays whole levels. run() starts the level, takes the turns with a check after
// each, and returns the final record as bytes; the live game stays as the last turn left it, so a
// test can go on to inspect it with the walking helpers below.
class LevelOneRun : public level_start::LevelOneTest {
  protected:
    LevelOneRun() : LevelOneTest("creatures", {2026, 12, 17, 4, 10, 0, 0, 0}, 20) {}
    // Only installs the level's files. The level itself is started in run(), so one test can start
    // it more than once.
    void SetUp() override { install("level01"); }
    // The level start of a one-player game as the front end runs it, then the turns; the
    // record at the end, less what is this machine's own. A fault of the lists or of a
    // creature's state stops the run with its turn. Both runs start at the same moment.
    // `look` is called after turn `look_at` (counted from 1).
    std::vector<u8> run(u32 turns, std::string* fault, u8 level = 1, u32 look_at = 0,
                        const std::function<void()>& look = {}) {
        level_ = level;
        start_level();
        // The loop also ends on a fault, so the string must be empty when passed in; one that
        // still holds text would stop the run before its first turn.
        for (u32 turn = 0; turn < turns && fault->empty(); ++turn) {
            game_turn_update();
            if (const char* wrong = creature_lists_check())
                *fault = "turn " + std::to_string(turn) + ": " + wrong;
            else if (report_error_count() != 0 &&
                     std::string(report_error_last()).find("illegal state") != std::string::npos)
                *fault = "turn " + std::to_string(turn) + ": " + report_error_last();
            // `turn` counts from 0, so look_at 1000 is reached when turn is 999. The default
            // look_at of 0 never matches, and the default empty function is not called.
            if (look && turn + 1 == look_at) look();
        }
        // The record is copied before the machine's own parts are cleared, so the clearing touches
        // the copy and not the game the test still reads.
        std::vector<u8> record(reinterpret_cast<const u8*>(&game),
                               reinterpret_cast<const u8*>(&game) + sizeof game);
        game_record_clear_local(record.data());
        return record;
    }
    // The state a creature is in, or walks to.
    static u8 aim_state(const Thing* t) {
        // A creature walking to its next wandering slab has the walk as its active state and
        // wandering as its continue state; this returns wandering, so the checks need not care
        // which of the two moments they meet.
        return v(t->active_state) == CrSt_WALKING_TO_POSITION ? v(t->continue_state) : v(t->active_state);
    }
    // The keepers', workers', heroes' and neutral lists are all chained through the same field of
    // the control record, so one step serves for each of them. It gives 0 at the end.
    static u16 next(u16 n) { return creature_control_get(thing_get(n)->control_number)->next_creature; }
    // The wild three wander (or walk to the next slab of their wandering).
    static void expect_the_wild_three_wander() {
        // Counted because the loop alone would pass on an empty list.
        int neutrals = 0;
        for (u16 n = game.neutral_creature_list; n != 0; n = next(n)) {
            EXPECT_EQ(aim_state(thing_get(n)), CrSt_NEUTRAL_WANDERING);
            ++neutrals;
        }
        EXPECT_EQ(neutrals, 3);
    }
    // The hero by gate 2 seeks its objective (or walks to it); the others are the tunneller's
    // party in one of `party_states`.
    static void expect_heroes(std::initializer_list<u8> party_states, int party) {
        // Sorts the heroes into the one that seeks its objective and the rest. A hero in an
        // unexpected state counts among the rest and fails the state check with its number.
        int seeking = 0, others = 0;
        for (u16 n = game.dungeons[4].creature_list; n != 0; n = next(n)) {
            const u8 state = aim_state(thing_get(n));
            if (state == CrSt_HERO_SEEKING_OBJECTIVE) {
                ++seeking;
                continue;
            }
            ++others;
            EXPECT_NE(std::find(party_states.begin(), party_states.end(), state), party_states.end())
                << "hero " << n << " in state " << int(state);
        }
        EXPECT_EQ(seeking, 1);
        EXPECT_EQ(others, party);
    }
};

// Plays the level twice. The first run is inspected at turn 1000 and at its end; the second is
// compared with it byte by byte, which shows that the same start always leads to the same game.
TEST_F(LevelOneRun, TwoThousandTurnsKeepEveryCreatureLegalAndListed) {
    // At turn 1000, before the heroes break in: the two placed workers and the script's four
    // at their work, the wild three, the hero by gate 2, and the script's tunneller party (sent
    // at turn 600) digging behind its tunneller, the others following it.
    bool looked = false;
    // The flag proves that the checks inside were reached, since a look that was never called
    // would fail nothing.
    const auto at_1000 = [&looked] {
        looked = true;
        EXPECT_EQ(v(game.dungeons[0].times_broken_into), 0);
        EXPECT_EQ(v(game.dungeons[0].worker_count), 6);
        EXPECT_EQ(v(game.dungeons[0].creature_kind_count[CREATURE_MODEL_IMP]), 6);
        EXPECT_EQ(v(game.dungeons[0].creature_count), 0) << "workers only, no fighter yet";
        expect_the_wild_three_wander();
        expect_heroes({CrSt_TUNNELLING_TO_POSITION, CrSt_FOLLOWING_LEADER}, 3);
        // The workers are at their work (or on the walk to it), or looking for it.
        for (u16 n = game.dungeons[0].worker_list; n != 0; n = next(n)) {
            // The test leans on the order of the state numbers: the range from seeking a job to
            // claiming ground is accepted as a whole, except for the reserved number inside it. A
            // state added within that range would count as work here.
            const u8 state = aim_state(thing_get(n));
            const bool working = (state >= CrSt_WORKER_SEEKING_JOB && state <= CrSt_CLAIMING_GROUND &&
                                  state != CrSt_RESERVED_6) ||
                                 state == CrSt_WORKER_IDLING || state == CrSt_PICKING_UP_GOLD ||
                                 state == CrSt_ARRIVED_TO_CONVERT || state == CrSt_CONVERTING_GROUND ||
                                 state == CrSt_ARRIVED_TO_REINFORCE || state == CrSt_REINFORCING_WALL;
            EXPECT_TRUE(working) << "worker " << n << " in state " << int(state);
        }
    };
    std::string fault;
    const std::vector<u8> first = run(2000, &fault, 1, 1000, at_1000);
    // The checks below describe turn 2000, so they make sense only when the run was not cut short
    // by a fault.
    ASSERT_EQ(fault, "");
    EXPECT_TRUE(looked);
    EXPECT_EQ(v(game.GameTurn), 2000u);
    // At turn 2000 the party has broken in through the pool and the ring's door and fought
    // its way to the heart; the script's two trolls (sent after the door fell) fight the heroes
    // left there. The worker lists still count what lives; the wild three and the hero by
    // gate 2 go on as before.
    EXPECT_EQ(v(game.dungeons[0].times_broken_into), 1);
    EXPECT_EQ(v(game.dungeons[0].doors_destroyed), 1);
    // Some workers have died by now. The exact number is left open, but the worker count and the
    // count of the kind must still agree.
    EXPECT_LT(v(game.dungeons[0].worker_count), 6);
    EXPECT_EQ(v(game.dungeons[0].creature_kind_count[CREATURE_MODEL_IMP]), v(game.dungeons[0].worker_count));
    EXPECT_EQ(v(game.dungeons[0].creature_kind_count[16]), 2) << "the trolls";
    // The list may hold other kinds as well; only the trolls are required to be fighting.
    for (u16 n = game.dungeons[0].creature_list; n != 0; n = next(n)) {
        const Thing* t = thing_get(n);
        if (v(t->model) == 16) {
            EXPECT_EQ(aim_state(t), CrSt_FIGHTING) << "troll " << n;
        }
    }
    expect_the_wild_three_wander();
    // How many of the party survive is not fixed, so they are counted first. The count is then
    // handed to expect_heroes, which checks that each is fighting and that the one seeker remains.
    int party = 0;
    for (u16 n = game.dungeons[4].creature_list; n != 0; n = next(n))
        party += aim_state(thing_get(n)) != CrSt_HERO_SEEKING_OBJECTIVE;
    EXPECT_GE(party, 1) << "a hero of the party is left";
    expect_heroes({CrSt_FIGHTING, CrSt_FIGHTING_OBJECT}, party);
    const Thing* heart = thing_get(game.dungeons[0].heart_thing);
    EXPECT_GT(v(heart->health), 0);
    EXPECT_LT(v(heart->health), 5000) << "the heroes struck the heart";

    // A fresh string, because run() takes no turns when given one that is already filled.
    std::string again;
    // The level starts over in the same process, so anything left from the first run that the
    // start does not reset can show up as a difference.
    const std::vector<u8> second = run(2000, &again);
    ASSERT_EQ(again, "");
    // Finds the first byte that differs. Both records have the size of the game record, so testing
    // the bound of the first is enough, and reaching that size means they are equal.
    size_t at = 0;
    while (at < first.size() && first[at] == second[at]) ++at;
    EXPECT_EQ(at, first.size()) << "two runs of the same level gave different records, first at byte " << at;
}

// The multiplayer map started for one keeper: its workers start in a legal state too.
class LevelFiftyRun : public LevelOneRun {
  protected:
    // Changes only which level is installed; the turn loop and its checks are inherited.
    void SetUp() override { install("level50"); }
};

TEST_F(LevelFiftyRun, NoCreatureHasAnIllegalState) {
    std::string fault;
    // The level number must be given, since run() starts level 1 by default. The returned record
    // is not needed here; the fault string carries the result.
    run(400, &fault, 50);
    EXPECT_EQ(fault, "");
    EXPECT_GE(v(game.dungeons[0].worker_count), 4);
}

} // namespace
