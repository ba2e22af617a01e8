// Lockstep across machines: two to four machines of one process play the built-in
// multiplayer level 50 through the network library's loopback hub (on the virtual clock,
// with seeded loss, duplication, delay and reordering), each with scripted packets of its
// own. Every turn their packets are exchanged and their checksums compared; they end with
// the same game record. A machine whose world is made to drift is found out and sent the
// host's record, and plays on in step; a machine that dies is handed to the computer on
// every other machine in the same turn.
//
// The game has one game record and one session list, so each machine keeps its own copies
// and they are swapped in and out of the globals as the machines take turns:
// - the small part (the packets, which are the network library's exchange buffer, the
//   session's player list, which is the library's player list, and my_player_number) is
//   swapped after every call of the service provider, because the library of a machine
//   writes into them while another machine's world is in;
// - the whole record is swapped when a machine's game code runs again: at the start of its
//   body, after it waited, and after every waiting network call of the game (the game's
//   call-return hook).
// The live pointer tables point into the one record at its fixed place, so they hold for
// every machine; init_pointer_tables runs as part of each machine's own level start.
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
#include "tests/game/core/update_world.h"
#include "tools/mkdata/levels_build.h"
#include "tests/packed_value.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

constexpr NetAppId kApp{{0x56, 0x4B, 0x01, 0x02}};

// ---- The machines and the swapping of their worlds ---------------------------------------

struct Machine {
    ZkNetwork net;
    Bytes record;
    u8 packets[PACKETS_BYTES] = {};
    NetPlayerInfo list[NET_SESSION_SLOTS] = {};
    u8 my_player = 0;
    u32 slot = 99;
    // Observations.
    u32 turns = 0;
    u32 out_of_sync_turns = 0;
    u32 left_turn[PLAYERS_COUNT] = {};
    u8 player_number = 0;
    Bytes start_record; // right after the level start
    Bytes final_record;
    bool died = false;
};

std::vector<Machine*> machines;
int small_owner = -1;
int full_owner = -1;
thread_local int current_machine = -1;

void save_small(int o) {
    Machine& m = *machines[o];
    std::memcpy(m.packets, game.packets, sizeof m.packets);
    std::memcpy(m.list, net_session_players(), sizeof m.list);
    m.my_player = my_player_number;
}

void load_small(int o) {
    Machine& m = *machines[o];
    std::memcpy(game.packets, m.packets, sizeof m.packets);
    std::memcpy(net_session_players(), m.list, sizeof m.list);
    my_player_number = m.my_player;
}

void swap_small(int o) {
    if (o < 0 || small_owner == o) return;
    if (small_owner >= 0) save_small(small_owner);
    load_small(o);
    small_owner = o;
}

void swap_full(int o) {
    if (o < 0) return;
    swap_small(o);
    if (full_owner == o) return;
    u8 keep[PACKETS_BYTES];
    std::memcpy(keep, game.packets, sizeof keep);
    if (full_owner >= 0) std::memcpy(machines[full_owner]->record.data(), &game, sizeof game);
    std::memcpy(&game, machines[o]->record.data(), sizeof game);
    std::memcpy(game.packets, keep, sizeof keep);
    full_owner = o;
}

// Puts every machine's world back into its own copies.
void swap_all_out() {
    if (small_owner >= 0) save_small(small_owner);
    if (full_owner >= 0) {
        u8 keep[PACKETS_BYTES];
        std::memcpy(keep, game.packets, sizeof keep);
        std::memcpy(machines[full_owner]->record.data(), &game, sizeof game);
        std::memcpy(machines[full_owner]->record.data() + offsetof(Game, packets),
                    machines[full_owner]->packets, sizeof keep);
    }
    small_owner = full_owner = -1;
}

void game_call_returned() {
    swap_full(current_machine);
}

// The loopback provider of a machine, which swaps the machine's small part back in after
// every call that may have waited for the other machines.
class SwappingSP : public LoopbackSP {
  public:
    SwappingSP(LoopbackHub* hub, u32 machine)
        : LoopbackSP(hub, machine), machine_(static_cast<int>(machine)) {}
    int Join(NetSessionEntry* session, const char* player_name, void* data) override {
        return after(LoopbackSP::Join(session, player_name, data));
    }
    int Start(const char* session_name, const char* player_name, u32 most, void* data) override {
        return after(LoopbackSP::Start(session_name, player_name, most, data));
    }
    int ReadMessage(u32* sender, u8* buffer, u32* size) override {
        return after(LoopbackSP::ReadMessage(sender, buffer, size));
    }
    int PeekMessage(u32* sender, u8* buffer, u32* size) override {
        return after(LoopbackSP::PeekMessage(sender, buffer, size));
    }
    int SendMessage(u32 receiver, const u8* message, u32 guaranteed) override {
        return after(LoopbackSP::SendMessage(receiver, message, guaranteed));
    }

  private:
    int after(int rc) {
        swap_small(machine_);
        return rc;
    }
    int machine_;
};

struct Binding {
    LoopbackHub* hub;
    u32 machine;
};

ServiceProvider* swapping_factory(u32, void*, void* user) {
    const Binding* b = static_cast<const Binding*>(user);
    void* memory = net_provider_memory(sizeof(SwappingSP));
    if (!memory) return nullptr;
    return new (memory) SwappingSP(b->hub, b->machine);
}

NetSessionEntry found_session;
bool session_found = false;
void on_session(NetSessionEntry* e, u32) {
    found_session = *e;
    session_found = true;
}

// ---- The level data ------------------------------------------------------------------------

// The record without what is each machine's own.
Bytes netsync_masked(Bytes b) {
    game_record_clear_local(b.data());
    return b;
}

long netsync_first_difference(const Bytes& a, const Bytes& b) {
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (a[i] != b[i]) return static_cast<long>(i);
    return a.size() == b.size() ? -1 : static_cast<long>(a.size());
}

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

class Lockstep : public ::testing::Test {
  protected:
    void SetUp() override {
        std::memset(&game, 0, sizeof game);
        root_ = fs::temp_directory_path() / ("vorlak-netsync-" + std::to_string(::getpid()));
        fs::remove_all(root_);
        ASSERT_EQ(installed_tree::write(root_, "level50", true), "");
        old_cwd_ = installed_tree::enter(root_);
        game.packet_checksum_active = 1;
        game.replay_quit_turn = 0xFFFFFFFFu;
        platform::clock_use_virtual(true);
        platform::clock_set_micros(0);
        net_set_call_return_hook(game_call_returned);
        report_error_reset();
    }
    void TearDown() override {
        for (auto& m : own_) {
            ZtNetworkScope scope(&m->net);
            ZtNetwork_Stop();
        }
        net_set_call_return_hook(nullptr);
        machines.clear();
        small_owner = full_owner = -1;
        std::memset(net_session_players(), 0, sizeof(NetPlayerInfo) * NET_SESSION_SLOTS);
        platform::clock_use_virtual(false);
        packet_file_close();
        installed_tree::leave(old_cwd_, root_);
        std::memset(&game, 0, sizeof game);
        my_player_number = 0;
    }

    void Make(u32 count) {
        const Bytes start(reinterpret_cast<const u8*>(&game),
                          reinterpret_cast<const u8*>(&game) + sizeof game);
        for (u32 i = 0; i < count; ++i) {
            own_.push_back(std::make_unique<Machine>());
            own_.back()->record = start;
            machines.push_back(own_.back().get());
            const u32 number = hub_.AddMachine();
            hub_.Install(&own_.back()->net, number);
            bindings_.push_back(Binding{&hub_, number});
        }
        for (u32 i = 0; i < count; ++i) {
            own_[i]->net.factory = swapping_factory;
            own_[i]->net.factory_user = &bindings_[i];
        }
    }

    void Idle(u32 i) {
        hub_.Idle();
        swap_full(static_cast<int>(i));
    }

    u32 Present() const {
        u32 n = 0;
        for (u32 s = 0; s < NET_SESSION_SLOTS; ++s) n += net_session_players()[s].active ? 1 : 0;
        return n;
    }

    bool Enter(u32 i, u32 count) {
        Machine& x = *machines[i];
        if (ZtNetwork_Init(2, kApp, NET_SESSION_SLOTS, game.packets, PACKET_BLOCK_SIZE, net_session_players(),
                           nullptr) != 0)
            return false;
        swap_full(static_cast<int>(i));
        if (i == 0) {
            if (ZtNetwork_Create("four corners", "Keeper0", &x.slot, nullptr) != 0) return false;
        } else {
            while (joined_ < i) Idle(i);
            session_found = false;
            ZtNetwork_EnumerateSessions(on_session, 0);
            swap_full(static_cast<int>(i));
            if (!session_found) return false;
            const std::string name = "Keeper" + std::to_string(i);
            if (ZtNetwork_Join(&found_session, name.c_str(), &x.slot, nullptr) != 0) return false;
        }
        swap_full(static_cast<int>(i));
        ++joined_;
        const u32 start = platform::clock_millis();
        while (Present() < count) {
            if (platform::clock_millis() - start > 20000) return false;
            ZtNetwork_GetPlayerInfo();
            Idle(i);
        }
        return true;
    }

    void Linger(u32 i, u32 count) {
        ++finished_;
        while (finished_ < count) {
            if (ZtNetwork_Context()->net_provider) ZtNetwork_Context()->net_provider->Receive(kRecvAll);
            Idle(i);
        }
    }

    void Observe(Machine& x, u32 t) {
        ++x.turns;

        if (game.game_flags & GNF_OUT_OF_SYNC) ++x.out_of_sync_turns;
        for (u32 p = 0; p < PLAYERS_COUNT; ++p)
            if (x.left_turn[p] == 0 && (player_get(p)->player_flags & PLF_LEFT_GAME)) x.left_turn[p] = t;
    }

    void Body(u32 i, const Plan& plan) {
        current_machine = static_cast<int>(i);
        swap_full(static_cast<int>(i));
        Machine& x = *machines[i];
        ZtNetworkScope scope(&x.net);
        ASSERT_TRUE(Enter(i, plan.machines));
        if (i == 0 && plan.faults) {
            LoopbackFaults f;
            f.loss = 40;
            f.duplicate = 30;
            f.delay_max_ms = 30;
            f.reorder = 30;
            f.guaranteed_loss = 50;
            hub_.SetFaults(f);
        }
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
        // The lobby has made the session; the front end starts the level.
        my_player_number = static_cast<u8>(x.slot);
        game.level_number = 50;
        game.game_mode = 5;
        game.load_game_slot = -1;
        game.game_flags = static_cast<u8>(game.game_flags | GNF_NETWORK);
        player_get(my_player_number)->player_kind = 1;
        netsync_level_start();
        x.start_record.assign(reinterpret_cast<const u8*>(&game),
                              reinterpret_cast<const u8*>(&game) + sizeof game);
        x.player_number = my_player_number;
        std::memset(game.local_settings, 0x30 + static_cast<int>(i), sizeof game.local_settings);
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
        hub_.Reseed(plan.seed);
        hub_.SetTracing(true);
        Make(plan.machines);
        std::vector<std::function<void()>> bodies;
        for (u32 i = 0; i < plan.machines; ++i) bodies.push_back([this, i, &plan] { Body(i, plan); });
        hub_.Run(bodies);
        swap_all_out();
    }

    // Number of pieces of the record that machine `from` began to send (bulk requests to send).
    u32 PiecesSent(u32 from) const {
        u32 n = 0;
        for (const auto& r : hub_.trace())
            if (r.from_machine == from && r.type == kMsgUnidirectional && r.command == kBulkRts) ++n;
        return n;
    }

    void ExpectSameRecords(const std::vector<u32>& which) {
        ASSERT_FALSE(which.empty());
        const Bytes reference = netsync_masked(machines[which[0]]->final_record);
        ASSERT_EQ(reference.size(), sizeof(Game));
        for (u32 i : which) {
            EXPECT_EQ(netsync_first_difference(netsync_masked(machines[i]->final_record), reference), -1) << "machine " << i;
        }
    }

    LoopbackHub hub_{3};
    std::vector<std::unique_ptr<Machine>> own_;
    std::deque<Binding> bindings_;
    u32 joined_ = 0;
    u32 finished_ = 0;
    fs::path root_, old_cwd_;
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
        const u32 reports = report_error_count();
        packetfile_read_turn(game.packet_file_turn);
        ASSERT_EQ(report_error_count(), reports) << "at turn " << t << ": " << report_error_last();
        ++game.packet_file_turn;
        game_turn_update();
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
        EXPECT_EQ(netsync_first_difference(netsync_masked(machines[i]->start_record), netsync_masked(machines[0]->start_record)), -1);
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
