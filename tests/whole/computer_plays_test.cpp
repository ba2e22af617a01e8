// The computer plays: the real program runs level 50 (the four-keeper map) headless for 20,000
// turns with three computer keepers (players 1 to 3, the attacking type 0) beside an idle human
// keeper (player 0), and saves the game as the run ends; two runs of the program end with the
// same record. Every computer keeper has dug out from its heart and claimed ground, built a
// treasure room, a lair and a hatchery, has creatures that came through its portal and has
// fought; at least one keeper's attack plan (ATTACK PLAN 1 or ATTACK SAFE ATTACK) has sent its
// creatures out.
//
// What does not hold yet: not every keeper sets up an attack plan within 20,000 turns. The plan
// waits for eleven creatures that are not fighting; a keeper drawn early into its neighbour's
// quick attacks (the call to arms of CHECK FOR QUICK ATTACK) and the fights that follow loses
// its workers and its gold and stays below that. So the test asks every keeper only to have
// fought (an attack plan or battles) and one of them to have set up its attack plan.
//
// Two machines in lockstep (tests/game/core/lockstep_machines.h: machines of one process on the
// network library's loopback hub) play the same level as a network game with the lobby's
// computer opponents on: players 2 and 3 become computer keepers, and both machines end with
// the same record, never out of sync.
//
// The program plays the level that its start chooses (level 1), so the test writes level 50's
// map and script into level 1's files, the script handing players 1 to 3 to the computer with
// COMPUTER_PLAYER as the lobby's computer opponents would. VORLAK_COMPUTER_PLAYS_FRAMES=<folder>
// keeps a frame every 1000 turns there, to look at; VORLAK_COMPUTER_PLAYS_SHOW=1 prints each
// keeper's figures. Under the sanitizers the program plays 4,000 turns and the test asks only
// for the digging, the treasure room, the lair and the first creatures.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "game/computer/comptask.h"
#include "game/computer/compturn.h"
#include "game/core/structs.h"
#include "game/core/thing.h"
#include "game/fabric/room.h"
#include "game/core/update.h"
#include "game/interface/frontnet.h"
#include "tests/game/core/lockstep_machines.h"
#include "tests/packed_value.h"
#include "tests/whole/level_run.h"
#include "tools/mkdata/levels_build.h"

namespace {

namespace fs = std::filesystem;

constexpr u32 COMPUTER_PLAYS_TURNS = whole_test::sanitized ? 4000 : 20000;
constexpr s32 COMPUTER_KEEPERS[] = {1, 2, 3};

std::string computer_plays_source(const std::string& name) {
    std::ifstream in(fs::path(VORLAK_SOURCE_DIR) / "data" / "levels" / name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Level 50's files and script (with the computer keepers) as level 1; "" or what went wrong.
std::string computer_plays_write_level(const fs::path& levels) {
    const levels_build::Level level = levels_build::parse_level(computer_plays_source("level50.lvl"));
    if (!level.error.empty()) return level.error;
    for (const auto& [ext, bytes] : levels_build::level_files(level))
        std::ofstream(levels / levels_build::level_file_name(1, ext), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    std::string script = computer_plays_source("level50.txt");
    if (script.empty()) return "no script for level 50";
    script += "\r\nREM Three computer keepers, as the lobby's computer opponents.\r\n";
    for (s32 p : COMPUTER_KEEPERS) script += "COMPUTER_PLAYER(PLAYER" + std::to_string(p) + ", 0)\r\n";
    std::ofstream(levels / levels_build::level_file_name(1, "txt"), std::ios::binary) << script;
    return "";
}

// Rooms of the kind that the player owns.
s32 computer_plays_rooms(s32 owner, s32 kind) {
    s32 n = 0;
    for (u32 r = 1; r < ROOMS_COUNT; ++r) n += (game.rooms[r].room_flags & RoF_IN_USE) && game.rooms[r].owner == owner && game.rooms[r].kind == kind;
    return n;
}

// Creatures (not workers) of the player alive in the world.
s32 computer_plays_creatures(s32 owner) {
    s32 n = 0;
    for (u32 c = u32(game.thing_class_lists[TngList_Creatures].first); c != 0; c = thing_get(c)->next_of_class) {
        const Thing* t = thing_get(c);
        n += t->owner == owner && t->model != 23;
    }
    return n;
}

// The turn the player's attack process (ATTACK PLAN 1 or ATTACK SAFE ATTACK) last set up an
// attack; 0 when it never did.
u32 computer_plays_attack_turn(s32 owner) {
    u32 turn = 0;
    for (const ComputerProcess& p : game.computer_players[owner].processes)
        if ((p.source == 23 + 1 || p.source == 24 + 1) && p.start_turn > turn) turn = p.start_turn;
    return turn;
}

class ComputerPlays : public ::testing::Test {
  protected:
    using Run = whole_test::LevelRun;

    static void SetUpTestSuite() {
        root_ = fs::temp_directory_path() / ("vorlak-computerplays-" + std::to_string(::getpid()));
        whole_test::install_program_or_fail(root_);
        level_error_ = computer_plays_write_level(whole_test::installed_folder(root_) / "LEVELS");
        if (!level_error_.empty()) return;
        runs_[0] = play();
        runs_[1] = play();
    }
    static void TearDownTestSuite() { fs::remove_all(root_); }

    static Run play() {
        const char* frames = std::getenv("VORLAK_COMPUTER_PLAYS_FRAMES");
        return whole_test::run_level(root_, COMPUTER_PLAYS_TURNS,
                                     "VORLAK_DATE='2026-12-18 03:00:00'" +
                                         (frames ? " VORLAK_SCREENSHOT_EVERY=1000 VORLAK_SCREENSHOTS='" +
                                                       std::string(frames) + "'"
                                                 : ""));
    }

    void SetUp() override {
        ASSERT_EQ(v(level_error_), "");
        ASSERT_EQ(v(runs_[0].saved.size()), v(sizeof(Game))) << "the run saved its game as it ended";
        std::memcpy(&game, runs_[0].saved.data(), sizeof game);
    }
    void TearDown() override { std::memset(&game, 0, sizeof game); }

    static fs::path root_;
    static std::string level_error_;
    static Run runs_[2];
};

fs::path ComputerPlays::root_;
std::string ComputerPlays::level_error_;
whole_test::LevelRun ComputerPlays::runs_[2];

TEST_F(ComputerPlays, TheRunsEndCleanlyAndAgree) {
    for (const Run& run : runs_) {
        EXPECT_EQ(v(run.outcome.exit_code), 0);
        EXPECT_EQ(v(run.outcome.output), "");
    }
    EXPECT_EQ(v(game.GameTurn), COMPUTER_PLAYS_TURNS);
    EXPECT_EQ(v(whole_test::saved_records_differ(runs_[0].saved, runs_[1].saved)), "")
        << "the records differ at these bytes";
}

TEST_F(ComputerPlays, EveryComputerKeeperBuildsGrowsAndFights) {
    s32 attack_plans = 0;
    for (s32 p : COMPUTER_KEEPERS) {
        SCOPED_TRACE("keeper " + std::to_string(p));
        const Player* player = player_get(static_cast<u32>(p));
        const Dungeon& d = game.dungeons[p];
        EXPECT_EQ(v(player->player_flags) & (PLF_IN_USE | PLF_LEFT_GAME), v(PLF_IN_USE | PLF_LEFT_GAME));
        EXPECT_EQ(v(game.computer_players[p].computer_type), COMPUTER_OPPONENT_TYPE);
        EXPECT_NE(v(d.heart_thing), 0) << "the heart stands";
        EXPECT_GT(v(d.slabs_dug), 20) << "its workers dug out from the heart";
        EXPECT_GT(v(d.claimed_area), 100) << "and claimed the ground";
        EXPECT_GE(v(computer_plays_rooms(p, RoK_TREASURE)), 1);
        EXPECT_GE(v(computer_plays_rooms(p, RoK_LAIR)), 1);
        EXPECT_GT(v(computer_plays_creatures(p)), 0) << "creatures came through its portal";
        const u32 attack = computer_plays_attack_turn(p);
        attack_plans += attack != 0;
        if (std::getenv("VORLAK_COMPUTER_PLAYS_SHOW"))
            std::printf("keeper %d: dug %d area %u gold %d workers %u creatures %d attack plan at %u battles %u\n", p,
                        int(d.slabs_dug), unsigned(d.claimed_area), int(d.gold_total), unsigned(d.worker_count),
                        computer_plays_creatures(p), attack, unsigned(d.battles_won + d.battles_lost));
        // The sanitizers' shorter run ends before the hatchery and the fights.
        if (whole_test::sanitized) continue;
        EXPECT_GE(v(computer_plays_rooms(p, RoK_GARDEN)), 1);
        // Its creatures went to fight: an attack plan set up, or battles (the quick attack's
        // call to arms and the defence against a rival's).
        EXPECT_TRUE(attack != 0 || d.battles_won + d.battles_lost > 0) << "it fought";
    }
    // At least one keeper's ATTACK PLAN 1 or ATTACK SAFE ATTACK sent its creatures out.
    if (!whole_test::sanitized) {
        EXPECT_GE(v(attack_plans), 1);
    }
}

// ---- Two machines in lockstep -------------------------------------------------------------

constexpr u32 COMPUTER_LOCKSTEP_TURNS = whole_test::sanitized ? 1500 : 12000;

class ComputerLockstep : public lockstep::Harness {
  protected:
    ComputerLockstep() : Harness("computerlockstep", "level50") {}

    void Body(u32 i) {
        lockstep::Machine& x = Own(i);
        ZtNetworkScope scope(&x.net);
        ASSERT_TRUE(Join(i, 2, false));
        StartLevel(i, 50);
        for (u32 t = 1; t <= COMPUTER_LOCKSTEP_TURNS; ++t) {
            game_turn_update();
            ++x.turns;
            if (game.game_flags & GNF_OUT_OF_SYNC) ++x.out_of_sync_turns;
        }
        x.final_record.assign(reinterpret_cast<const u8*>(&game), reinterpret_cast<const u8*>(&game) + sizeof game);
        Linger(i, 2);
    }
};

TEST_F(ComputerLockstep, TwoMachinesPlayTheComputerKeepersAlike) {
    lobby_set_computer_players_option(1);
    RunBodies(2, 77, [this](u32 i) { Body(i); });
    lobby_set_computer_players_option(2);
    for (u32 i = 0; i < 2; ++i) {
        SCOPED_TRACE("machine " + std::to_string(i));
        EXPECT_EQ(v(lockstep::machines[i]->turns), COMPUTER_LOCKSTEP_TURNS);
        EXPECT_EQ(v(lockstep::machines[i]->out_of_sync_turns), 0u);
    }
    ExpectSameRecords({0, 1});
    const Game* g = reinterpret_cast<const Game*>(lockstep::machines[0]->final_record.data());
    for (s32 p : {2, 3}) {
        SCOPED_TRACE("keeper " + std::to_string(p));
        EXPECT_EQ(v(g->players[p].player_flags) & (PLF_IN_USE | PLF_LEFT_GAME), v(PLF_IN_USE | PLF_LEFT_GAME));
        EXPECT_EQ(v(g->computer_players[p].computer_type), COMPUTER_OPPONENT_TYPE);
        EXPECT_GT(v(g->dungeons[p].slabs_dug), 0) << "the computer keeper dug";
        EXPECT_GT(v(g->dungeons[p].room_kind_first[RoK_TREASURE]), 0) << "and built a treasure room";
    }
}

} // namespace
