// Lockstep across machines: two to four machines of one process play the built-in
// multiplayer level 50 through the network library's loopback hub (on the virtual clock,
// with seeded loss, duplication, delay and reordering), each with scripted packets of its
// own. Every turn their packets are exchanged and their checksums compared; they end with
// the same game record. A machine whose world is made to drift is found out and sent the
// host's record, and plays on in step; a machine that dies is handed to the computer on
// every other machine in the same turn. The machines and the swapping of their worlds are
// the lockstep harness's (lockstep_machines.h).
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <new>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "game/computer/compturn.h"
#include "game/core/inits.h"
#include "game/core/level.h"
#include "game/core/packet.h"
#include "game/core/replay.h"
#include "game/core/save.h"
#include "game/core/settings.h"
#include "game/core/setup.h"
#include "game/core/structs.h"
#include "game/core/tools.h"
#include "game/core/update.h"
#include "game/interface/frontnet.h"
#include "library/network/loopback.h"
#include "library/network/network.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "tests/game/core/installed_tree.h"
#include "tests/game/core/lockstep_machines.h"
#include "tests/game/core/playback.h"
#include "tests/game/core/update_world.h"
#include "tools/mkdata/levels_build.h"
#include "tests/packed_value.h"

namespace {

namespace fs = std::filesystem;
using namespace lockstep;

// What happens to whom in a run.
struct Plan {
    u32 machines = 2;
    u32 turns = 300;
    u32 seed = 1;
    bool faults = true;
    int corrupt_machine = -1; // this machine's world drifts after this turn
    u32 corrupt_turn = 0;
    bool corrupt_thing = false; // a creature moves (else the seed changes)
    int die_machine = -1;       // this machine dies before this turn
    u32 die_turn = 0;
    int die_machine_2 = -1; // and this one before this turn
    u32 die_turn_2 = 0;
    int quit_machine = -1; // this machine leaves the session before the level starts
    bool record_0 = false; // machine 0 records the game in a packet file
};

class Lockstep : public lockstep::Harness {
  protected:
    Lockstep() : Harness("netsync", "level50") {}

    void Observe(Machine& x, u32 t) {
        ++x.turns;

        if (game.game_flags & GNF_OUT_OF_SYNC) ++x.out_of_sync_turns;
        for (u32 p = 0; p < PLAYERS_COUNT; ++p)
            if (x.left_turn[p] == 0 && (player_get(p)->player_flags & PLF_LEFT_GAME)) x.left_turn[p] = t;
    }

    void Body(u32 i, const Plan& plan) {
        Machine& x = Own(i);
        ZtNetworkScope scope(&x.net);
        ASSERT_TRUE(Join(i, plan.machines, plan.faults));
        if (static_cast<int>(i) == plan.quit_machine) {
            ZtNetwork_Stop();
            swap_full(static_cast<int>(i));
            ++finished_;
            return;
        }
        if (plan.quit_machine >= 0) {
            while (Present() > plan.machines - 1) {
                ZtNetwork_GetPlayerInfo();
                Idle(i);
            }
        }
        if (i == 0 && plan.record_0) {
            game.packet_save_requested = 1;
            std::strcpy(game.packet_file_name, "NET50.PKT");
        }
        StartLevel(i, 50);
        for (u32 t = 1; t <= plan.turns; ++t) {
            if ((static_cast<int>(i) == plan.die_machine && t == plan.die_turn) ||
                (static_cast<int>(i) == plan.die_machine_2 && t == plan.die_turn_2)) {
                x.died = true;
                hub_.Kill(i);
                ++finished_;
                return;
            }
            turn_world::script_packet(t * 3 + i * 1009, local_packet());
            game_turn_update();
            Observe(x, t);
            if (static_cast<int>(i) == plan.corrupt_machine && t == plan.corrupt_turn)
                Corrupt(plan.corrupt_thing);
        }
        if (i == 0 && plan.record_0) packet_file_close();
        x.final_record.assign(reinterpret_cast<const u8*>(&game),
                              reinterpret_cast<const u8*>(&game) + sizeof game);
        Linger(i, plan.machines);
    }

    static void Corrupt(bool thing) {
        if (!thing) {
            game.game_seed ^= 0x5A5Au;
            return;
        }
        for (u32 n = 1; n < THINGS_COUNT; ++n) {
            Thing* t = &game.things[n];
            if (!(t->in_use_flags & TF_IN_USE)) continue;
            t->position.z = static_cast<u16>(t->position.z + 3);
            return;
        }
    }

    void Run(const Plan& plan) {
        RunBodies(plan.machines, plan.seed, [this, &plan](u32 i) { Body(i, plan); });
    }
};

struct SessionCase {
    u32 machines;
    u32 seed;
};

struct LockstepMachines : Lockstep, ::testing::WithParamInterface<SessionCase> {};

TEST_P(LockstepMachines, PlayInStepAndEndWithTheSameRecord) {
    Plan plan;
    plan.machines = GetParam().machines;
    plan.seed = GetParam().seed;
    plan.turns = 300;
    Run(plan);
    std::vector<u32> all;
    for (u32 i = 0; i < plan.machines; ++i) {
        const Machine& x = *machines[i];
        EXPECT_EQ(x.turns, plan.turns) << i;
        EXPECT_EQ(x.out_of_sync_turns, 0u) << i;
        EXPECT_EQ(v(x.player_number), i) << "players are numbered in session-slot order";
        EXPECT_EQ(PiecesSent(i), 0u) << "no resynchronisation was needed";
        all.push_back(i);
    }
    ExpectSameRecords(all);
    const Game* g = reinterpret_cast<const Game*>(machines[0]->final_record.data());
    EXPECT_GT(v(g->GameTurn), plan.turns / 2); // less the paused turns
    for (u32 p = 0; p < plan.machines; ++p) {
        const Player& player = g->players[p];
        EXPECT_TRUE(v(player.player_flags) & PLF_IN_USE) << p;
        EXPECT_FALSE(v(player.player_flags) & PLF_LEFT_GAME) << p;
        EXPECT_EQ(v(player.packet_slot), p);
    }
    EXPECT_GT(hub_.lost(), 0u);
}

struct DriftCase {
    u32 machines;
    u32 seed;
    int corrupt_machine;
    u32 corrupt_turn;
    bool corrupt_thing;
};

struct DriftingMachine : Lockstep, ::testing::WithParamInterface<DriftCase> {};

// The drifting machine's checksum differs two turns later on every machine at once: the
// host sends the record once (33 pieces to each other machine) and all play on in step.
TEST_P(DriftingMachine, IsSentTheRecordAndPlaysOnInStep) {
    const DriftCase c = GetParam();
    Plan plan;
    plan.machines = c.machines;
    plan.seed = c.seed;
    plan.turns = 260;
    plan.corrupt_machine = c.corrupt_machine;
    plan.corrupt_turn = c.corrupt_turn;
    plan.corrupt_thing = c.corrupt_thing;
    Run(plan);
    std::vector<u32> all;
    for (u32 i = 0; i < plan.machines; ++i) {
        EXPECT_EQ(machines[i]->turns, plan.turns) << i;
        all.push_back(i);
    }
    const u32 pieces = (sizeof(Game) + RESYNC_PIECE_SIZE - 1) / RESYNC_PIECE_SIZE;
    EXPECT_EQ(pieces, 33u);
    EXPECT_EQ(PiecesSent(0), pieces * (plan.machines - 1)) << "one resynchronisation, from the host";
    for (u32 i = 1; i < plan.machines; ++i) EXPECT_EQ(PiecesSent(i), 0u) << i;
    ExpectSameRecords(all);
    const Game* g = reinterpret_cast<const Game*>(machines[0]->final_record.data());
    EXPECT_EQ(v(g->game_flags) & (GNF_OUT_OF_SYNC | GNF_SEED_OUT_OF_SYNC), 0);
    // Each machine kept its own local settings through the resynchronisation.
    for (u32 i = 0; i < plan.machines; ++i) {
        const Game* gi = reinterpret_cast<const Game*>(machines[i]->final_record.data());
        for (u32 b = 0; b < sizeof(Game::local_settings); ++b)
            ASSERT_EQ(gi->local_settings[b], 0x30 + i) << "machine " << i << " byte " << b;
    }
}

INSTANTIATE_TEST_SUITE_P(Drifts, DriftingMachine,
                         ::testing::Values(DriftCase{2, 21, 1, 100, false}, DriftCase{3, 22, 2, 120, true},
                                           DriftCase{4, 23, 0, 90, false}));

// A transfer cut short leaves the client with its own record; the next turn finds it out
// of step again and the record is sent once more, this time whole.
TEST_F(Lockstep, AClientWhoseTransferIsCutShortKeepsItsRecordUntilOneArrivesWhole) {
    Plan plan;
    plan.machines = 2;
    plan.seed = 71;
    plan.turns = 200;
    plan.faults = false;
    plan.corrupt_machine = 1;
    plan.corrupt_turn = 80;
    const u32 refused_before = resync_records_refused();
    u64 drop_from = 0;
    hub_.SetFilter([&](u32, u32 to, const u8* message, u32 size) {
        if (to != 1 || size < 4 || message[3] != kMsgUnidirectional) return false;
        const u64 now = platform::clock_millis();
        if (drop_from == 0) drop_from = now;
        return now - drop_from < 60000; // a minute of silence towards the client
    });
    Run(plan);
    EXPECT_EQ(machines[0]->turns, plan.turns);
    EXPECT_EQ(machines[1]->turns, plan.turns);
    EXPECT_GT(PiecesSent(0), 33u) << "the record went out more than once";
    EXPECT_EQ(PiecesSent(0) % 33, 0u);
    EXPECT_GT(resync_records_refused() - refused_before, 0u);
    ExpectSameRecords({0, 1});
}

// A machine that dies is handed to the computer on every other machine in the same turn;
// they play on in step without a resynchronisation.
TEST_F(Lockstep, AMachineThatDiesIsHandedToTheComputerEverywhereInTheSameTurn) {
    Plan plan;
    plan.machines = 3;
    plan.seed = 31;
    plan.turns = 240;
    plan.die_machine = 2;
    plan.die_turn = 120;
    Run(plan);
    EXPECT_TRUE(machines[2]->died);
    for (u32 i = 0; i < 2; ++i) {
        EXPECT_EQ(machines[i]->turns, plan.turns) << i;
        EXPECT_GT(machines[i]->left_turn[2], plan.die_turn - 1) << i;
        EXPECT_EQ(machines[i]->left_turn[0], 0u) << i;
        EXPECT_EQ(machines[i]->left_turn[1], 0u) << i;
        EXPECT_EQ(PiecesSent(i), 0u) << i;
    }
    EXPECT_EQ(machines[0]->left_turn[2], machines[1]->left_turn[2]);
    ExpectSameRecords({0, 1});
    const Game* g = reinterpret_cast<const Game*>(machines[0]->final_record.data());
    EXPECT_TRUE(v(g->players[2].player_flags) & PLF_LEFT_GAME);
    EXPECT_TRUE(v(g->players[2].player_flags) & PLF_IN_USE);
    EXPECT_TRUE(v(g->dungeons[2].dungeon_flags) & DGF_COMPUTER_ASSIST);
    EXPECT_FALSE(v(g->dungeons[0].dungeon_flags) & DGF_COMPUTER_ASSIST);
    EXPECT_FALSE(v(g->dungeons[1].dungeon_flags) & DGF_COMPUTER_ASSIST);
}

// Two machines die at different turns: each is handed over once, and the first keeps the
// computer when the second goes. (Without transport faults: with them, a session of four
// whose client dies can split, see the network library's host and client time-outs.)
TEST_F(Lockstep, TwoMachinesThatDieAtDifferentTurnsAreEachHandedOverOnce) {
    Plan plan;
    plan.machines = 4;
    plan.seed = 81;
    plan.turns = 200;
    plan.faults = false;
    plan.die_machine = 3;
    plan.die_turn = 50;
    plan.die_machine_2 = 2;
    plan.die_turn_2 = 110;
    Run(plan);
    for (u32 i = 0; i < 2; ++i) {
        EXPECT_EQ(machines[i]->turns, plan.turns) << i;
        EXPECT_GE(machines[i]->left_turn[3], plan.die_turn) << i;
        EXPECT_GE(machines[i]->left_turn[2], plan.die_turn_2) << i;
    }
    EXPECT_EQ(machines[0]->left_turn[3], machines[1]->left_turn[3]);
    EXPECT_EQ(machines[0]->left_turn[2], machines[1]->left_turn[2]);
    ExpectSameRecords({0, 1});
    const Game* g = reinterpret_cast<const Game*>(machines[0]->final_record.data());
    EXPECT_TRUE(v(g->dungeons[3].dungeon_flags) & DGF_COMPUTER_ASSIST);
    EXPECT_TRUE(v(g->dungeons[2].dungeon_flags) & DGF_COMPUTER_ASSIST);
    EXPECT_FALSE(v(g->dungeons[4].dungeon_flags) & DGF_COMPUTER_ASSIST);
}

// When the host dies, the lowest-numbered present player is the host of a later
// resynchronisation.
TEST_F(Lockstep, AfterTheHostDiesTheNextPlayerResendsTheRecord) {
    Plan plan;
    plan.machines = 3;
    plan.seed = 61;
    plan.turns = 220;
    plan.die_machine = 0;
    plan.die_turn = 60;
    plan.corrupt_machine = 2;
    plan.corrupt_turn = 140;
    Run(plan);
    for (u32 i = 1; i < 3; ++i) {
        EXPECT_EQ(machines[i]->turns, plan.turns) << i;
        EXPECT_GT(machines[i]->left_turn[0], 0u) << i;
    }
    EXPECT_EQ(machines[1]->left_turn[0], machines[2]->left_turn[0]);
    EXPECT_EQ(PiecesSent(1), 33u);
    EXPECT_EQ(PiecesSent(2), 0u);
    ExpectSameRecords({1, 2});
    const Game* g = reinterpret_cast<const Game*>(machines[1]->final_record.data());
    EXPECT_TRUE(v(g->dungeons[0].dungeon_flags) & DGF_COMPUTER_ASSIST);
}

// A session of the players in slots 0 and 2: they become players 0 and 1 with packet
// slots 0 and 2, and the packets of slot 1 stay zero.
TEST_F(Lockstep, PlayersAreNumberedWithoutGapsInSessionSlotOrder) {
    Plan plan;
    plan.machines = 3;
    plan.seed = 41;
    plan.turns = 120;
    plan.quit_machine = 1;
    Run(plan);
    EXPECT_EQ(machines[0]->turns, plan.turns);
    EXPECT_EQ(machines[2]->turns, plan.turns);
    EXPECT_EQ(machines[2]->slot, 2u);
    EXPECT_EQ(v(machines[0]->player_number), 0);
    EXPECT_EQ(v(machines[2]->player_number), 1);
    ExpectSameRecords({0, 2});
    const Game* g = reinterpret_cast<const Game*>(machines[0]->final_record.data());
    EXPECT_EQ(v(g->players[0].packet_slot), 0);
    EXPECT_EQ(v(g->players[1].packet_slot), 2);
    EXPECT_TRUE(v(g->players[1].player_flags) & PLF_IN_USE);
    EXPECT_FALSE(v(g->players[2].player_flags) & PLF_IN_USE);
    for (u32 b = 0; b < sizeof(Packet); ++b) EXPECT_EQ(machines[2]->packets[sizeof(Packet) + b], 0) << b;
    EXPECT_STREQ(net_player_name(1), "Keeper2");
    EXPECT_EQ(PiecesSent(0), 0u);
}

// A network game recorded on one machine plays back on one machine turn for turn, every
// check value matching.
TEST_F(Lockstep, ARecordedNetworkGamePlaysBackOnOneMachine) {
    Plan plan;
    plan.machines = 2;
    plan.seed = 51;
    plan.turns = 200;
    plan.record_0 = true;
    Run(plan);
    const s32 length = static_cast<s32>(fs::file_size(fs::current_path() / "NET50.PKT"));
    EXPECT_EQ(length, static_cast<s32>(PACKET_FILE_HEADER_SIZE + PACKET_FILE_TURN_SIZE * plan.turns));

    net_set_call_return_hook(nullptr);
    std::memset(net_session_players(), 0, sizeof(NetPlayerInfo) * NET_SESSION_SLOTS);
    std::memcpy(&game, machines[1]->record.data(), sizeof game);
    game.game_flags = 0;
    game.packet_save_requested = 0;
    game.replay_active = 1;
    game.replay_over_network = 0;
    game.replay_local_player = 1;
    game.fast_forward_turns = 100000;
    std::strcpy(game.packet_file_name, "NET50.PKT");
    turn_update_reset();
    ASSERT_EQ(packetfile_level_start(), 1);
    EXPECT_EQ(v(game.game_mode), 5);
    EXPECT_EQ(v(my_player_number), 1);
    // The playback counts the human players and parses the script with the recorded seed.
    const Game* start = reinterpret_cast<const Game*>(machines[1]->start_record.data());
    EXPECT_EQ(v(game.human_player_count), 2);
    EXPECT_EQ(v(game.script_random_seed), v(start->script_random_seed));
    for (u32 t = 1; t <= plan.turns; ++t) {
        ASSERT_EQ(playback::turn(), "") << "at turn " << t;
    }
    const Game* g = reinterpret_cast<const Game*>(machines[1]->final_record.data());
    EXPECT_EQ(v(game.GameTurn), v(g->GameTurn));
    EXPECT_EQ(v(game.game_seed), v(g->game_seed));
    packet_file_close();

    // A playback over the network opens the file at the level start.
    game.replay_active = 1;
    game.replay_over_network = 1;
    game.game_mode = 5;
    game.packet_file_turn = 77;
    std::strcpy(game.packet_file_name, "NET50.PKT");
    netsync_level_start();
    EXPECT_EQ(v(game.packet_file_open), 1);
    EXPECT_EQ(v(game.packet_file_turn), 0u);
    EXPECT_EQ(v(game.packet_file_turns), plan.turns);
    packet_file_close();
}

// Two machines, each showing another player, start the level alike: the creature carried
// over from the last level arrives at the first human player's heart, the lobby's
// computer opponents take the free dungeons, the level script's RANDOM ranges draw the
// host's values, and the record counts the human players.
TEST_F(Lockstep, EveryMachineStartsTheLevelAlike) {
    const std::string script =
        "START_MONEY(PLAYER1, RANDOM(100, 900000))\r\nMAX_CREATURES(PLAYER0, RANDOM(5, 60))\r\n";
    {
        std::ofstream f(fs::current_path() / "LEVELS" / levels_build::level_file_name(50, "txt"),
                        std::ios::binary | std::ios::app);
        f << script;
    }
    game.transfer_creature_kind = 2;
    game.transfer_creature_level = 3;
    lobby_set_computer_players_option(1);
    const Plan plan{.machines = 2, .turns = 40, .seed = 61, .faults = false};
    Run(plan);
    lobby_set_computer_players_option(2);
    EXPECT_NE(machines[0]->player_number, machines[1]->player_number);
    for (u32 i = 0; i < plan.machines; ++i) {
        SCOPED_TRACE("machine " + std::to_string(i));
        const Game* g = reinterpret_cast<const Game*>(machines[i]->start_record.data());
        EXPECT_EQ(first_difference(masked_record(machines[i]->start_record), masked_record(machines[0]->start_record)), -1);
        EXPECT_EQ(v(g->human_player_count), 2);
        for (u32 p : {2u, 3u}) {
            EXPECT_EQ(v(g->players[p].player_flags) & (PLF_IN_USE | PLF_LEFT_GAME),
                      PLF_IN_USE | PLF_LEFT_GAME)
                << p;
            EXPECT_EQ(v(g->players[p].player_kind), 1) << p;
        }
        const MapPosition heart = g->dungeons[0].heart_position;
        int carried = 0;
        for (u32 n = 1; n < THINGS_COUNT; ++n) {
            const Thing& t = g->things[n];
            if (!(t.in_use_flags & TF_IN_USE) || t.thing_class != TCls_Creature || t.model != 2) continue;
            if (t.owner != 5) continue;
            ++carried;
            EXPECT_EQ(v(t.position.x), v(heart.x));
            EXPECT_EQ(v(t.position.y), v(heart.y));
        }
        EXPECT_EQ(carried, 1);
        // ALL_PLAYERS' 5000 and then the drawn amount.
        EXPECT_GE(v(g->dungeons[1].reserve_money), 5100);
        EXPECT_LE(v(g->dungeons[1].reserve_money), 905000);
    }
    ExpectSameRecords({0, 1});
}

INSTANTIATE_TEST_SUITE_P(Sessions, LockstepMachines,
                         ::testing::Values(SessionCase{2, 11}, SessionCase{3, 12}, SessionCase{4, 13}));

} // namespace
