// The IPX service provider between machines of one process over loopback UDP: the decoding
// place, hosting, finding and joining, the player tables and their acknowledged updates,
// guaranteed and plain data (also over a relay that loses packets), the receive queue, leaving
// and the removal of silent players; and its creation through the network library.
#include "library/network/ipx_service_provider.h"
#include "library/network/network.h"

#include "ipx_machines.h"
#include "tests/packed_value.h"

#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

// The two identifiers differ only in their third number, 7 against 8, so wherever one game is told
// from the other it is on that number alone.
constexpr NetAppId kIpxApp{{0x1234, 0xABCDEF, 7, 0}};
constexpr NetAppId kOtherApp{{0x1234, 0xABCDEF, 8, 0}};

// ---------------------------------------------------------------------------------------
// Decoding

std::vector<u8> bytes_of(const void* p, size_t n) {
    const u8* b = static_cast<const u8*>(p);
    return std::vector<u8>(b, b + n);
}

// Builds a record that counts as in use: a nonzero socket is what marks it so, and a freed record
// has socket 0. The last node byte is id + 1, which gives records with different ids different
// addresses. The rest stays zero.
IPXPlayerRecord record(u32 id, const char* name, u16 socket) {
    IPXPlayerRecord r{};
    r.id = id;
    net_copy_text(r.name, name, kNetNameSize);
    r.address.socket = socket;
    r.address.node[5] = static_cast<u8>(id + 1);
    return r;
}

// Starts from one packet that decodes, then breaks one thing at a time, so that each refusal can
// be put down to a single check. Afterwards the data and host player kinds get their own limits,
// and a table covers the exact size of each kind.
TEST(IPXDecode, EveryKindWithItsSizeAndChecks) {
    IPXSystemMessage sys{};
    // Tags are four bytes with no terminator, so they are copied by length and not as strings.
    std::memcpy(sys.tag, "QZSA", 4);
    sys.app = kIpxApp;
    sys.sender = 1;
    sys.sequence = 9;
    sys.record = record(2, "bob", 0x4000);
    IPXMessage m;
    ASSERT_EQ(IPXDecodeMessage(reinterpret_cast<u8*>(&sys), sizeof sys, kIpxApp, &m), 1);
    EXPECT_EQ(m.kind, kIPXSystemAdd);
    EXPECT_EQ(m.sequence, 9);
    EXPECT_EQ(v(m.records[0].id), 2u);

    // The offsets follow from the packet layout: tag at 0, sender at 4, sequence at 8, identifier
    // at 12, record at 28. Within the record the name starts at 4 and the socket at 36, giving
    // bytes 32 and 64 of the packet. Byte 20 is therefore the first byte of the identifier's third
    // number.
    struct Case {
        const char* what;
        std::function<void(std::vector<u8>&)> spoil;
    } cases[] = {
        {"one byte short", [](std::vector<u8>& b) { b.pop_back(); }},
        {"one byte long", [](std::vector<u8>& b) { b.push_back(0); }},
        {"another game's identifier", [](std::vector<u8>& b) { b[20] ^= 1; }},
        {"unknown tag", [](std::vector<u8>& b) { b[3] = 'X'; }},
        {"sender out of range", [](std::vector<u8>& b) { b[4] = 32; }},
        {"record id out of range", [](std::vector<u8>& b) { b[28] = 40; }},
        {"name without terminator", [](std::vector<u8>& b) { std::memset(b.data() + 32, 'a', 32); }},
        {"added record not in use", [](std::vector<u8>& b) { b[64] = b[65] = 0; }},
    };
    for (const Case& c : cases) {
        // Each case spoils a fresh copy. If the copy were shared, an earlier fault would go on
        // causing the refusal and hide a check that no longer works.
        std::vector<u8> b = bytes_of(&sys, sizeof sys);
        c.spoil(b);
        EXPECT_EQ(IPXDecodeMessage(b.data(), static_cast<u32>(b.size()), kIpxApp, &m), 0) << c.what;
    }

    // Data: no identifier, the library message bounded by its header.
    IPXDataPacket d{};
    std::memcpy(d.tag, "QZDN", 4);
    d.sender = 3;
    // 530 bytes of payload and the 4-byte message header make 534, which with the 12 bytes in
    // front fill the 546-byte packet exactly.
    ServiceProvider::EncodeMessageStub(d.message, 530, kMsgUserData, 0);
    // Decoded under the other game's identifier on purpose: data packets carry none, so the
    // identifier passed in must not matter here.
    ASSERT_EQ(IPXDecodeMessage(reinterpret_cast<u8*>(&d), sizeof d, kOtherApp, &m), 1);
    EXPECT_EQ(m.message_length, 534u);
    // Only the length stated in the header changes, the packet is still 546 bytes. 4 + 531 = 535
    // would reach one byte past its end, so the stated length has to be checked against the room
    // and not just the packet size.
    ServiceProvider::EncodeMessageStub(d.message, 531, kMsgUserData, 0);
    EXPECT_EQ(IPXDecodeMessage(reinterpret_cast<u8*>(&d), sizeof d, kIpxApp, &m), 0);

    // Host players: an in-use record in a page is checked, free slots are ignored.
    IPXHostPlayers hp{};
    std::memcpy(hp.info.tag, "QZHP", 4);
    hp.info.app = kIpxApp;
    hp.info.players = 2;
    hp.info.max_players = 4;
    hp.records[0] = record(0, "alice", 0x4000);
    hp.records[1] = record(1, "bob", 0x4001);
    ASSERT_EQ(IPXDecodeMessage(reinterpret_cast<u8*>(&hp), sizeof hp, kIpxApp, &m), 1);
    EXPECT_EQ(m.kind, kIPXHostPlayers);
    hp.info.max_players = 33;
    EXPECT_EQ(IPXDecodeMessage(reinterpret_cast<u8*>(&hp), sizeof hp, kIpxApp, &m), 0);
    // The limit goes back to a good value so that the next refusal can come only from the record's
    // id.
    hp.info.max_players = 4;
    hp.records[1].id = 99;
    EXPECT_EQ(IPXDecodeMessage(reinterpret_cast<u8*>(&hp), sizeof hp, kIpxApp, &m), 0);

    // The sizes of every kind.
    const struct {
        const char* tag;
        // Sizes must match exactly. QZHP, for example, is the 82 bytes of QZHI followed by a page
        // of six 56-byte records: 82 + 6 * 56 = 418.
        u32 size;
    } sizes[] = {{"QZQH", 86}, {"QZHI", 82}, {"QZQP", 86}, {"QZHP", 418}, {"QZCJ", 142}, {"QZNP", 138},
                 {"QZSA", 84}, {"QZSD", 84}, {"QZSK", 84}, {"QZDG", 546}, {"QZDN", 546}, {"QZDA", 12}};
    for (const auto& s : sizes) {
        // Starts from zeros and fills in only what a kind needs to be accepted, so the lines below
        // also show the least that each kind must carry.
        std::vector<u8> b(s.size, 0);
        std::memcpy(b.data(), s.tag, 4);
        const bool data = std::string(s.tag) == "QZDG" || std::string(s.tag) == "QZDN";
        // The identifier takes bytes 12 to 27. QZDA ends at 12, so copying there would run past
        // the vector, and in the two data kinds those bytes already belong to the library message.
        if (s.size >= 28 && !data) std::memcpy(b.data() + 12, &kIpxApp, 16);
        if (std::string(s.tag) == "QZHI" || std::string(s.tag) == "QZHP") b[70] = 4;
        if (std::string(s.tag) == "QZNP") {
            b[70] = 4;
            b[82 + 36] = 1; // the record is in use
        }
        // 28 + 36 is the record's socket, so this marks it as in use. QZSD and QZSK are expected
        // to decode with an all-zero record: of the three system kinds only the adding one needs a
        // record in use.
        if (std::string(s.tag) == "QZSA") b[28 + 36] = 1;
        // The record of a QZCJ follows 86 bytes of header, so its socket is at 86 + 36 = 122.
        if (std::string(s.tag) == "QZCJ") b[122] = 1;
        EXPECT_EQ(IPXDecodeMessage(b.data(), s.size, kIpxApp, &m), 1) << s.tag;
        EXPECT_EQ(IPXDecodeMessage(b.data(), s.size - 1, kIpxApp, &m), 0) << s.tag;
    }
}

TEST(IPXDecode, ServiceNames) {
    char name[48];
    IPXServiceName(kIpxApp, name);
    // The four numbers are written in lower-case hexadecimal without leading zeros, and each ends
    // with a dot, the last one included.
    EXPECT_STREQ(name, "QZ.XV.1234.abcdef.7.0.");
    // Names are compared by the value of their groups, not letter by letter: upper case and a
    // leading zero still match. The form is strict all the same: the last dot, a digit in each
    // group and only hexadecimal digits are required. 100000000 is nine digits, one more than 32
    // bits can hold.
    struct Case {
        const char* name;
        bool matches;
    } cases[] = {
        {"QZ.XV.1234.abcdef.7.0.", true},
        {"QZ.XV.1234.ABCDEF.7.0.", true},
        {"QZ.XV.01234.abcdef.7.0.", true},
        {"QZ.XV.1234.abcdef.8.0.", false},
        {"QZ.XV.1234.abcdef.7.0", false},
        {"QZ.XV.1234.abcdef.7..", false},
        {"QZ.XW.1234.abcdef.7.0.", false},
        {"QZ.XV.000000000000000000001234.abcdef.7.0.", false}, // a group longer than 19
        {"QZ.XV.1234.abcdeg.7.0.", false},
        {"QZ.XV.100000000.abcdef.7.0.", false},
    };
    // 48 is the size of a name field and not the length of these strings, which are shorter, so
    // the matcher has to stop at the terminator.
    for (const Case& c : cases) EXPECT_EQ(IPXServiceNameMatches(c.name, 48, kIpxApp), c.matches) << c.name;
    // No terminator within the 48 bytes: the name must be refused without looking for one further
    // on.
    char unterminated[48];
    std::memset(unterminated, 'Q', sizeof unterminated);
    EXPECT_FALSE(IPXServiceNameMatches(unterminated, 48, kIpxApp));
}

// ---------------------------------------------------------------------------------------
// Machines

struct IpxMachine {
    IPXServiceProvider sp;
    // Holds a session only once have_found is true. Find fills both, and Join takes the entry from
    // here.
    NetSessionEntry found{};
    bool have_found = false;
};

// The search callback captures nothing, so its result needs a place outside the test body.
bool stranger_found = false;

// Machine i is the pair m[i] and machines->nodes[i]. A provider has to be used while its node is
// the current one, which Run arranges on the body's thread and TearDown repeats for the
// destructors.
struct Session : ::testing::Test {
    std::unique_ptr<IpxMachines> machines;
    std::vector<std::unique_ptr<IpxMachine>> m;
    void Make(u32 count) {
        machines = std::make_unique<IpxMachines>(count);
        ASSERT_TRUE(machines->ready());
        for (u32 i = 0; i < count; ++i) m.push_back(std::make_unique<IpxMachine>());
    }
    // Runs on the main thread, which has no machine number, so an idle driver moves the clock on a
    // millisecond itself instead of waiting for a turn. A provider that waits for an answer while
    // leaving therefore still reaches its time limit, although no body runs any more.
    void TearDown() override {
        // A machine left in a session leaves it now, with its own driver.
        for (size_t i = 0; i < m.size(); ++i) {
            platform::ipx_node_set_current(machines->nodes[i]);
            m[i].reset();
        }
        platform::ipx_node_set_current(nullptr);
        m.clear();
        // Comes last because it destroys the nodes, which the providers need until they are gone.
        machines.reset();
    }
    // Looks for a session of the host until one turns up (bounded).
    static bool Find(IpxMachine& x) {
        // The callback has no captures and finds its machine through this pointer. Being
        // thread-local it is separate for each body, so two machines can search in alternating
        // turns without writing into each other's entry.
        static thread_local IpxMachine* target = nullptr;
        target = &x;
        // Ends after at most 400 searches, and makes none if a session was found earlier.
        for (int i = 0; i < 400 && !x.have_found; ++i) {
            x.sp.Enumerate(
                [](NetSessionEntry* e, u32) {
                    // Copied because the entry is used for listing players and joining long after
                    // the callback has returned. If one search lists several sessions, the last
                    // one stays.
                    target->found = *e;
                    target->have_found = true;
                },
                0);
            // Gives turns away so that the relay and the host can carry and answer the request
            // before the next one goes out.
            for (int k = 0; k < 5; ++k) x.sp.driver().Relinquish();
        }
        return x.have_found;
    }
    // Bodies share plain flags because only the one holding the turn runs, and the turn passes
    // under the harness's mutex. A waiting loop must call the provider, the driver or Yield in
    // each round: otherwise it keeps the turn, and the body that would raise the flag never runs.
    // The limit counts ticks of the virtual clock.
    static void ServeUntil(IpxMachine& x, const volatile bool& done, u32 limit_ticks = 6000) {
        const u32 start = platform::clock_ticks();
        while (!done && platform::clock_ticks() - start < limit_ticks) x.sp.Service();
    }
    // Empties the receive queue and returns the number of messages. Without a vector they are
    // thrown away, which tests use to clear notices they do not want to count later.
    static u32 Drain(IpxMachine& x, std::vector<std::vector<u8>>* out = nullptr) {
        u32 n = 0;
        for (;;) {
            u8 buffer[kIPXMessageMax];
            // The size is room on the way in and message length on the way out, so it is set anew
            // for each read. Left alone, a short message would shrink the room for the next.
            u32 size = sizeof buffer, sender = 0;
            if (!x.sp.ReadMessage(&sender, buffer, &size)) break;
            if (out) out->emplace_back(buffer, buffer + size);
            ++n;
        }
        return n;
    }
};

using IPXSession = Session;

// The host is player 0 and the flags fix the order of joining, so that bob is 1 and carol 2. The
// fourth machine belongs to another game and searches while the session is up.
TEST_F(IPXSession, HostFindJoinAndTheTablesAgree) {
    Make(4);
    volatile bool joined_b = false, joined_c = false, done = false;
    std::vector<NetPlayerEntry> listed;
    // Set here because a file-level flag would otherwise keep its value when the test is repeated
    // in one process.
    stranger_found = false;
    machines->Run({
        [&] {
            ASSERT_EQ(m[0]->sp.Init(kIpxApp, 0, nullptr, 0), 0);
            ASSERT_EQ(m[0]->sp.Start("dungeon", "alice", 4, nullptr), 0);
            EXPECT_EQ(m[0]->sp.role(), IPXServiceProvider::kRoleHost);
            ServeUntil(*m[0], done);
            EXPECT_EQ(m[0]->sp.records_in_use(), 3u);
            std::vector<std::vector<u8>> notices;
            // Serving does not read the queue, so both notices have waited here since the joins.
            Drain(*m[0], &notices);
            ASSERT_EQ(notices.size(), 2u); // bob and carol were added
            // A library message begins with a four-byte header whose last byte is the kind. What
            // follows starts at byte 4, which in a removal notice is the player's number.
            EXPECT_EQ(notices[0][3], kMsgAddPlayer);
            m[0]->sp.Release();
        },
        [&] {
            IpxMachine& x = *m[1];
            ASSERT_EQ(x.sp.Init(kIpxApp, 0, nullptr, 0), 0);
            ASSERT_TRUE(Find(x));
            EXPECT_STREQ(x.found.name, "dungeon");
            static thread_local std::vector<NetPlayerEntry>* out = nullptr;
            out = &listed;
            // This form asks the host for the players of a found session before joining it, so the
            // list holds alice alone.
            ASSERT_EQ(x.sp.Enumerate(
                          &x.found, [](NetPlayerEntry* e, u32) { out->push_back(*e); }, 0),
                      0);
            ASSERT_EQ(x.sp.Join(&x.found, "bob", nullptr), 0);
            EXPECT_EQ(x.sp.local_player_id(), 1u);
            // Raised only after the join is complete. Carol waits for it, and if she came first
            // the two would swap numbers.
            joined_b = true;
            // Carol joins later: bob hears of her through the host's acknowledged notice.
            const u32 start = platform::clock_ticks();
            while (x.sp.records_in_use() < 3 && platform::clock_ticks() - start < 3000) x.sp.Service();
            EXPECT_EQ(x.sp.records_in_use(), 3u);
            EXPECT_NE(x.sp.FindPlayer(2), nullptr);
            while (!done) x.sp.Service();
            x.sp.Release();
        },
        [&] {
            IpxMachine& x = *m[2];
            ASSERT_EQ(x.sp.Init(kIpxApp, 0, nullptr, 0), 0);
            while (!joined_b) x.sp.driver().Relinquish();
            ASSERT_TRUE(Find(x));
            ASSERT_EQ(x.sp.Join(&x.found, "carol", nullptr), 0);
            EXPECT_EQ(x.sp.local_player_id(), 2u);
            EXPECT_EQ(x.sp.player_count(), 3u);
            const NetPlayerEntry* host = x.sp.FindPlayer(0);
            ASSERT_NE(host, nullptr);
            EXPECT_EQ(host->is_host, 1u);
            EXPECT_STREQ(host->name, "alice");
            EXPECT_EQ(x.sp.FindPlayer(2)->is_local, 1u);
            joined_c = true;
            const u32 start = platform::clock_ticks();
            while (platform::clock_ticks() - start < 300) x.sp.Service(); // acknowledge what comes
            done = true;
            x.sp.Release();
        },
        [&] {
            // Another game on the network: its searches list nothing.
            IpxMachine& x = *m[3];
            ASSERT_EQ(x.sp.Init(kOtherApp, 0, nullptr, 0), 0);
            while (!joined_c) {
                // Searches go on until carol has joined, so they overlap the time in which
                // kIpxApp's session can be found.
                x.sp.Enumerate([](NetSessionEntry*, u32) { stranger_found = true; }, 0);
                x.sp.driver().Relinquish();
            }
            x.sp.Release();
        },
    });
    // Run has joined the threads by now, so what the bodies wrote can be read here.
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_STREQ(listed[0].name, "alice");
    EXPECT_EQ(listed[0].is_host, 1u);
    EXPECT_FALSE(stranger_found);
}

// Host and one client in a session; the bodies go on from there.
struct Pair {
    Session& t;
    // Client does not raise this. The body does so when the host may go on, which can be well
    // after the join, as in the test of the silent player.
    volatile bool joined = false;
    Pair(Session& s) : t(s) {}
    void Host(const char* name = "alice", u32 most = 4) {
        ASSERT_EQ(t.m[0]->sp.Init(kIpxApp, 0, nullptr, 0), 0);
        ASSERT_EQ(t.m[0]->sp.Start("dungeon", name, most, nullptr), 0);
    }
    // The index must be that of the machine whose body makes the call, since the provider works
    // with the node current on that thread. The host has to be machine 0.
    void Client(u32 i, const char* name) {
        IpxMachine& x = *t.m[i];
        ASSERT_EQ(x.sp.Init(kIpxApp, 0, nullptr, 0), 0);
        ASSERT_TRUE(Session::Find(x));
        ASSERT_EQ(x.sp.Join(&x.found, name, nullptr), 0);
    }
};

// The fill covers the whole buffer, then the header overwrites the first four bytes. The payload
// therefore starts at byte 4, and that byte tells messages apart.
std::vector<u8> user_message(u32 payload, u8 fill) {
    std::vector<u8> b(4 + payload, fill);
    ServiceProvider::EncodeMessageStub(b.data(), payload, kMsgUserData, 0);
    return b;
}

TEST_F(IPXSession, GuaranteedDataArrivesOnceOverALossyRelay) {
    Make(2);
    // The relay loses the first two transmissions of each guaranteed packet and the first
    // acknowledgement of each: the sender resends, the receiver acknowledges the duplicate
    // again but delivers it once.
    u32 dg_seen = 0, da_seen = 0;
    // The tag follows the 30-byte IPX header, so anything under 34 bytes cannot hold one. For each
    // guaranteed packet, transmissions 0 and 1 are lost, 2 arrives and its acknowledgement is
    // lost, 3 arrives as a duplicate and its acknowledgement gets through. That is four
    // transmissions and two acknowledgements, so both counters are back at the start of their
    // cycle for the next packet.
    machines->relay.SetDropFilter([&](const u8* d, u32 size) {
        if (size < 34) return false;
        if (std::memcmp(d + 30, "QZDG", 4) == 0) return (dg_seen++ % 4) < 2;
        if (std::memcmp(d + 30, "QZDA", 4) == 0) return (da_seen++ % 2) == 0;
        return false;
    });
    Pair p(*this);
    volatile bool done = false;
    std::vector<std::vector<u8>> got;
    machines->Run({
        [&] {
            p.Host();
            while (!p.joined) m[0]->sp.Service();
            Drain(*m[0]); // the add notice
            for (u8 k = 0; k < 5; ++k) {
                // Length and fill both depend on k, so a lost, repeated or swapped message shows
                // up in the comparison at the end.
                const std::vector<u8> msg = user_message(100 + k, k);
                // The last argument asks for guaranteed delivery. The call returns once the
                // outcome is known: 0 when acknowledged, -1 when it gives up.
                EXPECT_EQ(m[0]->sp.SendMessage(1, msg.data(), 1), 0) << int(k);
            }
            // The largest payload that fits, sent plain. The filter drops only QZDG and QZDA
            // packets, so a single transmission is enough.
            const std::vector<u8> plain = user_message(530, 0xEE);
            EXPECT_EQ(m[0]->sp.SendMessage(1, plain.data(), 0), 0);
            const std::vector<u8> too_long = user_message(531, 0);
            EXPECT_EQ(m[0]->sp.SendMessage(1, too_long.data(), 0), -1);
            EXPECT_EQ(m[0]->sp.SendMessage(5, plain.data(), 0), -1); // no such player
            EXPECT_EQ(m[0]->sp.SendMessage(3, plain.data(), 0), -1); // a free record
            ServeUntil(*m[0], done);
            m[0]->sp.Release();
        },
        [&] {
            p.Client(1, "bob");
            p.joined = true;
            const u32 start = platform::clock_ticks();
            while (got.size() < 6 && platform::clock_ticks() - start < 3000) Drain(*m[1], &got);
            // Reads on after the sixth message, since a duplicate delivered late would otherwise
            // go unnoticed.
            const u32 settle = platform::clock_ticks();
            while (platform::clock_ticks() - settle < 100) Drain(*m[1], &got);
            done = true;
            m[1]->sp.Release();
        },
    });
    // Five packets with two lost transmissions and one lost acknowledgement each come to 15. The
    // check asks only for more than five, enough to show that the filter was at work.
    EXPECT_GT(machines->relay.stats().dropped, 5u);
    ASSERT_EQ(got.size(), 6u);
    for (u8 k = 0; k < 5; ++k) EXPECT_EQ(got[k], user_message(100 + k, k)) << int(k);
    EXPECT_EQ(got[5], user_message(530, 0xEE));
}

// Bob's body returns while he is still in the session. Run then passes over his machine, so
// nothing drives his node and the host's packet stays unanswered.
TEST_F(IPXSession, AGuaranteedSendToASilentPlayerFails) {
    Make(2);
    Pair p(*this);
    machines->Run({
        [&] {
            p.Host();
            while (!p.joined) m[0]->sp.Service();
            const std::vector<u8> msg = user_message(10, 1);
            const u32 start = platform::clock_ticks();
            EXPECT_EQ(m[0]->sp.SendMessage(1, msg.data(), 1), -1);
            // The failure must come from waiting, not from an early refusal: at least 500 ticks of
            // virtual time pass before the send gives up.
            EXPECT_GE(platform::clock_ticks() - start, 500u);
            m[0]->sp.Release();
        },
        [&] {
            p.Client(1, "bob");
            const u32 t = platform::clock_ticks();
            while (platform::clock_ticks() - t < 200) m[1]->sp.Service(); // acknowledge the arrival
            p.joined = true;                                              // and say nothing more
        },
    });
}

TEST_F(IPXSession, AFullReceiveQueueDropsAndReadsInSlotOrder) {
    Make(2);
    Pair p(*this);
    volatile bool sent = false, done = false;
    machines->Run({
        [&] {
            p.Host();
            while (!p.joined) m[0]->sp.Service();
            // One message more than the 32 the queue holds, each marked with its number. They go
            // out plain, so the one that finds no room is not sent again.
            for (u8 k = 0; k < 33; ++k) {
                const std::vector<u8> msg = user_message(8, k);
                m[0]->sp.SendMessage(1, msg.data(), 0);
                // True for k = 7, 15, 23 and 31, so the client gets turns after each batch of
                // eight.
                if (k % 8 == 7) {
                    sent = true; // let the client take these in before the blocks run out
                    for (int i = 0; i < 20; ++i) m[0]->sp.driver().Relinquish();
                }
            }
            sent = true;
            ServeUntil(*m[0], done);
            m[0]->sp.Release();
        },
        [&] {
            p.Client(1, "bob");
            p.joined = true;
            const u32 start = platform::clock_ticks();
            while (platform::clock_ticks() - start < 300) m[1]->sp.Service();
            // The client has only served and read nothing, so the queue is full and the 33rd
            // message is lost.
            EXPECT_EQ(m[1]->sp.queued_messages(), 32u);
            u8 buffer[64];
            // A message here is 4 + 8 = 12 bytes. With room for 4 the peek returns 0, reports the
            // 12 it needs and leaves the message, so a caller can try again with a larger buffer.
            u32 size = 4, sender = 9;
            EXPECT_EQ(m[1]->sp.PeekMessage(&sender, buffer, &size), 0); // too small: left there
            EXPECT_EQ(size, 12u);
            size = sizeof buffer;
            // Peeking does not take the message out: the drain below still finds all 32.
            ASSERT_EQ(m[1]->sp.PeekMessage(&sender, buffer, &size), 1);
            EXPECT_EQ(sender, 0u);
            EXPECT_EQ(buffer[4], 0);
            std::vector<std::vector<u8>> got;
            Drain(*m[1], &got);
            ASSERT_EQ(got.size(), 32u);
            // Blocks are read in their own order, not always in the order of arrival; every
            // message is there once.
            std::vector<bool> seen(33, false);
            // The test does not say which of the 33 was dropped, only that 32 different ones
            // arrived. The bound is checked first because the byte is used as an index.
            for (const auto& g : got) {
                ASSERT_LT(g[4], 33);
                EXPECT_FALSE(seen[g[4]]);
                seen[g[4]] = true;
            }
            done = true;
            m[1]->sp.Release();
        },
    });
}

// Covers both ways out of a session. Carol stops in the proper way and bob must hear of it, then
// bob's thread ends without a word and the host has to remove him itself.
TEST_F(IPXSession, LeavingUpdatesEveryTableAndSilentPlayersAreDropped) {
    Make(3);
    Pair p(*this);
    volatile bool b_in = false, c_gone = false, b_checked = false;
    std::vector<std::vector<u8>> host_notices;
    machines->Run({
        [&] {
            p.Host("alice", 4);
            // Carol leaves: the host hears it from carol.
            const u32 start = platform::clock_ticks();
            // Waits for the flag and for the table. Two records alone would not do, since there
            // are also two before carol has joined.
            while (!(c_gone && m[0]->sp.records_in_use() == 2) && platform::clock_ticks() - start < 8000) {
                m[0]->sp.Service();
                Drain(*m[0], &host_notices);
            }
            while (!b_checked) m[0]->sp.Service();
            EXPECT_EQ(m[0]->sp.records_in_use(), 2u);
            EXPECT_EQ(m[0]->sp.record(2)->address.socket, 0);
            // Bob is silent now: the host's leaving broadcast times out and removes him; the
            // host is then alone, and stopping sends nothing more.
            m[0]->sp.Stop();
            EXPECT_EQ(m[0]->sp.connected(), 0u);
            m[0]->sp.Release();
        },
        [&] {
            p.Client(1, "bob");
            b_in = true;
            const u32 start = platform::clock_ticks();
            while (!c_gone && platform::clock_ticks() - start < 5000) m[1]->sp.Service();
            // Carol's removal reached bob too.
            std::vector<std::vector<u8>> notices;
            // Notices may still be on their way when the flag goes up, so bob reads on for another
            // 200 ticks.
            const u32 t = platform::clock_ticks();
            while (platform::clock_ticks() - t < 200) Drain(*m[1], &notices);
            bool removed = false;
            for (const auto& n : notices)
                if (n[3] == kMsgDeletePlayer && n[4] == 2) removed = true;
            EXPECT_TRUE(removed);
            EXPECT_EQ(m[1]->sp.records_in_use(), 2u);
            b_checked = true;
            // Bob falls silent: his thread ends without leaving.
        },
        [&] {
            while (!b_in) machines->Yield();
            p.Client(2, "carol");
            EXPECT_EQ(m[2]->sp.records_in_use(), 3u);
            // Serves a little first, so that the exchange about carol's own arrival is over before
            // she leaves.
            const u32 t = platform::clock_ticks();
            while (platform::clock_ticks() - t < 100) m[2]->sp.Service();
            m[2]->sp.Stop();
            c_gone = true;
            m[2]->sp.Release();
        },
    });
    bool carol_removed = false;
    for (const auto& n : host_notices)
        if (n[3] == kMsgDeletePlayer && n[4] == 2) carol_removed = true;
    EXPECT_TRUE(carol_removed);
}

// Nobody tells the host that carol is gone. It finds out only when dave's arrival is broadcast and
// her acknowledgement does not come, and then it tells the others.
TEST_F(IPXSession, ASilentPlayerIsDroppedWhenABroadcastGoesUnanswered) {
    Make(4);
    Pair p(*this);
    volatile bool b_in = false, c_silent = false, done = false;
    std::vector<std::vector<u8>> b_notices;
    machines->Run({
        [&] {
            p.Host("alice", 4);
            // The limit is longer than the default because the broadcast must first run out of
            // time waiting for carol.
            ServeUntil(*m[0], done, 20000);
            // Dave's arrival was broadcast; carol never answered and is gone from the table.
            EXPECT_EQ(m[0]->sp.records_in_use(), 3u);
            EXPECT_EQ(m[0]->sp.record(2)->address.socket, 0);
            std::vector<std::vector<u8>> notices;
            Drain(*m[0], &notices);
            bool told = false;
            for (const auto& n : notices)
                if (n[3] == kMsgDeletePlayer && n[4] == 2) told = true;
            EXPECT_TRUE(told); // the host's own game hears of it at once too
            m[0]->sp.Release();
        },
        [&] {
            p.Client(1, "bob");
            b_in = true;
            const u32 start = platform::clock_ticks();
            bool removed = false;
            while (!removed && platform::clock_ticks() - start < 20000) {
                Drain(*m[1], &b_notices);
                // The vector keeps growing between rounds, so each pass looks through all notices
                // so far and not just the new ones.
                for (const auto& n : b_notices)
                    if (n[3] == kMsgDeletePlayer && n[4] == 2) removed = true;
            }
            EXPECT_TRUE(removed);
            EXPECT_EQ(m[1]->sp.FindPlayer(2), nullptr);
            // Dave is number 3 and not 2, because carol's record was still taken when he joined.
            EXPECT_NE(m[1]->sp.FindPlayer(3), nullptr);
            done = true;
            m[1]->sp.Release();
        },
        [&] {
            while (!b_in) machines->Yield();
            p.Client(2, "carol");
            // Carol answers for 200 ticks so that her own arrival is settled, and the first
            // broadcast she misses is dave's.
            const u32 t = platform::clock_ticks();
            while (platform::clock_ticks() - t < 200) m[2]->sp.Service();
            c_silent = true; // carol stops answering
        },
        [&] {
            while (!c_silent) machines->Yield();
            p.Client(3, "dave");
            while (!done) m[3]->sp.Service();
            m[3]->sp.Release();
        },
    });
}

TEST_F(IPXSession, PlayerListsLongerThanAPageComeInPages) {
    Make(8);
    Pair p(*this);
    // Number of the last player to have joined. Player i waits until it reaches i - 1, so they
    // come in one by one and machine i gets record i.
    volatile u32 joined = 0;
    volatile bool done = false;
    std::vector<std::function<void()>> bodies;
    bodies.push_back([&] {
        p.Host("alice", 8);
        ServeUntil(*m[0], done, 30000);
        EXPECT_EQ(m[0]->sp.records_in_use(), 8u);
        m[0]->sp.Release();
    });
    // The index is captured by value, since the bodies run after this loop has ended.
    for (u32 i = 1; i < 8; ++i)
        bodies.push_back([&, i] {
            while (joined < i - 1) machines->Yield();
            char name[8];
            std::snprintf(name, sizeof name, "p%u", i);
            p.Client(i, name);
            // The new player must know the host, all who came before and itself: for i = 6 that is
            // seven records, one more than a page of six holds.
            EXPECT_EQ(m[i]->sp.records_in_use(), i + 1); // read over two pages from the seventh on
            EXPECT_EQ(m[i]->sp.player_count(), i + 1);
            joined = i;
            const u32 start = platform::clock_ticks();
            while (m[i]->sp.records_in_use() < 8 && platform::clock_ticks() - start < 20000)
                m[i]->sp.Service();
            EXPECT_EQ(m[i]->sp.records_in_use(), 8u);
            // The last to join ends the test, after another 200 ticks in which late notices and
            // acknowledgements can still pass.
            if (i == 7) {
                const u32 t = platform::clock_ticks();
                while (platform::clock_ticks() - t < 200) m[i]->sp.Service();
                done = true;
            }
            while (!done) m[i]->sp.Service();
            m[i]->sp.Release();
        });
    machines->Run(bodies);
}

TEST_F(IPXSession, StoppingAloneSendsNothing) {
    Make(1);
    machines->Run({[&] {
        IpxMachine& x = *m[0];
        ASSERT_EQ(x.sp.Init(kIpxApp, 0, nullptr, 0), 0);
        ASSERT_EQ(x.sp.Start("solo", "alice", 4, nullptr), 0);
        // Counted after Start, so that packets sent while the session was set up do not matter.
        const u32 sent = platform::ipx_node_stats(machines->nodes[0]).sent;
        EXPECT_EQ(x.sp.Stop(), 0);
        EXPECT_EQ(platform::ipx_node_stats(machines->nodes[0]).sent, sent);
        // With the session stopped there is nothing to open to new players, so the call fails. In
        // the same way a second Release reports -1.
        EXPECT_EQ(x.sp.AllowNewPlayers(1), -1);
        EXPECT_EQ(x.sp.Release(), 0);
        EXPECT_EQ(x.sp.Release(), -1);
    }});
}

TEST_F(IPXSession, TheNetworkLibraryMakesTheProviderForTheIpxService) {
    Make(1);
    machines->Run({[&] {
        ZkNetwork context;
        ZtNetworkScope scope(&context);
        u8 buffer[4 * 16] = {};
        NetPlayerInfo players[4] = {};
        ASSERT_EQ(ZtNetwork_Init(2, kIpxApp, 4, buffer, 16, players, nullptr), 0);
        EXPECT_NE(dynamic_cast<IPXServiceProvider*>(context.net_provider), nullptr);
        // Starts at 9 so that the 0 expected below can only have been written by the call.
        u32 slot = 9;
        ASSERT_EQ(ZtNetwork_Create("lib", "alice", &slot, nullptr), 0);
        EXPECT_EQ(slot, 0u);
        EXPECT_EQ(ZtNetwork_Stop(), 0);
    }});
}

} // namespace

namespace {

// A node registered at the relay but in no session forges the host's and a player's voice:
// the removal of a player, a fake player added, data naming a player of the session.
// Nobody takes them.
TEST_F(IPXSession, AStrangerSpeaksForNobody) {
    Make(3);
    Pair p(*this);
    // The flags run in a chain: forged packets sent, host has checked, all may leave. Bob stays
    // until the host has checked, since his leaving would change the count there.
    volatile bool forged = false, host_checked = false, done = false;
    std::vector<std::vector<u8>> host_got, client_got;
    machines->Run({
        [&] {
            p.Host();
            while (!p.joined) m[0]->sp.Service();
            Drain(*m[0]); // the add notice
            while (!forged) m[0]->sp.Service();
            const u32 start = platform::clock_ticks();
            while (platform::clock_ticks() - start < 200) m[0]->sp.Service();
            Drain(*m[0], &host_got);
            // The count alone is not enough: taking both the removal of bob and the added player
            // would also leave two. So the notices are looked through after Run as well.
            EXPECT_EQ(m[0]->sp.records_in_use(), 2u);
            host_checked = true;
            while (!done) m[0]->sp.Service();
            m[0]->sp.Release();
        },
        [&] {
            p.Client(1, "bob");
            p.joined = true;
            while (!forged) m[1]->sp.Service();
            const u32 start = platform::clock_ticks();
            while (platform::clock_ticks() - start < 200) m[1]->sp.Service();
            Drain(*m[1], &client_got);
            EXPECT_EQ(m[1]->sp.records_in_use(), 2u);
            EXPECT_EQ(m[1]->sp.FindPlayer(5), nullptr);
            while (!host_checked) m[1]->sp.Service();
            done = true;
            m[1]->sp.Release();
        },
        [&] {
            IpxMachine& x = *m[2];
            ASSERT_EQ(x.sp.Init(kIpxApp, 0, nullptr, 0), 0);
            // Reads the tables of the other machines directly, which works because their bodies
            // stand still during this turn. Both must list bob before his address is copied.
            while (!p.joined || !m[0]->sp.record(1) || m[1]->sp.records_in_use() < 2)
                x.sp.driver().Relinquish();
            const IPXAddress host = m[0]->sp.own_address();
            const IPXAddress bob = m[0]->sp.record(1)->address;
            const IPXAddress me = x.sp.own_address();
            auto system = [&](const char* tag, u32 sender, IPXPlayerRecord r) {
                IPXSystemMessage s{};
                std::memcpy(s.tag, tag, 4);
                s.sender = sender;
                s.sequence = 77;
                s.app = kIpxApp;
                s.record = r;
                return s;
            };
            IPXPlayerRecord bob_record = *m[0]->sp.record(1);
            IPXPlayerRecord fake{};
            fake.id = 5;
            std::strcpy(fake.name, "fake");
            fake.address = me;
            // The forged packets have proper tags and sizes, and the system messages also the
            // game's identifier. Two claim to come from player 0, the host, and one from player 1,
            // bob. Only the address they come from is the stranger's.
            const IPXSystemMessage cut = system("QZSD", 0, bob_record);
            const IPXSystemMessage add = system("QZSA", 0, fake);
            IPXDataPacket data{};
            std::memcpy(data.tag, "QZDG", 4);
            data.sender = 1;
            data.sequence = 9;
            // The data packet carries a library notice that the host has left, so taking it would
            // show up as a removal message in the queue.
            ServiceProvider::EncodeDeletePlayerMessage(data.message, 0);
            for (const IPXAddress* to : {&host, &bob}) {
                x.sp.driver().QueueSend(me.socket, to, &cut, sizeof cut);
                x.sp.driver().QueueSend(me.socket, to, &add, sizeof add);
                x.sp.driver().QueueSend(me.socket, to, &data, sizeof data);
            }
            // QueueSend only lines the packets up. This starts the sending, and the turns given
            // away next let the relay carry them before the flag is raised.
            x.sp.driver().RunQueue();
            for (int k = 0; k < 20; ++k) x.sp.driver().Relinquish();
            forged = true;
            while (!done) x.sp.driver().Relinquish();
            x.sp.Release();
        },
    });
    for (const auto* got : {&host_got, &client_got})
        for (const auto& msg : *got) {
            // The header must be complete before its kind can be read at byte 3.
            ASSERT_GE(msg.size(), 4u);
            EXPECT_NE(msg[3], kMsgDeletePlayer);
            EXPECT_NE(msg[3], kMsgAddPlayer);
        }
}

} // namespace
