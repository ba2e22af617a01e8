// Machines of one process playing one network game in lockstep through the network
// library's loopback hub (on the virtual clock): each machine keeps its own game record and
// session list, joins the session as the lobby does, starts the level as the front end does
// and then plays its own packets; the hub runs one body per machine.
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
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "game/core/ceiling.h"
#include "game/core/packet.h"
#include "game/core/replay.h"
#include "game/core/setup.h"
#include "game/core/structs.h"
#include "game/core/tools.h"
#include "library/network/loopback.h"
#include "library/network/network.h"
#include "platform/clock.h"
#include "tests/game/core/installed_tree.h"

namespace lockstep {

using Bytes = std::vector<uint8_t>;

inline constexpr NetAppId kApp{{0x56, 0x4B, 0x01, 0x02}};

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

inline std::vector<Machine*> machines;
inline int small_owner = -1;
inline int full_owner = -1;
inline thread_local int current_machine = -1;

inline void save_small(int o) {
    Machine& m = *machines[o];
    std::memcpy(m.packets, game.packets, sizeof m.packets);
    std::memcpy(m.list, net_session_players(), sizeof m.list);
    m.my_player = my_player_number;
}

inline void load_small(int o) {
    Machine& m = *machines[o];
    std::memcpy(game.packets, m.packets, sizeof m.packets);
    std::memcpy(net_session_players(), m.list, sizeof m.list);
    my_player_number = m.my_player;
}

inline void swap_small(int o) {
    if (o < 0 || small_owner == o) return;
    if (small_owner >= 0) save_small(small_owner);
    load_small(o);
    small_owner = o;
}

inline void swap_full(int o) {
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
inline void swap_all_out() {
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

inline void game_call_returned() {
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

inline ServiceProvider* swapping_factory(u32, void*, void* user) {
    const Binding* b = static_cast<const Binding*>(user);
    void* memory = net_provider_memory(sizeof(SwappingSP));
    if (!memory) return nullptr;
    return new (memory) SwappingSP(b->hub, b->machine);
}

inline NetSessionEntry found_session;
inline bool session_found = false;
inline void on_session(NetSessionEntry* e, u32) {
    found_session = *e;
    session_found = true;
}

// ---- Records ------------------------------------------------------------------------------

// The record without what is each machine's own.
inline Bytes masked_record(Bytes b) {
    game_record_clear_local(b.data());
    return b;
}

inline long first_difference(const Bytes& a, const Bytes& b) {
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (a[i] != b[i]) return static_cast<long>(i);
    return a.size() == b.size() ? -1 : static_cast<long>(a.size());
}

// ---- The harness ---------------------------------------------------------------------------

// A fixture of machines on one hub, in a private installed tree with the level (folder
// <temp>/vorlak-<folder>-<process id>).
class Harness : public ::testing::Test {
  protected:
    Harness(std::string folder, std::string level) : folder_(std::move(folder)), level_(std::move(level)) {}

    void SetUp() override {
        std::memset(&game, 0, sizeof game);
        root_ = std::filesystem::temp_directory_path() / ("vorlak-" + folder_ + "-" + std::to_string(::getpid()));
        std::filesystem::remove_all(root_);
        ASSERT_EQ(installed_tree::write(root_, level_, true), "");
        old_cwd_ = installed_tree::enter(root_);
        // The roof over open ground, as the game's set-up gives it before any level: without
        // it every subtile has a ceiling of 0 and no creature fits anywhere.
        ceiling_set_params(12, 4, 1);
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

    // The first steps of machine i's body: its world swapped in (the caller then opens the
    // machine's network scope for the rest of the body).
    Machine& Own(u32 i) {
        current_machine = static_cast<int>(i);
        swap_full(static_cast<int>(i));
        return *machines[i];
    }

    // Machine i joins the session of `count` machines; the host then sets the hub's faults
    // (loss, duplication, delay and reordering) when asked.
    bool Join(u32 i, u32 count, bool faults) {
        if (!Enter(i, count)) return false;
        if (i == 0 && faults) {
            LoopbackFaults f;
            f.loss = 40;
            f.duplicate = 30;
            f.delay_max_ms = 30;
            f.reorder = 30;
            f.guaranteed_loss = 50;
            hub_.SetFaults(f);
        }
        return true;
    }

    // The lobby has made the session; the front end starts the network level on machine i.
    // Its start record is kept, and its local settings differ from every other machine's.
    void StartLevel(u32 i, u8 level) {
        Machine& x = *machines[i];
        my_player_number = static_cast<u8>(x.slot);
        game.level_number = level;
        game.game_mode = 5;
        game.load_game_slot = -1;
        game.game_flags = static_cast<u8>(game.game_flags | GNF_NETWORK);
        player_get(my_player_number)->player_kind = 1;
        netsync_level_start();
        x.start_record.assign(reinterpret_cast<const u8*>(&game),
                              reinterpret_cast<const u8*>(&game) + sizeof game);
        x.player_number = my_player_number;
        std::memset(game.local_settings, 0x30 + static_cast<int>(i), sizeof game.local_settings);
    }

    // One body per machine, run by the hub with its faults seeded; every world is put back
    // into its machine's copy at the end.
    void RunBodies(u32 count, u32 seed, const std::function<void(u32)>& body) {
        hub_.Reseed(seed);
        hub_.SetTracing(true);
        Make(count);
        std::vector<std::function<void()>> bodies;
        for (u32 i = 0; i < count; ++i) bodies.push_back([&body, i] { body(i); });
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
        const Bytes reference = masked_record(machines[which[0]]->final_record);
        ASSERT_EQ(reference.size(), sizeof(Game));
        for (u32 i : which) {
            EXPECT_EQ(first_difference(masked_record(machines[i]->final_record), reference), -1) << "machine " << i;
        }
    }

    LoopbackHub hub_{3};
    std::vector<std::unique_ptr<Machine>> own_;
    std::deque<Binding> bindings_;
    u32 joined_ = 0;
    u32 finished_ = 0;
    std::filesystem::path root_, old_cwd_;
    std::string folder_, level_;
};

} // namespace lockstep
