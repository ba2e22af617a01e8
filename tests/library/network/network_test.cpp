/*
 * Runs several copies of the network library in one process, joined by a loopback hub that can
 * lose, delay, repeat and reorder messages under a virtual clock. The Loopback fixture makes the
 * machines, and each body given to hub.Run opens a scope on its own context, calls Enter, plays
 * with Turn and ends with Linger while others may still need answers. The bodies share the
 * fixture's counters to pass through these stages in order. Turn checks the received blocks
 * against a formula, so failures, wrong blocks and the sequence number tell whether the machines
 * stayed in step. The trace and the clock show when requests went out and when a silent player was
 * given up.
 */
#include "library/network/loopback.h"
#include "library/network/network.h"

#include "library/dos/memory.h"
#include "platform/clock.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr NetAppId kNetworkApp{{0x11, 0x22, 0x33, 0x44}};
// Four bytes of header and 13 of data. Four slots of this size make a composite of 68 bytes, a
// size by which the filters below tell a composite from a single block.
constexpr u32 kNetworkBlock = 17;

struct NetworkMachine {
    ZkNetwork net;
    NetPlayerInfo players[kNetMaxPlayers] = {};
    u8 buffer[4 * kNetworkBlock] = {};
    SerialSettings serial{};
    // 99 lies outside the slots 0 to 3, so Turn skips a machine that has not been given a slot
    // yet.
    u32 slot = 99;
    u32 failures = 0;
    u32 wrong_blocks = 0;
    u32 turns_done = 0;
};

// The session callback is a plain function, so it leaves its result in these two variables. They
// are shared by all machines, which is why Enter clears the flag before it enumerates.
NetSessionEntry network_found_session;
bool session_found = false;
void network_on_session(NetSessionEntry* e, u32) {
    network_found_session = *e;
    session_found = true;
}

u32 network_active_players(const NetworkMachine& x) {
    u32 n = 0;
    for (const NetPlayerInfo& p : x.players) n += p.active ? 1 : 0;
    return n;
}

// Gives the byte that a machine sends at a place in a turn, so a receiver can work it out without
// asking. Machine 2 in turn 5 has 74 + 55 + 12 + 1 = 142 at byte 4. As 11 is odd, a machine's byte
// repeats only after 256 turns, so a block left from a recent turn shows up as wrong.
u8 block_byte(u32 machine, u32 turn, u32 b) {
    return static_cast<u8>(machine * 37 + turn * 11 + b * 3 + 1);
}

struct Loopback : ::testing::Test {
    LoopbackHub hub{7};
    // Held by pointer, because the library and the hub are given addresses inside a machine and
    // those must not move when the vector grows.
    std::vector<std::unique_ptr<NetworkMachine>> m;
    // Counts the machines that have entered and serves as the ticket for the next one. Some tests
    // also set it by hand to signal a later stage to another body.
    u32 joined = 0;
    u32 finished = 0;

    void SetUp() override {
        platform::clock_use_virtual(true);
        platform::clock_set_micros(0);
    }
    void TearDown() override {
        for (auto& x : m) {
            ZtNetworkScope scope(&x->net);
            ZtNetwork_Stop();
        }
        platform::clock_use_virtual(false);
    }
    // The index in m is also used as the hub's machine number, by Alive, Kill and the trace, so
    // machines have to be made in order and one Make is enough for a test.
    void Make(u32 count) {
        for (u32 i = 0; i < count; ++i) {
            m.push_back(std::make_unique<NetworkMachine>());
            hub.Install(&m.back()->net, hub.AddMachine());
        }
    }
    // Machine i enters a session of `count` players (0 hosts, the others join in order) and
    // returns once it sees all of them.
    bool Enter(u32 i, u32 count, u32 service, u32 most = 4, u32 block = kNetworkBlock) {
        // Services 0 and 1, serial and modem, are given a settings record. The third service, IPX,
        // gets none.
        NetworkMachine& x = *m[i];
        if (ZtNetwork_Init(service, kNetworkApp, most, x.buffer, block, x.players,
                           service < 2 ? &x.serial : nullptr) != 0)
            return false;
        if (i == 0) {
            if (ZtNetwork_Create("test", "P0", &x.slot, nullptr) != 0) return false;
        } else {
            while (joined < i) hub.Idle();
            session_found = false;
            ZtNetwork_EnumerateSessions(network_on_session, 0);
            if (!session_found) return false;
            const std::string name = "P" + std::to_string(i);
            if (ZtNetwork_Join(&network_found_session, name.c_str(), &x.slot, nullptr) != 0) return false;
        }
        // Counted only after the slot is known, since this releases the next machine. A machine
        // that fails earlier returns false without counting, and the later ones go on waiting.
        ++joined;
        const u32 start = platform::clock_millis();
        // The player list fills up through ZtNetwork_GetPlayerInfo, while hub.Idle lets the other
        // bodies run. After 20 virtual seconds without a full list the machine gives up.
        while (network_active_players(x) < count) {
            if (platform::clock_millis() - start > 20000) return false;
            ZtNetwork_GetPlayerInfo();
            hub.Idle();
        }
        return true;
    }
    // One exchange of machine i's block for a turn, checked against every other machine that
    // is still in this machine's player list.
    void Turn(u32 i, u32 turn) {
        NetworkMachine& x = *m[i];
        // The block is built in place at the machine's own slot of the composite buffer. Its first
        // four bytes are left to the header, so filling and checking both start at byte 4.
        u8* own = x.buffer + x.slot * kNetworkBlock;
        for (u32 b = 4; b < kNetworkBlock; ++b) own[b] = block_byte(i, turn, b);
        if (ZtNetwork_Exchange(own) != 0) ++x.failures;
        for (u32 j = 0; j < m.size(); ++j) {
            const u32 s = m[j]->slot;
            // Three kinds of machine have no block to compare: one without a slot, one that this
            // machine has dropped from its list, and one the hub has killed, which may still be
            // listed as active but no longer plays.
            if (s >= 4 || !x.players[s].active || !hub.Alive(j)) continue;
            for (u32 b = 4; b < kNetworkBlock; ++b)
                if (x.buffer[s * kNetworkBlock + b] != block_byte(j, turn, b)) {
                    // Counts a bad block once, however many of its bytes differ.
                    ++x.wrong_blocks;
                    break;
                }
        }
        // Clearing also means that a later request for this turn cannot be answered from the
        // caller's buffer. The library has to keep its own copy.
        std::memset(x.buffer, 0, sizeof x.buffer); // as the game clears its packets
        ++x.turns_done;
    }
    // A machine that has played its turns goes on answering requests (for the last
    // composite) until the other `count` machines have played theirs.
    void Linger(u32 count) {
        // Leaving at once would strand a machine whose last composite was lost, as nobody would
        // answer its request. The count takes in just the machines that reach this point, so a
        // test that kills one of four passes 3.
        ++finished;
        while (finished < count) {
            if (ZtNetwork_Context()->net_provider) ZtNetwork_Context()->net_provider->Receive(kRecvAll);
            hub.Idle();
        }
    }
    // Picks one machine's messages of one type out of the trace, in trace order. Tracing has to be
    // switched on before the messages of interest are sent.
    std::vector<LoopbackHub::Record> Sent(u32 from, u8 type) const {
        std::vector<LoopbackHub::Record> out;
        for (const auto& r : hub.trace())
            if (r.from_machine == from && r.type == type) out.push_back(r);
        return out;
    }
};

// ---------------------------------------------------------------------------------------
// The interface

TEST_F(Loopback, InitChoosesTheServiceAndSizesTheCompositeBuffer) {
    Make(1);
    ZtNetworkScope scope(&m[0]->net);
    ZkNetwork& n = m[0]->net;
    // The services are numbered 0 to 2, so 3 is the first bad one. A refused Init leaves no
    // provider behind.
    EXPECT_EQ(ZtNetwork_Init(3, kNetworkApp, 4, m[0]->buffer, 12, m[0]->players, nullptr), -1);
    EXPECT_EQ(n.net_provider, nullptr);
    EXPECT_EQ(ZtNetwork_InitByType(7, kNetworkApp, 4, m[0]->buffer, 12, m[0]->players, nullptr), -1);
    EXPECT_EQ(ZtNetwork_Init(2, kNetworkApp, 33, m[0]->buffer, 12, m[0]->players, nullptr), -1);
    // Service types 3 and 4 are the serial cable: the two-player mode with its floor.
    EXPECT_EQ(ZtNetwork_InitByType(4, kNetworkApp, 2, m[0]->buffer, 12, m[0]->players, &m[0]->serial), 0);
    EXPECT_EQ(n.two_player, 1u);
    EXPECT_EQ(n.exchange_timeout, 150u);
    EXPECT_EQ(m[0]->serial.kind, 1u);
    NetVersionRecord version{};
    net_version_banner(&version);
    EXPECT_FLOAT_EQ(version.version, 1.1f);
    EXPECT_NE(std::strstr(version.banner, "1.1"), nullptr);
    // A start without a buffer is allowed. The composite buffer then comes with the first
    // ZtNetwork_ChangeExchangeBuffer.
    ASSERT_EQ(ZtNetwork_Init(2, kNetworkApp, 4, nullptr, 0, m[0]->players, nullptr), 0);
    EXPECT_EQ(n.compositeBuffer, nullptr);
    EXPECT_EQ(ZtNetwork_ChangeExchangeBuffer(m[0]->buffer, 12), 0);
    // The size is four slots times the block: 4 * 12 = 48, then 4 * 17 = 68. Going back to 12
    // keeps the 68 bytes, so the buffer grows when needed and is not shrunk for a smaller block.
    EXPECT_EQ(n.composite_size, 48u);
    EXPECT_EQ(ZtNetwork_ChangeExchangeBuffer(m[0]->buffer, 17), 0);
    EXPECT_EQ(n.composite_size, 68u);
    EXPECT_EQ(ZtNetwork_ChangeExchangeBuffer(m[0]->buffer, 12), 0);
    EXPECT_EQ(n.composite_size, 68u);
    // Blocks that could not carry a header, or an exchange beyond the copy of the last
    // broadcast, are refused and change nothing.
    EXPECT_EQ(ZtNetwork_ChangeExchangeBuffer(m[0]->buffer, 3), -1);
    // Four blocks of 257 bytes would need 1028 bytes. The block size stays at the 12 set before.
    EXPECT_EQ(ZtNetwork_ChangeExchangeBuffer(m[0]->buffer, 257), -1);
    EXPECT_EQ(n.block_size, 12u);
    // A value put in by hand shows that ZtNetwork_Stop sets the time-out back to 250.
    n.exchange_timeout = 5000;
    EXPECT_EQ(ZtNetwork_Stop(), 0);
    EXPECT_EQ(n.exchange_timeout, 250u);
    EXPECT_EQ(n.net_provider, nullptr);
    // Without a provider a second stop and the transfer calls return -1, so callers may make them
    // after a stop.
    EXPECT_EQ(ZtNetwork_Stop(), -1);
    EXPECT_EQ(ZtNetwork_Exchange(m[0]->buffer), -1);
    EXPECT_EQ(ZtNetwork_Send(0, m[0]->buffer, 4), -1);
    EXPECT_EQ(ZtNetwork_Receive(0, m[0]->buffer, 4), -1);
    std::vector<std::string> services;
    // A lambda without captures can be passed as a plain function pointer, and a static variable
    // can be used in it without a capture. It is pointed at the local vector just before the call.
    static std::vector<std::string>* out;
    out = &services;
    ZtNetwork_EnumerateServices([](NetServiceEntry* e, u32) { out->push_back(e->name); }, 0);
    EXPECT_EQ(services, (std::vector<std::string>{"Serial", "Modem", "IPX"}));
}

// The entry points by service type that take the serial or modem settings in the packed
// layout copy them into the settings record that the provider is made from.
TEST_F(Loopback, PackedSettingsAreCopiedForTheSerialAndModemServiceTypes) {
    Make(1);
    ZtNetworkScope scope(&m[0]->net);
    ZkNetwork& n = m[0]->net;
    struct Case {
        const char* what;
        u32 service_type;
        bool modem; // the entry point
        int result;
        // Checked for the cases that succeed. The refused ones hold zeros here.
        u32 kind, timeout;
    };
    const Case cases[] = {
        {"serial type 3", 3, false, 0, 1, 150}, {"serial type 4", 4, false, 0, 1, 150},
        {"modem type 2", 2, true, 0, 2, 250},   {"modem type 5", 5, true, 0, 2, 250},
        {"type 7", 7, false, -1, 0, 0},         {"type 0", 0, true, -1, 0, 0},
    };
    for (const Case& c : cases) {
        // The port, rate and interrupt lie at the odd offsets 1, 5 and 9 behind a leading byte, so
        // they are written with memcpy. The 0xEE in front would spoil the values if the library
        // read the fields from aligned offsets.
        u8 packed[sizeof(NetPackedSerialSettings)] = {0xEE};
        const u32 port = 2, rate = 9600;
        const s32 irq = 5;
        std::memcpy(packed + 1, &port, 4);
        std::memcpy(packed + 5, &rate, 4);
        std::memcpy(packed + 9, &irq, 4);
        const auto* record = reinterpret_cast<const NetPackedSerialSettings*>(packed);
        const int r = c.modem ? ZtNetwork_InitByTypeModem(c.service_type, kNetworkApp, 2, m[0]->buffer, 12,
                                                          m[0]->players, record)
                              : ZtNetwork_InitByTypeSerial(c.service_type, kNetworkApp, 2, m[0]->buffer, 12,
                                                           m[0]->players, record);
        EXPECT_EQ(r, c.result) << c.what;
        if (c.result != 0) continue;
        EXPECT_EQ(n.packed_settings.com_port, port) << c.what;
        EXPECT_EQ(n.packed_settings.baud_rate, rate) << c.what;
        EXPECT_EQ(n.packed_settings.irq, irq) << c.what;
        // The bytes after the interrupt are zero in the record, so the kind of 1 or 2 has to come
        // from the service type.
        EXPECT_EQ(n.packed_settings.kind, c.kind) << c.what;
        EXPECT_EQ(n.two_player, 1u) << c.what;
        EXPECT_EQ(n.exchange_timeout, c.timeout) << c.what;
        EXPECT_EQ(ZtNetwork_Stop(), 0) << c.what;
    }
    // A good service type does not help without a record: the call is refused.
    EXPECT_EQ(ZtNetwork_InitByTypeSerial(4, kNetworkApp, 2, m[0]->buffer, 12, m[0]->players, nullptr), -1);
}

TEST_F(Loopback, ContextsAreSeparate) {
    Make(2);
    {
        // The scope changes the current context for this block alone. The provider made inside
        // stays with machine 0 afterwards, while the default context and machine 1 have none.
        ZtNetworkScope scope(&m[0]->net);
        ASSERT_EQ(ZtNetwork_Init(2, kNetworkApp, 4, m[0]->buffer, kNetworkBlock, m[0]->players, nullptr), 0);
        EXPECT_EQ(ZtNetwork_Context(), &m[0]->net);
    }
    EXPECT_EQ(ZtNetwork_Context(), ZtNetwork_DefaultContext());
    EXPECT_NE(m[0]->net.net_provider, nullptr);
    EXPECT_EQ(m[1]->net.net_provider, nullptr);
    EXPECT_EQ(ZtNetwork_DefaultContext()->net_provider, nullptr);
}

TEST_F(Loopback, EveryMachineGivesEachPlayerTheSameSlot) {
    Make(3);
    std::vector<std::function<void()>> bodies;
    bool ok[3] = {};
    // Each body copies i, because the loop variable is gone by the time hub.Run starts it. The
    // rest is captured by reference and has to outlive the run.
    for (u32 i = 0; i < 3; ++i)
        bodies.push_back([&, i] {
            ZtNetworkScope scope(&m[i]->net);
            ok[i] = Enter(i, 3, 2);
            // Stay reachable until everyone is in.
            while (joined < 3) hub.Idle();
            // These extra rounds let the news of the last joiner reach the machines that entered
            // before it.
            for (int k = 0; k < 50; ++k) {
                ZtNetwork_GetPlayerInfo();
                hub.Idle();
            }
        });
    hub.Run(bodies);
    for (u32 i = 0; i < 3; ++i) {
        ASSERT_TRUE(ok[i]) << i;
        EXPECT_EQ(m[i]->slot, i);
        for (u32 s = 0; s < 3; ++s) {
            // Machine 0 is the reference: the same slot has to hold the same player id on every
            // machine.
            EXPECT_EQ(m[i]->net.net_players[s].id, m[0]->net.net_players[s].id);
            EXPECT_EQ(m[i]->players[s].active, 1u);
            EXPECT_STREQ(m[i]->players[s].name, ("P" + std::to_string(s)).c_str());
        }
        EXPECT_EQ(m[i]->net.host_id, 0u);
    }
}

TEST_F(Loopback, JoinFailsWhenThePlayerMapDoesNotFit) {
    // The host keeps 3 slots while the joiner expects 4: the map is ignored and the join
    // gives up after 10 seconds.
    Make(2);
    int joined_result = 0;
    u32 took = 0;
    hub.Run({[&] {
                 ZtNetworkScope scope(&m[0]->net);
                 ZtNetwork_Init(2, kNetworkApp, 3, m[0]->buffer, kNetworkBlock, m[0]->players, nullptr);
                 ZtNetwork_Create("test", "P0", &m[0]->slot, nullptr);
                 joined = 1;
                 // The host goes on serving while the other tries to join, so the failure comes
                 // from the map and not from a silent host. The bound on the rounds ends the loop
                 // even if the joiner never reports back.
                 for (int k = 0; k < 2000 && joined < 2; ++k) {
                     ZtNetwork_GetPlayerInfo();
                     hub.Idle();
                 }
             },
             [&] {
                 ZtNetworkScope scope(&m[1]->net);
                 while (joined < 1) hub.Idle();
                 ZtNetwork_Init(2, kNetworkApp, 4, m[1]->buffer, kNetworkBlock, m[1]->players, nullptr);
                 ZtNetwork_EnumerateSessions(network_on_session, 0);
                 const u32 start = platform::clock_millis();
                 joined_result = ZtNetwork_Join(&network_found_session, "P1", &m[1]->slot, nullptr);
                 took = platform::clock_millis() - start;
                 joined = 2;
             }});
    EXPECT_EQ(joined_result, -1);
    // The join gives up on the virtual clock after 10,000 ms, with 100 ms allowed for the last
    // round of polling.
    EXPECT_GE(took, 10000u);
    EXPECT_LE(took, 10100u);
    // The flag has to be down after a failed join, since a map that arrives while it is set may
    // still be taken.
    EXPECT_EQ(m[1]->net.waiting_for_player_map, 0u);
}

TEST_F(Loopback, UnaskedOrMalformedPlayerMapsChangeNothing) {
    Make(2);
    hub.Run({[&] {
                 ZtNetworkScope scope(&m[0]->net);
                 ASSERT_TRUE(Enter(0, 2, 2));
                 while (joined < 3) hub.Idle();
             },
             [&] {
                 ZtNetworkScope scope(&m[1]->net);
                 ASSERT_TRUE(Enter(1, 2, 2));
                 // The table as it stands after a good join. Every map below has to leave it byte
                 // for byte the same.
                 NetPlayerSlot before[kNetMaxPlayers];
                 std::memcpy(before, m[1]->net.net_players, sizeof before);
                 LoopbackSP* sp = static_cast<LoopbackSP*>(m[1]->net.net_provider);
                 NetPlayerSlot fake[4] = {};
                 fake[0] = {5, 1, 0, "evil"};
                 u8 msg[5 + sizeof fake];
                 // The length counts the subtype byte and the table. The four header bytes come
                 // first, the subtype sits at offset 4 and the table starts at offset 5.
                 ServiceProvider::EncodeMessageStub(msg, 1 + sizeof fake, kMsgSystemUser, 0);
                 msg[4] = SU_PLAYER_MAP_MSG;
                 std::memcpy(msg + 5, fake, sizeof fake);
                 sp->InjectRaw(0, msg, sizeof msg); // nobody is waiting for a map
                 sp->Receive(kRecvAll);
                 EXPECT_EQ(std::memcmp(before, m[1]->net.net_players, sizeof before), 0);
                 // With the flag set a map is expected, so the next two are refused for what they
                 // hold and not for being unasked.
                 m[1]->net.waiting_for_player_map = 1;
                 fake[1] = fake[0]; // the same id twice
                 std::memcpy(msg + 5, fake, sizeof fake);
                 sp->InjectRaw(0, msg, sizeof msg);
                 // The header in msg is used again, as the table has the same size. This one has
                 // no repeated id 5 left; its fault is a name that fills the whole field without a
                 // terminating zero.
                 std::memset(fake, 0, sizeof fake);
                 std::memset(fake[2].name, 'x', sizeof fake[2].name); // unterminated name
                 std::memcpy(msg + 5, fake, sizeof fake);
                 sp->InjectRaw(0, msg, sizeof msg);
                 sp->Receive(kRecvAll);
                 EXPECT_EQ(std::memcmp(before, m[1]->net.net_players, sizeof before), 0);
                 // A bad map does not end the wait, so a proper one could still arrive and be
                 // used.
                 EXPECT_EQ(m[1]->net.waiting_for_player_map, 1u);
                 m[1]->net.waiting_for_player_map = 0;
                 // Enter has counted to 2 by now. This third step releases machine 0, which stayed
                 // in the game until the checks were done.
                 joined = 3;
             }});
}

// ---------------------------------------------------------------------------------------
// Host-collected exchange

TEST_F(Loopback, HostAloneCompletesAtOnce) {
    Make(1);
    hub.Run({[&] {
        ZtNetworkScope scope(&m[0]->net);
        ASSERT_TRUE(Enter(0, 1, 2));
        const u32 start = platform::clock_millis();
        for (u32 t = 0; t < 20; ++t) Turn(0, t);
        // No waiting beyond the one look at the queue of each exchange.
        EXPECT_LE(platform::clock_millis() - start, 20u * 10);
        // The sequence number runs from 0 to 14 and then starts again, so 20 exchanges leave it at
        // 5.
        EXPECT_EQ(m[0]->net.sequence, 20 % 15);
    }});
    EXPECT_EQ(m[0]->failures, 0u);
    EXPECT_EQ(m[0]->wrong_blocks, 0u);
}

// A program that ends in a network game gives the memory pool back at its shut-down, then
// stops the network at exit: the provider and the composite buffer went with the pool, and
// the stop (as the context's end) only forgets them.
TEST_F(Loopback, AStopAfterThePoolWasGivenBackForgetsTheProvider) {
    Make(1);
    hub.Run({[&] {
        ZtNetworkScope scope(&m[0]->net);
        ASSERT_TRUE(Enter(0, 1, 2));
        Turn(0, 0);
    }});
    // The context still points at the provider and the composite buffer when the pool is reset.
    // The stop below must drop both pointers without using what they point at.
    ZtMemoryReset();
    ZtMemorySetup();
    ZtNetworkScope scope(&m[0]->net);
    EXPECT_EQ(ZtNetwork_Stop(), 0);
    EXPECT_EQ(m[0]->net.net_provider, nullptr);
    EXPECT_EQ(m[0]->net.compositeBuffer, nullptr);
    // A network started after the reset is stopped (and released) as before.
    ASSERT_EQ(ZtNetwork_Init(2, kNetworkApp, 4, m[0]->buffer, kNetworkBlock, m[0]->players, nullptr), 0);
    // Taken while the new provider is in the pool, so a lower count after the stop shows that its
    // memory was released.
    const int blocks = _ztMemory.blocks_in_use();
    EXPECT_GT(blocks, 0);
    EXPECT_EQ(ZtNetwork_Stop(), 0);
    EXPECT_LT(_ztMemory.blocks_in_use(), blocks) << "the provider's block went back to the pool";
}

// The seed fixes the hub's random faults, so a failing case can be run again in the same way.
struct ExchangeCase {
    u32 machines;
    u32 seed;
};

struct LossyExchange : Loopback, ::testing::WithParamInterface<ExchangeCase> {};

TEST_P(LossyExchange, EveryMachineSeesEveryBlockOfEveryTurn) {
    const ExchangeCase c = GetParam();
    hub.Reseed(c.seed);
    Make(c.machines);
    constexpr u32 kTurns = 300;
    std::vector<std::function<void()>> bodies;
    for (u32 i = 0; i < c.machines; ++i)
        bodies.push_back([&, i] {
            ZtNetworkScope scope(&m[i]->net);
            ASSERT_TRUE(Enter(i, c.machines, 2));
            // Faults start once the host sees every player, which keeps the joining out of the
            // test. The hub is shared, so one machine sets them for all.
            if (i == 0) {
                LoopbackFaults f;
                f.loss = 80;
                f.duplicate = 50;
                f.delay_max_ms = 40;
                f.reorder = 50;
                f.guaranteed_loss = 100;
                hub.SetFaults(f);
            }
            for (u32 t = 0; t < kTurns; ++t) Turn(i, t);
            Linger(c.machines);
        });
    hub.Run(bodies);
    // Without real losses and repeats the checks below would prove nothing about recovery.
    EXPECT_GT(hub.lost(), 10u);
    EXPECT_GT(hub.duplicated(), 10u);

    for (u32 i = 0; i < c.machines; ++i) {
        EXPECT_EQ(m[i]->turns_done, kTurns);
        EXPECT_EQ(m[i]->failures, 0u) << i;
        EXPECT_EQ(m[i]->wrong_blocks, 0u) << i;
        EXPECT_EQ(network_active_players(*m[i]), c.machines);
        // 300 is a multiple of 15, so the sequence is back at 0 after 20 full rounds.
        EXPECT_EQ(m[i]->net.sequence, kTurns % 15);
    }
}

INSTANTIATE_TEST_SUITE_P(Machines, LossyExchange,
                         ::testing::Values(ExchangeCase{2, 1}, ExchangeCase{3, 2}, ExchangeCase{4, 3},
                                           ExchangeCase{4, 4}));

// Each of the first ten blocks of a joiner lost in turn: the host's requests are answered
// (the joiner takes the host's sequence from a request when its first block was lost) and
// both machines play every turn with every block.
struct EarlyBlockLoss : Loopback, ::testing::WithParamInterface<u32> {};

TEST_P(EarlyBlockLoss, NeverSplitsTheGame) {
    const u32 lost = GetParam();
    Make(2);
    u32 blocks = 0;
    // The count goes up just for data blocks of machine 1, because the tests before it in the
    // condition cut the others off. With lost at 2 the third such block is dropped. A block sent
    // again raises the count past 2 and gets through, so one message is lost in a run.
    hub.SetFilter([&](u32 from, u32, const u8* msg, u32 size) {
        return from == 1 && size == kNetworkBlock && msg[3] == kMsgUserData && blocks++ == lost;
    });
    constexpr u32 kTurns = 30;
    std::vector<std::function<void()>> bodies;
    for (u32 i = 0; i < 2; ++i)
        bodies.push_back([&, i] {
            ZtNetworkScope scope(&m[i]->net);
            ASSERT_TRUE(Enter(i, 2, 2));
            for (u32 t = 0; t < kTurns; ++t) Turn(i, t);
            Linger(2);
        });
    hub.Run(bodies);
    // Makes sure that the block chosen for dropping was really sent.
    EXPECT_GT(blocks, lost);
    EXPECT_LT(platform::clock_millis(), 10000u); // no player was given up
    for (u32 i = 0; i < 2; ++i) {
        EXPECT_EQ(m[i]->turns_done, kTurns) << i;
        EXPECT_EQ(m[i]->failures, 0u) << i;
        EXPECT_EQ(m[i]->wrong_blocks, 0u) << i;
        EXPECT_EQ(network_active_players(*m[i]), 2u) << i;
        EXPECT_EQ(m[i]->net.players_given_up, 0u) << i;
        EXPECT_EQ(m[i]->net.sequence, kTurns % 15) << i;
    }
}

// Each of the first ten blocks of a joiner lost in turn: the host's requests are answered
// (the joiner takes the host's sequence from a request when its first block was lost) and
// both machines play every turn with every block.
INSTANTIATE_TEST_SUITE_P(FirstTenBlocks, EarlyBlockLoss, ::testing::Range(0u, 10u));

// A machine of four dies (the host or a client): the others give it up after ten seconds
// of silence, and every one of them sees it leave after the same exchange.
struct DeathCase {
    const char* what;
    u32 dying;
    // The host expected after the death: still 0 when client 2 dies, and 1, the lowest slot left,
    // when host 0 dies.
    u32 new_host;
};
struct LostPeer : Loopback, ::testing::WithParamInterface<DeathCase> {};

TEST_P(LostPeer, IsGivenUpInSecondsInTheSameTurnEverywhere) {
    const DeathCase c = GetParam();
    Make(4);
    constexpr u32 kDeath = 20;
    constexpr u32 kTurns = 60;
    u64 died_at = 0;
    // Zero stands for "has not left yet". That works because the death comes at turn 20, so a real
    // turn of leaving is never 0.
    u32 left_turn[4] = {};
    u64 left_at[4] = {};
    std::vector<std::function<void()>> bodies;
    for (u32 i = 0; i < 4; ++i)
        bodies.push_back([&, i] {
            ZtNetworkScope scope(&m[i]->net);
            ASSERT_TRUE(Enter(i, 4, 2));
            if (i == 0) {
                LoopbackFaults f;
                f.loss = 50;
                f.delay_max_ms = 20;
                f.reorder = 30;
                f.guaranteed_loss = 50;
                hub.SetFaults(f);
            }
            for (u32 t = 0; t < kTurns; ++t) {
                // The dying machine has played turns 0 to 19 and returns without Linger. It sends
                // nothing from here on and is not among the three that wait for each other.
                if (i == c.dying && t == kDeath) {
                    died_at = platform::clock_micros();
                    hub.Kill(i);
                    return;
                }
                Turn(i, t);
                if (!left_turn[i] && !m[i]->players[c.dying].active) {
                    left_turn[i] = t;
                    left_at[i] = platform::clock_micros();
                }
            }
            Linger(3);
        });
    hub.Run(bodies);
    ASSERT_NE(died_at, 0u);
    // 4 means that no survivor has been looked at. The first one found gives the turn that the
    // others are compared with, since machine 0 may be the dead one.
    u32 first = 4;
    for (u32 i = 0; i < 4; ++i) {
        if (i == c.dying) continue;
        if (first == 4) first = i;
        EXPECT_EQ(m[i]->turns_done, kTurns) << i;
        EXPECT_EQ(m[i]->failures, 0u) << i;
        EXPECT_EQ(m[i]->wrong_blocks, 0u) << i;
        EXPECT_EQ(m[i]->players[c.dying].active, 0u) << i;
        EXPECT_EQ(m[i]->net.host_id, c.new_host) << i;
        EXPECT_EQ(network_active_players(*m[i]), 3u) << i;
        EXPECT_EQ(left_turn[i], left_turn[first]) << i;
        const u64 took_ms = (left_at[i] - died_at) / 1000;
        // Nobody may be given up before the silence limit is over. Above it, three seconds are
        // allowed for messages lost or delayed while the survivors settle the matter.
        EXPECT_GE(took_ms, kNetSilenceLimit) << i;
        EXPECT_LE(took_ms, kNetSilenceLimit + 3000) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(FourMachines, LostPeer,
                         ::testing::Values(DeathCase{"client", 2, 0}, DeathCase{"host", 0, 1}),
                         [](const auto& p) { return std::string(p.param.what); });

// A player of the session sends well-formed messages that speak for others: removing a
// player, cutting out the host, adding a fake one, redirecting a resend, replacing the table.
// Nobody takes them, and the game goes on with every player.
TEST_F(Loopback, NobodySpeaksForAnother) {
    Make(4);
    constexpr u32 kTurns = 40;
    std::vector<std::function<void()>> bodies;
    for (u32 i = 0; i < 4; ++i)
        bodies.push_back([&, i] {
            ZtNetworkScope scope(&m[i]->net);
            ASSERT_TRUE(Enter(i, 4, 2));
            for (u32 t = 0; t < kTurns; ++t) {
                if (i == 3 && t == 10) {
                    ServiceProvider* sp = m[3]->net.net_provider;
                    u8 msg[kNetMaxMessage];
                    for (u32 to = 0; to < 3; ++to) {
                        // The player spoken for is neither the receiver nor the sender: machines 0
                        // and 2 are told about player 1, and machine 1 about player 2.
                        ServiceProvider::EncodeDeletePlayerMessage(msg, to == 1 ? 2 : 1);
                        sp->Send(to, msg);
                        // Names the host itself, and this also goes to the host.
                        ServiceProvider::EncodeDeletePlayerMessage(msg, 0);
                        sp->Send(to, msg);
                        ServiceProvider::EncodeAddPlayerMessage(msg, 9, "fake");
                        sp->Send(to, msg);
                        // Both requests carry another player's id, so an answer sent to that id
                        // would go to a player who did not ask.
                        ServiceProvider::EncodeRequestExchangeDataMessage(msg, to == 1 ? 2 : 1, 0);
                        sp->Send(to, msg);
                        ServiceProvider::EncodeRequestCompositeExchangeDataMessage(msg, to == 1 ? 2 : 1, 0);
                        sp->Send(to, msg);
                        NetPlayerSlot table[4] = {};
                        // A table with player 3 alone in slot 0. Taking it would drop everyone
                        // else and put the sender in the host's slot.
                        table[0] = {3, 1, 0, "P3"};
                        ServiceProvider::EncodeMessageStub(msg, 1 + sizeof table, kMsgSystemUser, 0);
                        msg[4] = SU_PLAYER_MAP_MSG;
                        std::memcpy(msg + 5, table, sizeof table);
                        sp->Send(to, msg);
                    }
                }
                // Machine 3 also plays turn 10 as usual, so its own blocks have to be accepted in
                // spite of the messages before.
                Turn(i, t);
            }
            Linger(4);
        });
    hub.Run(bodies);
    for (u32 i = 0; i < 4; ++i) {
        EXPECT_EQ(m[i]->turns_done, kTurns) << i;
        EXPECT_EQ(m[i]->failures, 0u) << i;
        EXPECT_EQ(m[i]->wrong_blocks, 0u) << i;
        EXPECT_EQ(network_active_players(*m[i]), 4u) << i;
        EXPECT_EQ(m[i]->net.host_id, 0u) << i;
        EXPECT_EQ(m[i]->net.net_provider->player_count(), 4u) << i;
        // Id 9 was offered by the false add message and must not be known to any machine.
        EXPECT_EQ(m[i]->net.net_provider->FindPlayer(9), nullptr) << i;
        for (u32 s = 0; s < 4; ++s) EXPECT_EQ(m[i]->net.net_players[s].id, s) << i;
    }
}

TEST_F(Loopback, ASilentHostIsAskedWithGrowingWaitsThenGivenUpAfterTenSeconds) {
    Make(2);
    u32 before = 0;
    hub.Run({[&] {
                 ZtNetworkScope scope(&m[0]->net);
                 ASSERT_TRUE(Enter(0, 2, 2));
                 // Goes silent: never reads again.
             },
             [&] {
                 ZtNetworkScope scope(&m[1]->net);
                 ASSERT_TRUE(Enter(1, 2, 2));
                 before = m[1]->net.exchange_timeout;
                 // Tracing starts after the join, so the first block in the trace is the one of
                 // the exchange under test.
                 hub.SetTracing(true);
                 Turn(1, 0);
             }});
    ASSERT_EQ(before, 250u);
    const auto blocks = Sent(1, kMsgUserData);
    const auto requests = Sent(1, kMsgRequestCompositeExchangeData);
    ASSERT_FALSE(blocks.empty());
    ASSERT_GE(requests.size(), 6u);
    // Waits in milliseconds: three at the time-out of 250, then doubled to 500 and 1000, where
    // they stay. The first is measured from the block and the others from the request before.
    const u32 expected[] = {250, 250, 250, 500, 1000, 1000};
    u64 last = blocks.front().micros;
    for (u32 k = 0; k < 6; ++k) {
        const u64 wait = (requests[k].micros - last) / 1000;
        EXPECT_GE(wait, expected[k]) << k;
        EXPECT_LE(wait, expected[k] + 20) << k;
        last = requests[k].micros;
    }
    // Asked until ten seconds of silence, then given up: the client hosts itself and
    // completes the exchange. The time-out is not raised by the time-outs.
    const u64 asked_for = (requests.back().micros - blocks.front().micros) / 1000;
    // With these waits the requests go out at about 250, 500, 750, 1250, 2250 and so on to 9250
    // ms. The last one therefore lies within one wait of 1000 ms, plus 100 ms of slack, before the
    // limit.
    EXPECT_LE(asked_for, kNetSilenceLimit);
    EXPECT_GE(asked_for, kNetSilenceLimit - 1100);
    // Losing the host does not make the exchange fail in this mode: it returns 0 once the client
    // has taken over.
    EXPECT_EQ(m[1]->failures, 0u);
    EXPECT_EQ(m[1]->net.host_id, 1u);
    EXPECT_EQ(m[1]->players[0].active, 0u);
    EXPECT_LE(m[1]->net.exchange_timeout, 250u);
    EXPECT_EQ(m[1]->net.players_given_up, 1u);
}

TEST_F(Loopback, ALostCompositeIsAskedForOnceAndNotMeasured) {
    Make(2);
    u32 count_before = 0, count_after = 0;
    hub.Run({[&] {
                 ZtNetworkScope scope(&m[0]->net);
                 ASSERT_TRUE(Enter(0, 2, 2));
                 for (u32 t = 0; t < 10; ++t) Turn(0, t);
                 Linger(2);
             },
             [&] {
                 ZtNetworkScope scope(&m[1]->net);
                 ASSERT_TRUE(Enter(1, 2, 2));
                 bool dropped = false;
                 for (u32 t = 0; t < 10; ++t) {
                     if (t == 5) {
                         // Drops the first composite from the host, told by its 68 bytes, and lets
                         // the rest pass. The host cannot complete turn 5 before this machine
                         // sends its block, so it is the composite of turn 5 that is lost.
                         hub.SetFilter([&](u32 from, u32, const u8* msg, u32 size) {
                             if (dropped || from != 0 || size != 4 * kNetworkBlock || msg[3] != kMsgUserData)
                                 return false;
                             dropped = true;
                             return true;
                         });
                         hub.SetTracing(true);
                         count_before = m[1]->net.stat_count;
                     }
                     Turn(1, t);
                     if (t == 5) {
                         count_after = m[1]->net.stat_count;
                         // The filter refers to a local variable of this body, so it has to be
                         // removed before the body ends.
                         hub.SetFilter(nullptr);
                         hub.SetTracing(false);
                     }
                 }
                 Linger(2);
             }});
    EXPECT_EQ(Sent(1, kMsgRequestCompositeExchangeData).size(), 1u);
    // The count stands still over turn 5: an exchange that needed a request adds no sample to the
    // round-trip figures. A sample taken here would include the wait before the request and push
    // the time-out up.
    EXPECT_EQ(count_after, count_before);
    for (u32 i = 0; i < 2; ++i) {
        EXPECT_EQ(m[i]->failures, 0u);
        EXPECT_EQ(m[i]->wrong_blocks, 0u);
    }
}

// The time-out follows the round trip: up with a slow link, back down when it is fast again.
struct AdaptCase {
    // One-way latency for the first and the second half of the turns.
    u32 latency_ms, later_latency_ms;
    u32 low, high; // exchange_timeout at the end
};
struct Adaptation : Loopback, ::testing::WithParamInterface<AdaptCase> {};

TEST_P(Adaptation, TheTimeoutFollowsTheRoundTrip) {
    const AdaptCase c = GetParam();
    Make(2);
    std::vector<std::function<void()>> bodies;
    for (u32 i = 0; i < 2; ++i)
        bodies.push_back([&, i] {
            ZtNetworkScope scope(&m[i]->net);
            ASSERT_TRUE(Enter(i, 2, 2));
            LoopbackFaults f;
            // Machine 1 sets the latency for the whole hub, here and again halfway through. The
            // change comes when this machine reaches it, wherever the other one is in its turns.
            if (i == 1) {
                f.latency_ms = c.latency_ms;
                hub.SetFaults(f);
            }
            for (u32 t = 0; t < 50; ++t) Turn(i, t);
            if (i == 1) {
                f.latency_ms = c.later_latency_ms;
                hub.SetFaults(f);
            }
            for (u32 t = 50; t < 100; ++t) Turn(i, t);
            Linger(2);
        });
    hub.Run(bodies);
    // Machine 1 is the one checked, since as the client it sends its block and waits for the
    // host's composite, which is a full round trip.
    EXPECT_GE(m[1]->net.exchange_timeout, c.low);
    EXPECT_LE(m[1]->net.exchange_timeout, c.high);
    // Nearly all of the 100 exchanges have to be measured, or the time-out would rest on too few
    // samples.
    EXPECT_GE(m[1]->net.stat_count, 90u);
}

// The lower bounds are twice the later latency: 15 ms each way gives 30, 50 gives 100, and 10
// gives 20. In the last case the time-out has to come down from a 200 ms round trip to at most 80.
INSTANTIATE_TEST_SUITE_P(RoundTrips, Adaptation,
                         ::testing::Values(AdaptCase{15, 15, 30, 90}, AdaptCase{50, 50, 100, 180},
                                           AdaptCase{100, 10, 20, 80}));

// ---------------------------------------------------------------------------------------
// Two-player exchange (serial and modem)

TEST_F(Loopback, TwoPlayerExchangeSurvivesLossAndReordering) {
    Make(2);
    constexpr u32 kTurns = 300;
    std::vector<std::function<void()>> bodies;
    for (u32 i = 0; i < 2; ++i)
        bodies.push_back([&, i] {
            ZtNetworkScope scope(&m[i]->net);
            // Service 0 with room for two players selects the direct exchange, in which both
            // machines swap blocks without a host collecting them.
            ASSERT_TRUE(Enter(i, 2, 0, 2));
            if (i == 1) {
                LoopbackFaults f;
                f.loss = 80;
                f.duplicate = 50;
                f.delay_max_ms = 30;
                f.reorder = 50;
                hub.SetFaults(f);
            }
            for (u32 t = 0; t < kTurns; ++t) Turn(i, t);
            Linger(2);
        });
    hub.Run(bodies);
    EXPECT_GT(hub.lost(), 10u);
    for (u32 i = 0; i < 2; ++i) {
        EXPECT_EQ(m[i]->net.two_player, 1u);
        EXPECT_EQ(m[i]->failures, 0u) << i;
        EXPECT_EQ(m[i]->wrong_blocks, 0u) << i;
        EXPECT_EQ(m[i]->net.sequence, kTurns % 15);
    }
    EXPECT_EQ(m[0]->slot, 0u);
    EXPECT_EQ(m[1]->slot, 1u);
}

TEST_F(Loopback, TwoPlayerSilentPeerIsRemovedAfterTenSeconds) {
    Make(2);
    // Starts at a value that is neither success nor the usual failure, so a body that stops early
    // is noticed.
    int second = -2;
    u32 second_took = 1;
    hub.Run({[&] {
                 ZtNetworkScope scope(&m[0]->net);
                 ASSERT_TRUE(Enter(0, 2, 0, 2));
             },
             [&] {
                 ZtNetworkScope scope(&m[1]->net);
                 ASSERT_TRUE(Enter(1, 2, 0, 2));
                 hub.SetTracing(true);
                 Turn(1, 0);
                 // Switched off so that the block of the second exchange stays out of the count of
                 // blocks sent.
                 hub.SetTracing(false);
                 const u32 start = platform::clock_millis();
                 // Machine 1 has slot 1, so its block starts 17 bytes into the buffer. With the
                 // peer gone this exchange has nobody to wait for and succeeds at once.
                 second = ZtNetwork_Exchange(m[1]->buffer + kNetworkBlock);
                 second_took = platform::clock_millis() - start;
             }});
    EXPECT_EQ(m[1]->failures, 1u); // the exchange that removed the peer
    EXPECT_EQ(second, 0);
    EXPECT_LE(second_took, 10u); // one look at the queue
    EXPECT_EQ(m[1]->players[0].active, 0u);
    const auto blocks = Sent(1, kMsgUserData);
    const auto requests = Sent(1, kMsgRequestExchangeData);
    // The machine sends its own block once. While it waits it sends requests alone.
    ASSERT_EQ(blocks.size(), 1u);
    ASSERT_GE(requests.size(), 7u);
    // The same pattern from a base of 150: three equal waits, then 300 and 600, and the next
    // doubling to 1200 is cut to 1000. The requests end at about 9350 ms, which fits the bounds
    // checked below.
    const u32 expected[] = {150, 150, 150, 300, 600, 1000, 1000};
    u64 last = blocks.front().micros;
    for (u32 k = 0; k < 7; ++k) {
        const u64 wait = (requests[k].micros - last) / 1000;
        EXPECT_GE(wait, expected[k]) << k;
        EXPECT_LE(wait, expected[k] + 20) << k;
        last = requests[k].micros;
    }
    const u64 asked_for = (requests.back().micros - blocks.front().micros) / 1000;
    EXPECT_LE(asked_for, kNetSilenceLimit);
    EXPECT_GE(asked_for, kNetSilenceLimit - 1100);
    EXPECT_EQ(m[1]->net.exchange_timeout, 150u); // not raised by the time-outs
}

struct TwoPlayerAdaptation : Loopback, ::testing::WithParamInterface<AdaptCase> {};

TEST_P(TwoPlayerAdaptation, TheTimeoutFollowsTheRoundTrip) {
    const AdaptCase c = GetParam();
    Make(2);
    std::vector<std::function<void()>> bodies;
    for (u32 i = 0; i < 2; ++i)
        bodies.push_back([&, i] {
            ZtNetworkScope scope(&m[i]->net);
            ASSERT_TRUE(Enter(i, 2, 0, 2));
            LoopbackFaults f;
            if (i == 1) {
                f.latency_ms = c.latency_ms; // each machine measures the time to the peer's block
                hub.SetFaults(f);
            }
            // Twice as many turns per half as in the host-collected test, with the latency changed
            // in between.
            for (u32 t = 0; t < 100; ++t) Turn(i, t);
            if (i == 1) {
                f.latency_ms = c.later_latency_ms;
                hub.SetFaults(f);
            }
            for (u32 t = 100; t < 200; ++t) Turn(i, t);
            Linger(2);
        });
    hub.Run(bodies);
    // Both machines are checked here, because neither collects for the other and each keeps a
    // time-out of its own.
    for (u32 i = 0; i < 2; ++i) {
        EXPECT_GE(m[i]->net.exchange_timeout, c.low) << i;
        EXPECT_LE(m[i]->net.exchange_timeout, c.high) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(RoundTrips, TwoPlayerAdaptation,
                         ::testing::Values(AdaptCase{30, 30, 20, 160}, AdaptCase{100, 100, 110, 250},
                                           AdaptCase{100, 10, 20, 80}));

TEST_F(Loopback, TwoPlayerRequestForTheOlderCopyGetsBoth) {
    Make(2);
    std::vector<u8> answered;
    std::vector<std::function<void()>> bodies;
    for (u32 i = 0; i < 2; ++i)
        bodies.push_back([&, i] {
            ZtNetworkScope scope(&m[i]->net);
            ASSERT_TRUE(Enter(i, 2, 0, 2));
            // Three turns use the sequences 0, 1 and 2, so 2 is the last exchange and 1 the one
            // before it.
            for (u32 t = 0; t < 3; ++t) Turn(i, t);
            if (i == 1) {
                // Ask the host again for its block of the exchange before last (sequence 1).
                hub.SetTracing(true);
                u8 request[8];
                ServiceProvider::EncodeRequestExchangeDataMessage(request, 1, 1);
                m[1]->net.net_provider->Send(0, request);
            }
            // The further turns make the host read its queue, where the request is waiting.
            for (u32 t = 3; t < 5; ++t) Turn(i, t);
            Linger(2);
            // Just the host's body gathers the answers, after Linger, when both machines have
            // played all their turns.
            if (i == 0) {
                hub.SetTracing(false);
                for (const auto& r : hub.trace())
                    if (r.from_machine == 0 && r.type == kMsgUserData) answered.push_back(r.sequence);
            }
        });
    hub.Run(bodies);
    // The older copy, then the last block sent.
    size_t k = 0;
    while (k < answered.size() && answered[k] != 1) ++k;
    // Stops the test if no such answer was found or nothing follows it, which keeps the next index
    // inside the vector.
    ASSERT_LT(k + 1, answered.size());
    EXPECT_EQ(answered[k + 1], 2);
    for (u32 i = 0; i < 2; ++i) EXPECT_EQ(m[i]->wrong_blocks, 0u);
}

} // namespace
