// The computer plays: the real program runs level 50 (the four-keeper map) headless for 20,000
// turns with three computer keepers (players 1 to 3, the attacking type 0) beside an idle human
// keeper (player 0), and saves the game as the run ends; two runs of the program end with the
// same record. Every computer keeper has dug out from its heart and claimed ground, built a
// treasure room, a lair and a hatchery, has had creatures come through its portal, and its
// attack plan (ATTACK PLAN 1 or ATTACK SAFE ATTACK) has set up an attack and sent them out.
//
// One computer keeper against another (ComputerDuel): keepers 1 and 2, the two quarters east
// of the rock band, play level 50 for 50,000 turns beside the idle human keeper: both dig and
// mine gold, both set up attacks and kill creatures of the other; a second run with the same
// seed gives the same record, so the same outcome, and within those turns one heart falls.
//
// A breach answered (ComputerBreach): the duel with a tunneller of the heroes that breaks into
// keeper 1's dungeon; keeper 1's breach reaction answers it after its delay.
//
// Two machines in lockstep (tests/game/core/lockstep_machines.h: machines of one process on the
// network library's loopback hub) play the same level as a network game with the lobby's
// computer opponents on: players 2 and 3 become computer keepers, and both machines end with
// the same record, never out of sync.
//
// The program plays the level that its start chooses (level 1), so the test writes level 50's
// map and script into level 1's files, the script handing the keepers to the computer with
// COMPUTER_PLAYER as the lobby's computer opponents would. VORLAK_COMPUTER_PLAYS_FRAMES=<folder>
// keeps a frame every 1000 turns there, to look at; VORLAK_COMPUTER_PLAYS_SHOW=1 prints each
// keeper's figures. Under the sanitizers (about ten times slower) the program plays 4,000
// turns and the test asks only for the digging, the treasure room, the lair and the first
// creatures; the duel plays 5,000 turns there and asks for the digging and the same record.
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
#include "game/core/update.h"
#include "game/fabric/room.h"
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

// Level 50's files and script as level 1, the script handing `keepers` to the computer and
// ending with `more` lines; "" or what went wrong.
template <size_t N>
std::string computer_plays_write_level(const fs::path& levels, const s32 (&keepers)[N],
                                       const std::string& more = "") {
    const levels_build::Level level = levels_build::parse_level(computer_plays_source("level50.lvl"));
    if (!level.error.empty()) return level.error;
    for (const auto& [ext, bytes] : levels_build::level_files(level))
        std::ofstream(levels / levels_build::level_file_name(1, ext), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    std::string script = computer_plays_source("level50.txt");
    if (script.empty()) return "no script for level 50";
    script += "\r\nREM The computer keepers, as the lobby's computer opponents.\r\n";
    for (s32 p : keepers) script += "COMPUTER_PLAYER(PLAYER" + std::to_string(p) + ", 0)\r\n";
    script += more;
    std::ofstream(levels / levels_build::level_file_name(1, "txt"), std::ios::binary) << script;
    return "";
}

// Rooms of the kind that the player owns.
s32 computer_plays_rooms(s32 owner, s32 kind) {
    s32 n = 0;
    for (u32 r = 1; r < ROOMS_COUNT; ++r)
        n += (game.rooms[r].room_flags & RoF_IN_USE) && game.rooms[r].owner == owner &&
             game.rooms[r].kind == kind;
    return n;
}

// Creatures (not workers) of the player alive in the world.
s32 computer_plays_creatures(s32 owner) {
    s32 n = 0;
    for (u32 c = u32(game.thing_class_lists[TngList_Creatures].first); c != 0;
         c = thing_get(c)->next_of_class) {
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

// Two runs of the real program on level 50 written as level 1 with computer keepers; the
// tests read the first run's saved record. `Setting` names the runs and writes the level:
// kName, write_level (the LEVELS folder -> "" or what went wrong), play (the root -> the run).
template <class Setting>
class ComputerRuns : public ::testing::Test {
  protected:
    using Run = whole_test::LevelRun;

    static void SetUpTestSuite() {
        root_ = fs::temp_directory_path() / (std::string("vorlak-") + Setting::kName + "-" + std::to_string(::getpid()));
        whole_test::install_program_or_fail(root_);
        level_error_ = Setting::write_level(whole_test::installed_folder(root_) / "LEVELS");
        if (!level_error_.empty()) return;
        for (Run& run : runs_) run = Setting::play(root_);
    }
    static void TearDownTestSuite() { fs::remove_all(root_); }

    void SetUp() override {
        ASSERT_EQ(v(level_error_), "");
        ASSERT_EQ(v(runs_[0].saved.size()), v(sizeof(Game))) << "the run saved its game as it ended";
        std::memcpy(&game, runs_[0].saved.data(), sizeof game);
    }
    void TearDown() override { std::memset(&game, 0, sizeof game); }

    static inline fs::path root_;
    static inline std::string level_error_;
    static inline Run runs_[2];
};

struct ComputerPlaysSetting {
    static constexpr const char* kName = "computerplays";
    static std::string write_level(const fs::path& levels) {
        return computer_plays_write_level(levels, COMPUTER_KEEPERS);
    }
    static whole_test::LevelRun play(const fs::path& root) {
        const char* frames = std::getenv("VORLAK_COMPUTER_PLAYS_FRAMES");
        return whole_test::run_level(
            root, COMPUTER_PLAYS_TURNS,
            "VORLAK_DATE='2026-12-18 03:00:00'" +
                (frames ? " VORLAK_SCREENSHOT_EVERY=1000 VORLAK_SCREENSHOTS='" + std::string(frames) + "'"
                        : ""));
    }
};

class ComputerPlays : public ComputerRuns<ComputerPlaysSetting> {};

TEST_F(ComputerPlays, TheRunsEndCleanlyAndAgree) {
    for (const Run& run : runs_) {
        EXPECT_EQ(v(run.outcome.exit_code), 0);
        EXPECT_EQ(v(run.outcome.output), "");
    }
    EXPECT_EQ(v(game.GameTurn), COMPUTER_PLAYS_TURNS);
    EXPECT_EQ(v(whole_test::saved_records_differ(runs_[0].saved, runs_[1].saved)), "")
        << "the records differ at these bytes";
}

TEST_F(ComputerPlays, EveryComputerKeeperBuildsGrowsAndAttacks) {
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
        EXPECT_GT(v(d.creatures_attracted), 0) << "creatures came through its portal";
        const u32 attack = computer_plays_attack_turn(p);
        if (std::getenv("VORLAK_COMPUTER_PLAYS_SHOW"))
            std::printf(
                "keeper %d: dug %d area %u gold %d mined %d workers %u creatures %d (came %d) attack plan at "
                "%u battles %u\n",
                p, int(d.slabs_dug), unsigned(d.claimed_area), int(d.gold_total), int(d.gold_mined),
                unsigned(d.worker_count), computer_plays_creatures(p), int(d.creatures_attracted), attack,
                unsigned(d.battles_won + d.battles_lost));
        // The sanitizers' shorter run ends before the hatchery and the attacks.
        if (whole_test::sanitized) continue;
        EXPECT_GE(v(computer_plays_rooms(p, RoK_GARDEN)), 1);
        // Its ATTACK PLAN 1 or ATTACK SAFE ATTACK set up an attack: eleven creatures free to
        // go, a rival's place to dig to, and the dig towards it begun.
        EXPECT_NE(v(attack), 0u) << "it sent its creatures to attack";
    }
}

// ---- One computer keeper against another ---------------------------------------------------

// The duel: keepers 1 and 2 (the two quarters east of the rock band) and the idle human keeper.
// The script starts timer 0 of a keeper as its heart falls, which keeps the turn in the record.
constexpr u32 COMPUTER_DUEL_TURNS = whole_test::sanitized ? 5000 : 50000;
constexpr s32 DUEL_KEEPERS[] = {1, 2};

std::string computer_duel_script_lines() {
    std::string lines = "REM The turn a computer keeper's heart falls.\r\n";
    for (s32 p : DUEL_KEEPERS) {
        const std::string player = "PLAYER" + std::to_string(p);
        lines += "IF(" + player + ", DUNGEON_DESTROYED, ==, 1)\r\n    SET_TIMER(" + player +
                 ", TIMER0)\r\nENDIF\r\n";
    }
    return lines;
}

struct ComputerDuelSetting {
    static constexpr const char* kName = "computerduel";
    static std::string write_level(const fs::path& levels) {
        return computer_plays_write_level(levels, DUEL_KEEPERS, computer_duel_script_lines());
    }
    static whole_test::LevelRun play(const fs::path& root) {
        return whole_test::run_level(root, COMPUTER_DUEL_TURNS, "VORLAK_DATE='2026-12-18 04:00:00'");
    }
};

class ComputerDuel : public ComputerRuns<ComputerDuelSetting> {};

// What each keeper of the duel did, for VORLAK_COMPUTER_PLAYS_SHOW.
void computer_duel_show() {
    if (!std::getenv("VORLAK_COMPUTER_PLAYS_SHOW")) return;
    for (s32 p : DUEL_KEEPERS) {
        const Dungeon& d = game.dungeons[p];
        const ScriptTimer& fell = d.script_timers[0];
        std::printf(
            "duel keeper %d: heart %u fell at %u dug %d gold %d mined %d area %u workers %u creatures %d "
            "(came %d) attack plan at %u battles won %u lost %u\n",
            p, unsigned(d.heart_thing), fell.running ? unsigned(fell.start_turn) : 0u, int(d.slabs_dug),
            int(d.gold_total), int(d.gold_mined), unsigned(d.claimed_area), unsigned(d.worker_count),
            computer_plays_creatures(p), int(d.creatures_attracted), computer_plays_attack_turn(p),
            unsigned(d.battles_won), unsigned(d.battles_lost));
    }
}

TEST_F(ComputerDuel, BothDigForGoldAndFightAndTheSameSeedGivesTheSameOutcome) {
    for (const Run& run : runs_) {
        EXPECT_EQ(v(run.outcome.exit_code), 0);
        EXPECT_EQ(v(run.outcome.output), "");
    }
    EXPECT_EQ(v(game.GameTurn), COMPUTER_DUEL_TURNS);
    EXPECT_EQ(v(whole_test::saved_records_differ(runs_[0].saved, runs_[1].saved)), "")
        << "the records differ at these bytes";
    computer_duel_show();
    for (s32 p : DUEL_KEEPERS) {
        SCOPED_TRACE("keeper " + std::to_string(p));
        const Dungeon& d = game.dungeons[p];
        EXPECT_GT(v(d.slabs_dug), 20) << "it dug";
        EXPECT_GT(v(d.gold_mined), 0) << "its workers mined gold";
        if (whole_test::sanitized) continue;
        EXPECT_NE(v(computer_plays_attack_turn(p)), 0u) << "its attack plan set up an attack";
        EXPECT_GT(v(d.battles_won), 0) << "it killed creatures of the other";
    }
}

// Within the 50,000 turns one heart falls and the other stands; the script's timer 0 of the
// fallen keeper keeps the turn it fell. The second run gave the same record (the test above), so the same
// keeper falls on the same turn. The sanitizers' shorter run ends long before.
TEST_F(ComputerDuel, OneDungeonFalls) {
    if (whole_test::sanitized) GTEST_SKIP() << "the sanitizers' run ends before a heart falls";
    computer_duel_show();
    s32 fallen = 0;
    for (s32 p : DUEL_KEEPERS) {
        SCOPED_TRACE("keeper " + std::to_string(p));
        const Dungeon& d = game.dungeons[p];
        fallen += d.heart_thing == 0;
        EXPECT_EQ(v(d.script_timers[0].running != 0), v(d.heart_thing == 0)) << "the script saw it fall";
    }
    EXPECT_EQ(v(fallen), 1) << "one dungeon falls";
}

// ---- A breach answered ----------------------------------------------------------------------

// The duel's keepers with a tunneller of the heroes that appears at turn 2,000 at action point 2
// (by the east wall north of keeper 1's heart) and digs towards keeper 1's heart. Once it steps
// onto a slab that keeper 1 sees and from which it can walk to that heart, the dungeon is
// breached; the script starts keeper 1's timer 1 on that turn. The breach event lives 300
// turns, counted down from the turn it is raised; keeper 1's EVENT DUNGEON BREACH answers it
// when 295 are left, four turns later, by sending defenders there, and keeps that turn as its
// last run.
constexpr u32 COMPUTER_BREACH_TURNS = 8000;
constexpr s32 BREACHED_KEEPER = 1;

std::string computer_breach_script_lines() {
    return "REM A tunneller of the heroes digs to keeper 1's heart.\r\n"
           "IF(PLAYER0, GAME_TURN, >=, 2000)\r\n"
           "    ADD_TUNNELLER_TO_LEVEL(PLAYER_GOOD, 2, DUNGEON_HEART, 1, 3, 0)\r\n"
           "ENDIF\r\n"
           "IF(PLAYER1, TIMES_BROKEN_INTO, >=, 1)\r\n"
           "    SET_TIMER(PLAYER1, TIMER1)\r\n"
           "ENDIF\r\n";
}

TEST(ComputerBreach, TheDefenderAnswersTheBreachAfterItsDelay) {
    const fs::path root = fs::temp_directory_path() / ("vorlak-computerbreach-" + std::to_string(::getpid()));
    whole_test::install_program_or_fail(root);
    ASSERT_EQ(v(computer_plays_write_level(whole_test::installed_folder(root) / "LEVELS", DUEL_KEEPERS,
                                           computer_breach_script_lines())),
              "");
    const whole_test::LevelRun run =
        whole_test::run_level(root, COMPUTER_BREACH_TURNS, "VORLAK_DATE='2026-12-18 04:00:00'");
    fs::remove_all(root);
    EXPECT_EQ(v(run.outcome.exit_code), 0);
    ASSERT_EQ(v(run.saved.size()), v(sizeof(Game))) << "the run saved its game as it ended";
    std::memcpy(&game, run.saved.data(), sizeof game);
    const u16 times_broken_into = game.dungeons[BREACHED_KEEPER].times_broken_into;
    const ScriptTimer broken = game.dungeons[BREACHED_KEEPER].script_timers[1];
    s32 answered = 0;
    for (const ComputerEvent& e : game.computer_players[BREACHED_KEEPER].events)
        if (e.name == EVN_DUNGEON_BREACH) answered = e.last_run_turn;
    std::memset(&game, 0, sizeof game);
    if (std::getenv("VORLAK_COMPUTER_PLAYS_SHOW"))
        std::printf("keeper %d broken into at %u, the breach answered at %d\n", BREACHED_KEEPER,
                    unsigned(broken.start_turn), int(answered));
    EXPECT_GE(v(times_broken_into), 1u) << "the tunneller broke in";
    ASSERT_NE(v(broken.running), 0) << "the script saw the break-in";
    EXPECT_EQ(v(answered), v(s32(broken.start_turn) + 4)) << "answered when 295 turns of the event were left";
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
        x.final_record.assign(reinterpret_cast<const u8*>(&game),
                              reinterpret_cast<const u8*>(&game) + sizeof game);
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
        EXPECT_EQ(v(g->players[p].player_flags) & (PLF_IN_USE | PLF_LEFT_GAME),
                  v(PLF_IN_USE | PLF_LEFT_GAME));
        EXPECT_EQ(v(g->computer_players[p].computer_type), COMPUTER_OPPONENT_TYPE);
        EXPECT_GT(v(g->dungeons[p].slabs_dug), 0) << "the computer keeper dug";
        EXPECT_GT(v(g->dungeons[p].room_kind_first[RoK_TREASURE]), 0) << "and built a treasure room";
    }
}

} // namespace
