// Computer checks on the built-in level 1 started as the game starts it, with the keeper's
// dungeon handed to the computer: when a check runs by game turn, interval and last-run
// turn; that the runner stops once the turn's action is used; and CHECK MONEY raising the
// gold diggers' priority every 100 turns while the dungeon stays poor.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "game/computer/compcheck.h"
#include "game/computer/compproc.h"
#include "game/computer/compturn.h"
#include "game/core/map.h"
#include "game/core/slab.h"
#include "game/core/structs.h"
#include "game/core/tools.h"
#include "tests/game/core/busy_level.h"
#include "tests/game/core/level_start.h"
#include "tests/packed_value.h"

namespace {

class ChecksLevelOne : public level_start::LevelOneTest {
  protected:
    ChecksLevelOne() : LevelOneTest("compcheck") {}
    // The keeper's record set up with the type, every check but the slot switched off.
    static ComputerPlayer* computer_with_only(s32 type, s32 slot) {
        computer_player_setup(0, type);
        ComputerPlayer* comp = computer_player_get(0);
        for (s32 s = 0; s < COMPUTER_CHECKS_MAX; ++s) {
            if (comp->checks[s].flags & CCF_LIST_END) break;
            if (s != slot) comp->checks[s].flags |= CCF_OFF;
        }
        return comp;
    }
};

TEST_F(ChecksLevelOne, TheTypeTableNamesTheRoutines) {
    computer_player_setup(0, 0);
    const ComputerPlayer* comp = computer_player_get(0);
    struct Case {
        s32 slot;
        u32 routine;
        s32 interval;
        s32 last_run;
    };
    const Case cases[] = {
        {0, CCR_HATES, 400, 1600},      {2, CCR_MOVE_TO_TRAINING, 400, 7000}, {5, CCR_QUICK_ATTACK, 690, 9500},
        {7, CCR_SLAP_IMP, 250, -250},   {13, CCR_MONEY, 100, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(v(comp->checks[c.slot].routine), v(c.routine)) << c.slot;
        EXPECT_EQ(v(comp->checks[c.slot].interval), v(c.interval)) << c.slot;
        EXPECT_EQ(v(comp->checks[c.slot].last_run_turn), v(c.last_run)) << c.slot;
    }
    EXPECT_NE(comp->checks[14].flags & CCF_LIST_END, 0u);
}

TEST_F(ChecksLevelOne, AChecksRunsOnceItsIntervalHasPassed) {
    struct Case {
        const char* what;
        s32 slot;        // of type 0
        s32 last_run;    // set before the run
        s32 interval;    // set before the run
        u32 turn;
        bool off;
        s32 actions_left;
        bool runs;
    };
    const Case cases[] = {
        {"HATES from the table: not at 2000", 0, 1600, 400, 2000, false, 1, false},
        {"HATES from the table: first at 2001", 0, 1600, 400, 2001, false, 1, true},
        {"MONEY: not at 100", 13, 0, 100, 100, false, 1, false},
        {"MONEY: at 101", 13, 0, 100, 101, false, 1, true},
        {"SLAP IMP's last run -250: not at 0", 7, -250, 250, 0, false, 1, false},
        {"SLAP IMP's last run -250: at 1", 7, -250, 250, 1, false, 1, true},
        {"interval 0 runs on the next turn", 13, 500, 0, 501, false, 1, true},
        {"interval 0, the same turn again: not", 13, 500, 0, 500, false, 1, false},
        {"switched off: never", 13, 0, 100, 5000, true, 1, false},
        {"no action left: the runner stops", 13, 0, 100, 5000, false, 0, false},
    };
    for (const Case& c : cases) {
        ComputerPlayer* comp = computer_with_only(0, c.slot);
        ComputerCheck& check = comp->checks[c.slot];
        check.last_run_turn = c.last_run;
        check.interval = c.interval;
        if (c.off) check.flags |= CCF_OFF;
        game.GameTurn = c.turn;
        comp->actions_left = c.actions_left;
        EXPECT_EQ(computer_check_is_due(&check, c.turn) != 0, c.runs || (c.actions_left <= 0 && !c.off)) << c.what;
        computer_run_checks(comp);
        EXPECT_EQ(v(check.last_run_turn), c.runs ? s32(c.turn) : c.last_run) << c.what;
    }
}

TEST_F(ChecksLevelOne, ARunnerStopsAfterTheTurnsAction) {
    // ENOUGH IMPS (slot 3) makes an imp at the heart with the turn's action; MONEY (slot 13),
    // due as well, is then not looked at until the next turn.
    computer_player_setup(0, 0);
    ComputerPlayer* comp = computer_player_get(0);
    for (s32 s = 0; s < COMPUTER_CHECKS_MAX; ++s) {
        if (comp->checks[s].flags & CCF_LIST_END) break;
        if (s != 3 && s != 13) comp->checks[s].flags |= CCF_OFF;
        comp->checks[s].last_run_turn = 0;
    }
    comp->checks[3].params[0] = 99;
    game.dungeons[0].gold_total = 100000;
    const u32 workers = game.dungeons[0].worker_count;
    game.GameTurn = 20000;
    comp->actions_left = 1;
    computer_run_checks(comp);
    EXPECT_EQ(v(comp->actions_left), 0);
    EXPECT_EQ(v(comp->checks[3].last_run_turn), 20000);
    EXPECT_EQ(v(comp->checks[13].last_run_turn), 0);
    EXPECT_GT(u32(game.dungeons[0].worker_count) + 1, workers);
    ++game.GameTurn;
    comp->actions_left = 1;
    computer_run_checks(comp);
    EXPECT_EQ(v(comp->checks[13].last_run_turn), 20001);
}

TEST_F(ChecksLevelOne, MoneyRaisesTheGoldDiggersEveryHundredTurnsWhilePoor) {
    // Type 1 lists DIG TO GOLD (row 15) in slot 4; its MONEY check is slot 12.
    ComputerPlayer* comp = computer_with_only(1, 12);
    ASSERT_EQ(v(comp->checks[12].routine), CCR_MONEY);
    ComputerProcess& gold = comp->processes[4];
    ASSERT_EQ(gold.source - 1, 15);
    const s32 start = gold.priority;
    const s32 treasure = comp->processes[0].priority;
    Dungeon* dungeon = &game.dungeons[0];
    dungeon->gold_total = 0;
    dungeon->reserve_money = 0;
    gold.deferral_turn = 1;
    for (u32 turn = 1; turn <= 350; ++turn) {
        game.GameTurn = turn;
        comp->actions_left = 1;
        computer_run_checks(comp);
    }
    EXPECT_EQ(v(gold.priority), start + 3);          // at turns 101, 202 and 303
    EXPECT_EQ(v(gold.deferral_turn), 0u);            // over 20 turns old at the first raise
    EXPECT_EQ(v(comp->processes[0].priority), treasure); // not a gold digger
    // Rich: nothing more.
    dungeon->gold_total = 1000000;
    for (u32 turn = 351; turn <= 700; ++turn) {
        game.GameTurn = turn;
        comp->actions_left = 1;
        computer_run_checks(comp);
    }
    EXPECT_EQ(v(gold.priority), start + 3);
}

TEST_F(ChecksLevelOne, ARoutineWordOutsideTheTableRunsNothing) {
    ComputerPlayer* comp = computer_with_only(0, 13);
    comp->checks[13].routine = 200;
    report_error_reset();
    EXPECT_EQ(computer_check_run_routine(comp, &comp->checks[13]), 0);
    EXPECT_EQ(report_error_count(), 1u);
}

TEST_F(ChecksLevelOne, TrapPlacesAreUsedKeptOrForgotten) {
    // The first slab of a kind (and owner, -1 any) on the map, as a trap place at its centre.
    auto place_on = [](u8 kind, s32 owner) {
        for (s32 sy = 1; sy < MAP_SLABS - 1; ++sy) {
            for (s32 sx = 1; sx < MAP_SLABS - 1; ++sx) {
                const SlabMapEntry* e = slab_map_entry(sx, sy);
                if (e->kind != kind || (owner >= 0 && (e->owner & 0x07) != owner)) continue;
                return MapPosition{u16((sx * 3 + 1) << 8), u16((sy * 3 + 1) << 8), 0};
            }
        }
        return MapPosition{0, 0, 0};
    };
    const MapPosition rock = place_on(SlK_ROCK, -1);
    const MapPosition path = place_on(SlK_PATH, -1);
    const MapPosition claimed = place_on(SlK_CLAIMED, 0);
    ASSERT_NE(rock.x, 0);
    ASSERT_NE(path.x, 0);
    ASSERT_NE(claimed.x, 0);
    ComputerPlayer* comp = computer_with_only(0, 11);
    ASSERT_EQ(v(comp->checks[11].routine), CCR_AVAILABLE_TRAP);
    comp->checks[11].last_run_turn = 0;
    Dungeon* dungeon = &game.dungeons[0];
    for (s32 m = 0; m < TRAP_KINDS_COUNT; ++m) dungeon->trap_allowed[m] = m == 1;
    dungeon->trap_made[1] = 2;
    comp->trap_places[0] = rock;
    comp->trap_places[1] = path;
    comp->trap_places[2] = claimed;
    comp->trap_places[3] = rock;
    game.GameTurn = 1000;
    comp->actions_left = 1;
    computer_run_checks(comp);
    EXPECT_EQ(v(comp->trap_places[0].x), 0);     // rock: forgotten
    EXPECT_EQ(v(comp->trap_places[1].x), path.x); // path: kept for later
    EXPECT_EQ(v(comp->trap_places[2].x), 0);     // the trap stands there now
    EXPECT_EQ(v(comp->trap_places[3].x), rock.x); // not reached: the check was done
    EXPECT_EQ(v(dungeon->trap_made[1]), 1);
    EXPECT_EQ(v(comp->actions_left), 0);

    // A model without stock while none has more than one: the check waits, nothing changes.
    dungeon->trap_allowed[2] = 1;
    comp->trap_places[2] = claimed;
    comp->checks[11].last_run_turn = 0;
    comp->actions_left = 1;
    computer_run_checks(comp);
    EXPECT_EQ(v(comp->trap_places[2].x), claimed.x);
    EXPECT_EQ(v(comp->trap_places[3].x), rock.x);
    EXPECT_EQ(v(dungeon->trap_made[1]), 1);
}

// The busy level of four keepers, each a dungeon player in the game.
class ChecksBusyLevel : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(busy_level::start("compcheck-busy", &root_, &back_)); }
    void TearDown() override { busy_level::leave(root_, back_); }
    std::filesystem::path root_, back_;
};

TEST_F(ChecksBusyLevel, HatesNeverCountsARivalAlliedBothWays) {
    struct Case {
        const char* what;
        bool zero_to_one; // player 0 holds player 1 as an ally
        bool one_to_zero; // player 1 holds player 0 as an ally
        bool counted;     // player 1's hate grows
    };
    const Case cases[] = {
        {"no alliance", false, false, true},
        {"allied one way only", true, false, true},
        {"allied the other way only", false, true, true},
        {"allied both ways", true, true, false},
    };
    s32 rivals_grow = -1;
    for (const Case& c : cases) {
        computer_player_setup(0, 0);
        ComputerPlayer* comp = computer_player_get(0);
        for (s32 s = 1; s < COMPUTER_CHECKS_MAX; ++s) comp->checks[s].flags |= CCF_OFF;
        ASSERT_EQ(v(comp->checks[0].routine), CCR_HATES);
        comp->checks[0].last_run_turn = 0;
        player_get(0)->alliances = u8(c.zero_to_one ? 0x02 : 0);
        player_get(1)->alliances = u8(c.one_to_zero ? 0x01 : 0);
        game.GameTurn = 500; // before the quiet turn: no chance draws
        comp->actions_left = 1;
        computer_run_checks(comp);
        EXPECT_EQ(v(comp->checks[0].last_run_turn), 500) << c.what;
        EXPECT_EQ(v(comp->opponents[0].hate), s32(0x80000000u)) << c.what;
        // Four alike keepers: each rival has as many creatures as the player.
        if (c.counted) {
            EXPECT_GT(v(comp->opponents[1].hate), 0) << c.what;
        } else {
            EXPECT_EQ(v(comp->opponents[1].hate), 0) << c.what;
        }
        // The other rivals are counted the same way each time.
        if (rivals_grow < 0) rivals_grow = comp->opponents[2].hate;
        EXPECT_EQ(v(comp->opponents[2].hate), rivals_grow) << c.what;
        EXPECT_GT(v(comp->opponents[3].hate), 0) << c.what;
    }
}

} // namespace
