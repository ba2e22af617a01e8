/*
 * Runs bulk transfers between simulated machines joined by a loopback hub and checks the return
 * values, the bytes received and the order of the bulk commands. A test gives hub.Run one body per
 * machine, and each body selects its own network with ZtNetworkScope before it calls the library.
 * Enter brings the machines into one session in index order, so that the tests can use a machine
 * number as a slot number, and Linger holds a machine until its peers are done too. Both
 * coordinate through the fixture's counters joined and finished, and timeouts run on the virtual
 * clock.
 */
#include "library/network/loopback.h"
#include "library/network/network.h"

#include "platform/clock.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr NetAppId kApp{{0x11, 0x22, 0x33, 0x44}};
constexpr u32 kBlock = 17;

struct Machine {
    ZkNetwork net;
    NetPlayerInfo players[kNetMaxPlayers] = {};
    u8 buffer[4 * kBlock] = {};
    u32 slot = 99;
};

NetSessionEntry found_session;
// Copies the entry into the shared found_session, which Enter then hands to ZtNetwork_Join. If
// several sessions are reported, the last one wins.
void on_session(NetSessionEntry* e, u32) {
    found_session = *e;
}

u32 active_players(const Machine& x) {
    u32 n = 0;
    for (const NetPlayerInfo& p : x.players) n += p.active ? 1 : 0;
    return n;
}

// Fills a block with reproducible xorshift bytes, so that a lost, repeated or swapped page shows
// up in the comparison. The state must not start at zero, because xorshift would then yield zeros
// for ever; the multiply and the + 1 give a nonzero start for the seeds 1 to 7 used here.
std::vector<u8> pattern(u32 size, u32 seed) {
    std::vector<u8> v(size);
    u32 x = seed * 2654435761u + 1;
    for (u8& b : v) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b = static_cast<u8>(x);
    }
    return v;
}

struct Bulk : ::testing::Test {
    LoopbackHub hub{11};
    // Held by pointer because the hub is given the address of each machine's net, which must not
    // move when the vector grows.
    std::vector<std::unique_ptr<Machine>> m;
    u32 joined = 0;
    u32 finished = 0;

    void SetUp() override {
        platform::clock_use_virtual(true);
        platform::clock_set_micros(0);
    }
    void TearDown() override {
        for (auto& x : m) {
            // ZtNetwork_Stop takes no argument and acts on the network in scope, so each machine
            // is selected before it is stopped. This happens while the virtual clock is still on.
            ZtNetworkScope scope(&x->net);
            ZtNetwork_Stop();
        }
        platform::clock_use_virtual(false);
    }
    void Make(u32 count) {
        for (u32 i = 0; i < count; ++i) {
            m.push_back(std::make_unique<Machine>());
            hub.Install(&m.back()->net, hub.AddMachine());
        }
    }
    // Puts machine i into the session and returns once it sees count active players. Machine 0
    // creates the session; the others wait for their turn, so with three machines number 2 starts
    // its search after joined has reached 2. This order also keeps two machines from using
    // found_session at the same time.
    bool Enter(u32 i, u32 count) {
        Machine& x = *m[i];
        if (ZtNetwork_Init(2, kApp, 4, x.buffer, kBlock, x.players, nullptr) != 0) return false;
        if (i == 0) {
            if (ZtNetwork_Create("test", "P0", &x.slot, nullptr) != 0) return false;
        } else {
            while (joined < i) hub.Idle();
            ZtNetwork_EnumerateSessions(on_session, 0);
            if (ZtNetwork_Join(&found_session, "P", &x.slot, nullptr) != 0) return false;
        }
        // Counted after Create or Join has returned. A peer may see this player as active earlier
        // than that, which is why the bodies also wait on joined after Enter.
        ++joined;
        while (active_players(x) < count) {
            ZtNetwork_GetPlayerInfo();
            hub.Idle();
        }
        return true;
    }
    // Keeps handling incoming messages after the machine's own call has returned, until count
    // machines have got this far. Without it a peer still in its transfer could wait on a machine
    // that no longer receives.
    void Linger(u32 count) {
        ++finished;
        while (finished < count) {
            if (ZtNetwork_Context()->net_provider) ZtNetwork_Context()->net_provider->Receive(kRecvAll);
            hub.Idle();
        }
    }
    // Machine 0 sends `data` to machine 1, which receives into a buffer of `room` bytes.
    void Transfer(const std::vector<u8>& data, u32 room, int* sent, int* received, std::vector<u8>* out,
                  const LoopbackFaults& faults = {}) {
        Make(2);
        out->assign(room, 0);
        hub.Run({[&] {
                     ZtNetworkScope scope(&m[0]->net);
                     ASSERT_TRUE(Enter(0, 2));
                     while (joined < 2) hub.Idle();
                     // Faults and tracing start after both machines have joined, so session setup
                     // runs over a link without these faults.
                     hub.SetFaults(faults);
                     hub.SetTracing(true);
                     *sent = ZtNetwork_Send(1, data.data(), static_cast<u32>(data.size()));
                     Linger(2);
                 },
                 [&] {
                     ZtNetworkScope scope(&m[1]->net);
                     ASSERT_TRUE(Enter(1, 2));
                     *received = ZtNetwork_Receive(0, out->data(), room);
                     Linger(2);
                 }});
    }
    // The bulk commands in the order sent, with the sender ("0:RTS", "1:CTS 0-3", ...).
    std::vector<std::string> Commands() const {
        static const char* const names[] = {"RTS", "CTS", "DATA", "END", "ABORT"};
        std::vector<std::string> out;
        for (const auto& r : hub.trace()) {
            // Commands above 4 are left out, which also keeps the index inside the five names;
            // their order has to match the command numbers.
            if (r.type != kMsgUnidirectional || r.command > 4) continue;
            std::string s = std::to_string(r.from_machine) + ":" + names[r.command];
            // A page message has 12 bytes ahead of its data: a 4-byte header, the command and the
            // page number. A message of 524 bytes is therefore listed as "DATA 512". CTS entries
            // carry no page range here; a test that needs it reads r.arg.
            if (r.command == kBulkData) s += " " + std::to_string(r.size - 12);
            out.push_back(s);
        }
        return out;
    }
};

TEST_F(Bulk, OnePageGoesInOneWindow) {
    // Exactly one page: the transfer must end after it, with no empty page behind it and no second
    // grant.
    const std::vector<u8> data = pattern(512, 1);
    int sent = 0, received = 0;
    std::vector<u8> out;
    Transfer(data, 512, &sent, &received, &out);
    EXPECT_EQ(sent, 0);
    EXPECT_EQ(received, 512);
    EXPECT_EQ(out, data);
    EXPECT_EQ(Commands(), (std::vector<std::string>{"0:RTS", "1:CTS", "0:DATA 512", "1:END"}));
}

TEST_F(Bulk, WindowsGrantFourPagesAndTheLastCarriesTheRest) {
    // 2049 is 4 * 512 + 1, so there are five pages and page 4 holds a single byte.
    const std::vector<u8> data = pattern(2049, 2);
    int sent = 0, received = 0;
    std::vector<u8> out;
    Transfer(data, 4096, &sent, &received, &out);
    EXPECT_EQ(sent, 0);
    EXPECT_EQ(received, 2049);
    // The buffer has room for 4096 bytes, so it is cut to the received size before the comparison.
    out.resize(2049);
    EXPECT_EQ(out, data);
    EXPECT_EQ(Commands(),
              (std::vector<std::string>{"0:RTS", "1:CTS", "0:DATA 512", "0:DATA 512", "0:DATA 512",
                                        "0:DATA 512", "1:CTS", "0:DATA 1", "1:END"}));
    std::vector<std::pair<u32, u32>> grants;
    for (const auto& r : hub.trace())
        if (r.type == kMsgUnidirectional && r.command == kBulkCts) grants.emplace_back(r.arg[0], r.arg[1]);
    // A grant names its first and last page, both included: pages 0 to 3, then page 4 alone.
    EXPECT_EQ(grants, (std::vector<std::pair<u32, u32>>{{0, 3}, {4, 4}}));
}

TEST_F(Bulk, ATooSmallBufferAbortsBothSides) {
    const std::vector<u8> data = pattern(1000, 3);
    // The room of 999 is one byte short of the 1000 offered. The receiver refuses at the RTS, so
    // no page is sent, and it returns 0 while the sender gets -1. Starting received at -5 shows
    // that the 0 really came from the call.
    int sent = 0, received = -5;
    std::vector<u8> out;
    Transfer(data, 999, &sent, &received, &out);
    EXPECT_EQ(sent, -1);
    EXPECT_EQ(received, 0);
    EXPECT_EQ(Commands(), (std::vector<std::string>{"0:RTS", "1:ABORT"}));
}

TEST_F(Bulk, LargeBlockArrivesIntactWhenTheTransportResends) {
    // 1382437 bytes make 2701 pages, the last with 37 bytes, and so 676 windows of up to four
    // pages.
    const std::vector<u8> data = pattern(1382437, 4);
    LoopbackFaults f;
    f.guaranteed_loss = 150;
    f.delay_max_ms = 20;
    int sent = 0, received = 0;
    std::vector<u8> out;
    Transfer(data, static_cast<u32>(data.size()), &sent, &received, &out, f);
    EXPECT_EQ(sent, 0);
    EXPECT_EQ(received, static_cast<int>(data.size()));
    EXPECT_TRUE(out == data);
}

TEST_F(Bulk, LostPagesAreGrantedAgainOnATransportWithoutAcknowledgement) {
    const std::vector<u8> data = pattern(200000, 5);
    LoopbackFaults f;
    f.raw_guaranteed = true;
    f.loss = 30;
    f.duplicate = 30;
    int sent = 0, received = 0;
    std::vector<u8> out;
    Transfer(data, static_cast<u32>(data.size()), &sent, &received, &out, f);
    // Confirms that the faults really struck; without losses and duplicates the intact result
    // would prove nothing about recovery.
    EXPECT_GT(hub.lost(), 5u);
    EXPECT_GT(hub.duplicated(), 5u);
    EXPECT_EQ(sent, 0);
    EXPECT_EQ(received, static_cast<int>(data.size()));
    EXPECT_TRUE(out == data);
}

TEST_F(Bulk, AGrantBeyondTheLastPageStopsTheSender) {
    Make(2);
    // Three pages, numbered 0 to 2, so the forged grant for pages 5 to 8 lies wholly outside the
    // block.
    const std::vector<u8> data = pattern(3 * 512, 6);
    int sent = 0;
    hub.Run({[&] {
                 ZtNetworkScope scope(&m[0]->net);
                 ASSERT_TRUE(Enter(0, 2));
                 while (joined < 2) hub.Idle();
                 sent = ZtNetwork_Send(1, data.data(), static_cast<u32>(data.size()));
                 Linger(2);
             },
             [&] {
                 ZtNetworkScope scope(&m[1]->net);
                 ASSERT_TRUE(Enter(1, 2));
                 ZkNetwork& n = *ZtNetwork_Context();
                 while (!n.bulk_arrived) n.net_provider->Receive(kRecvAll);
                 u8 cts[16];
                 const u32 words[3] = {kBulkCts, 5, 8};
                 // The stub is told the 12 bytes that follow its 4-byte header, which makes the 16
                 // bytes of cts. The three words are the command, the first page and the last
                 // page.
                 ServiceProvider::EncodeMessageStub(cts, 12, kMsgUnidirectional, 0);
                 std::memcpy(cts + 4, words, 12);
                 n.net_provider->Send(0, cts);
                 Linger(2);
             }});
    EXPECT_EQ(sent, -1);
}

TEST_F(Bulk, BulkMessagesFromAThirdMachineAreIgnored) {
    Make(3);
    const std::vector<u8> data = pattern(5000, 7);
    std::vector<u8> out(5000);
    int sent = 0, received = 0;
    std::vector<std::function<void()>> bodies;
    for (u32 i = 0; i < 3; ++i)
        bodies.push_back([&, i] {
            ZtNetworkScope scope(&m[i]->net);
            ASSERT_TRUE(Enter(i, 3));
            while (joined < 3) hub.Idle();
            if (i == 0) sent = ZtNetwork_Send(1, data.data(), static_cast<u32>(data.size()));
            if (i == 1) received = ZtNetwork_Receive(0, out.data(), static_cast<u32>(out.size()));
            if (i == 2) {
                // An ABORT to the sender and a stray page to the receiver.
                u8 abort[8];
                const u32 command = kBulkAbort;
                ServiceProvider::EncodeMessageStub(abort, 4, kMsgUnidirectional, 0);
                std::memcpy(abort + 4, &command, 4);
                m[2]->net.net_provider->Send(0, abort);
                // 4 header bytes, two words and one data byte make 13. Page 0 is also a page of
                // the real transfer, so accepting this one would put 0xEE into the output, just as
                // accepting the ABORT would end the send early.
                u8 page[13];
                const u32 words[2] = {kBulkData, 0};
                ServiceProvider::EncodeMessageStub(page, 9, kMsgUnidirectional, 0);
                std::memcpy(page + 4, words, 8);
                page[12] = 0xEE;
                m[2]->net.net_provider->Send(1, page);
            }
            Linger(3);
        });
    hub.Run(bodies);
    EXPECT_EQ(sent, 0);
    EXPECT_EQ(received, 5000);
    EXPECT_TRUE(out == data);
}

TEST_F(Bulk, BadSlotsAndSilenceFail) {
    Make(2);
    int bad_slot = 0, inactive = 0, silent = -5;
    u32 waited = 0;
    hub.Run({[&] {
                 ZtNetworkScope scope(&m[0]->net);
                 ASSERT_TRUE(Enter(0, 2));
                 u8 b[4] = {};
                 // The network was set up for 4 players, so slot 4 is out of range, while slot 3
                 // is in range but nobody has joined there. Both sends return -1.
                 bad_slot = ZtNetwork_Send(4, b, 4);
                 inactive = ZtNetwork_Send(3, b, 4);
                 Linger(2);
             },
             [&] {
                 ZtNetworkScope scope(&m[1]->net);
                 ASSERT_TRUE(Enter(1, 2));
                 u8 b[16];
                 const u32 start = platform::clock_millis();
                 silent = ZtNetwork_Receive(0, b, sizeof b); // nobody sends
                 waited = platform::clock_millis() - start;
                 Linger(2);
             }});
    EXPECT_EQ(bad_slot, -1);
    EXPECT_EQ(inactive, -1);
    EXPECT_EQ(silent, 0);
    // The silent receive gives up after 50 seconds of virtual time, with 100 ms allowed for the
    // step in which it notices.
    EXPECT_GE(waited, 50000u);
    EXPECT_LE(waited, 50100u);
}

} // namespace
