/*
 * Exercises the serial network provider at three levels: frame bytes alone, one machine whose
 * cable end is played by the test, and two machines joined by an in-memory cable. The one-machine
 * tests inject frames through a probe, while a pump hook collects what the machine sends and
 * answers it with acknowledgements. The two-machine tests run one function per machine and share a
 * `done` counter, so that neither side stops receiving while the other still needs it. Both
 * fixtures switch to a virtual clock set to zero, which makes the timeouts of many seconds
 * measurable in exact bounds. Network calls act on the context made current by a `ZtNetworkScope`,
 * so a scope has to exist before Init and until Stop.
 */
#include "library/network/serial_sp.h"

#include "library/network/network.h"
#include "platform/clock.h"
#include "platform/pump.h"
#include "platform/serial.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace platform;

namespace {

constexpr NetAppId kSerialApp{{1, 2, 3, 4}};
// Bytes per player in an exchange. The receive buffers hold two such blocks back to back, so
// player s starts at s * 20.
constexpr u32 kSerialBlock = 20;

// Encodes into a buffer larger than needed and cuts it to the returned size. The encoder reports
// failure as 0, which would come out here as an empty vector.
std::vector<u8> frame(u8 kind, u8 sequence, const std::vector<u8>& message) {
    std::vector<u8> out(kSerialMaxGuaranteed + 8);
    const u32 n = serial_encode_frame(kind, sequence, message.data(), static_cast<u32>(message.size()),
                                      out.data(), static_cast<u32>(out.size()));
    out.resize(n);
    return out;
}

// The length given to the stub counts the payload only, so the vector is 4 bytes longer than
// `length`. The stub is written after the fill and replaces its first four bytes, which leaves the
// first payload byte at index 4.
std::vector<u8> serial_user_message(u32 length, u8 fill) {
    std::vector<u8> m(4 + length, fill);
    ServiceProvider::EncodeMessageStub(m.data(), length, kMsgUserData, 0);
    return m;
}

// ---------------------------------------------------------------------------------------
// Frames

TEST(SerialFrames, LayoutAndChecksum) {
    const std::vector<u8> msg = serial_user_message(2, 0xAA);
    const std::vector<u8> ack = frame(kFrameAck, 7, {});
    ASSERT_EQ(ack.size(), 7u);
    EXPECT_EQ(ack[0], 0x04);
    EXPECT_EQ(ack[3], 0x38);
    EXPECT_EQ(ack[4], 7);
    // The checksum is the plain sum of the bytes before it, header and sequence included, stored
    // low byte first. Here 4 + 62 + 190 + 56 + 7 = 319 = 0x013F, so the frame ends in 0x3F, 0x01.
    const u16 sum = 0x04 + 0x3E + 0xBE + 0x38 + 7;
    EXPECT_EQ(ack[5], sum & 0xFF);
    EXPECT_EQ(ack[6], sum >> 8);
    // Plain frames carry no sequence byte: 4 header, 6 message (4 stub + 2 payload) and 2 checksum
    // bytes make 12. The guaranteed form below has one more, at index 4, between header and
    // message.
    const std::vector<u8> plain = frame(kFramePlain, 0, msg);
    EXPECT_EQ(plain.size(), 4u + 6 + 2);
    EXPECT_EQ(plain[0], 0x1B);
    const std::vector<u8> g = frame(kFrameGuaranteed, 3, msg);
    EXPECT_EQ(g.size(), 4u + 1 + 6 + 2);
    EXPECT_EQ(g[0], 0x1E);
    EXPECT_EQ(g[4], 3);
    // The largest guaranteed message fills its limit exactly: 4 header + 1 sequence + 1028 message
    // + 2 checksum = 1035 bytes. With room for one byte less the encoder must return 0 instead of
    // a shortened frame.
    std::vector<u8> big(kSerialMaxGuaranteed + 8);
    const std::vector<u8> largest = serial_user_message(1024, 1);
    EXPECT_EQ(
        serial_encode_frame(kFrameGuaranteed, 0, largest.data(), 1028, big.data(), kSerialMaxGuaranteed),
        kSerialMaxGuaranteed);
    EXPECT_EQ(
        serial_encode_frame(kFrameGuaranteed, 0, largest.data(), 1028, big.data(), kSerialMaxGuaranteed - 1),
        0u);
}

// One byte stream and the state the receiver should be in after its last byte. `kind` and `length`
// are compared only when `complete` is true, so the rejected cases leave them 0.
struct ReceiverCase {
    const char* name;
    std::vector<u8> bytes;
    bool complete;
    u8 kind;
    u32 length;
};

TEST(SerialFrames, ReceiverTakesGoodFramesAndDropsDamagedOnes) {
    const std::vector<u8> msg = serial_user_message(5, 0x42);
    std::vector<u8> bad_sum = frame(kFramePlain, 0, msg);
    // Flips a bit in the high checksum byte, so header and message are intact and only the sum can
    // reject the frame.
    bad_sum.back() ^= 1;
    std::vector<u8> bad_header = frame(kFrameGuaranteed, 0, msg);
    bad_header[2] = 0;
    // A valid plain header followed by a little-endian stub announcing 1026 bytes, one more than
    // the 1025 that the "largest announced" case accepts.
    std::vector<u8> oversize = {0x1B, 0x9C, 0x52, 0x8F};
    const u32 word = 1026;
    for (int i = 0; i < 4; ++i) oversize.push_back(static_cast<u8>(word >> (8 * i)));
    // The noise holds a plain header broken off at its third byte and a 0x1E followed by a wrong
    // byte. The receiver must drop both partial matches and still recognise the real 0x1E that
    // starts the good frame.
    std::vector<u8> noisy = {'R', 'I', 'N', 'G', 0x1B, 0x9C, 0x00, 0x1E, 0x1B};
    const std::vector<u8> good = frame(kFrameGuaranteed, 9, msg);
    noisy.insert(noisy.end(), good.begin(), good.end());
    // Three of the four plain header bytes, then an acknowledgement. The 0x04 that breaks the
    // first header is itself the start of the next one, so it must be examined again and not
    // thrown away with the failed match.
    std::vector<u8> restart = {0x1B, 0x9C, 0x52};
    const std::vector<u8> ack = frame(kFrameAck, 2, {});
    restart.insert(restart.end(), ack.begin(), ack.end());
    std::vector<u8> maximum = frame(kFramePlain, 0, serial_user_message(1025, 3));

    const ReceiverCase cases[] = {
        {"plain", frame(kFramePlain, 0, msg), true, kFramePlain, 5},
        {"guaranteed", good, true, kFrameGuaranteed, 5},
        {"ack", ack, true, kFrameAck, 0},
        {"empty payload", frame(kFramePlain, 0, serial_user_message(0, 0)), true, kFramePlain, 0},
        {"largest announced", maximum, true, kFramePlain, 1025},
        {"checksum", bad_sum, false, 0, 0},
        {"header", bad_header, false, 0, 0},
        {"oversize", oversize, false, 0, 0},
        {"noise before", noisy, true, kFrameGuaranteed, 5},
        {"header restarts", restart, true, kFrameAck, 0},
    };
    for (const ReceiverCase& c : cases) {
        SerialFrameReceiver r;
        for (u8 b : c.bytes) r.AddByte(b);
        EXPECT_EQ(r.complete(), c.complete) << c.name;
        if (!c.complete) continue;
        EXPECT_EQ(r.kind, c.kind) << c.name;
        EXPECT_EQ(r.length, c.length) << c.name;
    }
    // The table checks only kind and length. This second pass over the noisy stream shows that
    // sequence and message bytes were taken from the good frame, with nothing of the noise in
    // front.
    SerialFrameReceiver r;
    for (u8 b : noisy) r.AddByte(b);
    EXPECT_EQ(r.sequence, 9);
    EXPECT_EQ(std::memcmp(r.message, msg.data(), msg.size()), 0);
}

// ---------------------------------------------------------------------------------------
// One machine, with the test as the other end of the cable

struct Peer {
    SerialProbe* probe = nullptr;
    SerialFrameReceiver rx;
    // Number of guaranteed frames still to be left unanswered; counts down to 0, after which
    // acknowledgements resume. With `acknowledge` false none are sent and this stays untouched.
    u32 drop_acks = 0;
    bool acknowledge = true;
    // Each entry is flat: index 0 is the kind, 1 the sequence, and the message with its stub
    // starts at 2. Acknowledgements have no message, so their entries are two bytes long.
    std::vector<std::vector<u8>> frames; // kind, sequence, message
};

// Runs from the pump, which lets the peer answer while the machine under test is still inside a
// blocking send. `rx` lives in the Peer because a frame may be spread over several calls.
void peer_hook(void* context) {
    Peer& p = *static_cast<Peer*>(context);
    if (!p.probe) return;
    for (char ch : p.probe->Take()) {
        p.rx.AddByte(static_cast<u8>(ch));
        if (!p.rx.complete()) continue;
        std::vector<u8> f = {p.rx.kind, p.rx.sequence};
        f.insert(f.end(), p.rx.message, p.rx.message + (p.rx.kind == kFrameAck ? 0 : p.rx.message_size()));
        p.frames.push_back(f);
        if (p.rx.kind == kFrameGuaranteed && p.acknowledge) {
            if (p.drop_acks > 0) {
                --p.drop_acks;
            } else {
                const std::vector<u8> a = frame(kFrameAck, p.rx.sequence, {});
                p.probe->Send(a.data(), static_cast<u32>(a.size()));
            }
        }
        // Comes last because the recorded copy and the acknowledgement are both built from the
        // receiver's fields.
        p.rx.Reset();
    }
}

struct SerialOneMachine : ::testing::Test {
    ZkNetwork net;
    NetPlayerInfo players[2] = {};
    u8 buffer[2 * kSerialBlock] = {};
    Peer peer;
    int hook = 0;
    // Allocated by hand because the scope has to outlive SetUp and end in TearDown, after
    // ZtNetwork_Stop has used the context it selects.
    ZtNetworkScope* scope = nullptr;

    void SetUp() override {
        serial_reset();
        clock_use_virtual(true);
        clock_set_micros(0);
        peer.probe = serial_attach_probe(0);
        hook = pump_add_hook(peer_hook, &peer);
        scope = new ZtNetworkScope(&net);
        SerialSettings s{0, 19200, -1, 0, nullptr, nullptr, nullptr, nullptr};
        ASSERT_EQ(ZtNetwork_Init(0, kSerialApp, 2, buffer, kSerialBlock, players, &s), 0);
        ASSERT_NE(sp(), nullptr);
    }
    void TearDown() override {
        ZtNetwork_Stop();
        delete scope;
        // Removed after Stop, so the peer can still answer during shutdown, but before the fixture
        // ends, since the hook holds a pointer to its `peer` member.
        pump_remove_hook(hook);
        serial_reset();
        clock_use_virtual(false);
    }
    // Gives null when the current provider is not a SerialSP; SetUp asserts against that, so the
    // tests can dereference the result directly.
    SerialSP* sp() { return dynamic_cast<SerialSP*>(net.net_provider); }
    // Puts bytes on the wire, moves the virtual clock on by 1 ms and pumps once, so the machine
    // gets a chance to take them in before the test goes on.
    void Feed(const std::vector<u8>& bytes) {
        peer.probe->Send(bytes.data(), static_cast<u32>(bytes.size()));
        clock_advance_micros(1000);
        pump_interrupts();
    }
};

TEST_F(SerialOneMachine, InitOpensThePortAtTheBaudRate) {
    EXPECT_EQ(sp()->settings().kind, 1u);
    EXPECT_EQ(serial_uart_state(0).baud, 19200u);
    EXPECT_EQ(sp()->initialised(), 1u);
    // A serial cable joins two machines, so a session for three players is refused; the refusal
    // must not prevent the valid Start that follows.
    EXPECT_EQ(sp()->Start("s", "p", 3, nullptr), -1);
    EXPECT_EQ(sp()->Start("s", "p", 2, nullptr), 0);
    EXPECT_EQ(sp()->local_player_id(), 0u);
    EXPECT_EQ(sp()->player_count(), 1u);
    EXPECT_EQ(sp()->player(0).is_host, 1u);
    // Static because the callback has no captures and can reach only objects of static duration.
    // It is cleared first since it would keep its value if the test ran again in the same process.
    static std::string session_name;
    session_name.clear();
    EXPECT_EQ(sp()->Enumerate([](NetSessionEntry* e, u32) { session_name = e->name; }, 0), 0);
    EXPECT_EQ(session_name, "SERIAL_SESSION");
}

TEST_F(SerialOneMachine, PeekKeepsAMessageAndTooSmallABufferGetsItsSize) {
    ASSERT_EQ(sp()->Start("s", "p", 2, nullptr), 0);
    const std::vector<u8> m = serial_user_message(100, 0x77);
    Feed(frame(kFramePlain, 0, m));
    u8 out[200];
    // 20 bytes cannot hold the 104-byte message (4 stub + 100 payload). The call returns 0 but
    // reports the needed size and leaves the message queued, which the later peek and read
    // confirm.
    u32 size = 20, sender = 9;
    EXPECT_EQ(sp()->PeekMessage(&sender, out, &size), 0);
    EXPECT_EQ(size, 104u);
    size = sizeof out;
    EXPECT_EQ(sp()->PeekMessage(&sender, out, &size), 1);
    EXPECT_EQ(sender, 1u);
    // `size` is both capacity on entry and length on return, so it has to be set again before each
    // call.
    size = sizeof out;
    EXPECT_EQ(sp()->ReadMessage(&sender, out, &size), 1);
    EXPECT_EQ(size, 104u);
    EXPECT_EQ(std::memcmp(out, m.data(), m.size()), 0);
    size = sizeof out;
    EXPECT_EQ(sp()->ReadMessage(&sender, out, &size), 0);
    EXPECT_EQ(size, 0u);
}

TEST_F(SerialOneMachine, AFrameSplitAcrossReadsIsDeliveredOnce) {
    ASSERT_EQ(sp()->Start("s", "p", 2, nullptr), 0);
    const std::vector<u8> m = serial_user_message(8, 0x31);
    const std::vector<u8> f = frame(kFramePlain, 0, m);
    u8 out[64];
    u32 delivered = 0;
    // The frame is 4 + 12 + 2 = 18 bytes, each fed and followed by a read. Reads return 1 for a
    // message and 0 for none, so the sum shows that the partial frames delivered nothing.
    for (u8 b : f) {
        Feed({b});
        u32 size = sizeof out, sender = 0;
        delivered += static_cast<u32>(sp()->ReadMessage(&sender, out, &size));
    }
    EXPECT_EQ(delivered, 1u);
}

TEST_F(SerialOneMachine, GuaranteedFramesAreAcknowledgedAndDuplicatesNotDelivered) {
    ASSERT_EQ(sp()->Start("s", "p", 2, nullptr), 0);
    const std::vector<u8> m0 = serial_user_message(3, 0x10), m1 = serial_user_message(3, 0x11);
    u8 out[64];
    auto read = [&] {
        u32 size = sizeof out, sender = 0;
        return sp()->ReadMessage(&sender, out, &size);
    };
    Feed(frame(kFrameGuaranteed, 0, m0));
    EXPECT_EQ(read(), 1);
    Feed(frame(kFrameGuaranteed, 0, m0)); // its acknowledgement was lost: sent again
    EXPECT_EQ(read(), 0);
    Feed(frame(kFrameGuaranteed, 1, m1));
    EXPECT_EQ(read(), 1);
    EXPECT_EQ(out[4], 0x11);
    std::vector<u8> damaged = frame(kFrameGuaranteed, 2, m1);
    // Index 7 lies in the message stub, after 4 header bytes, the sequence and two stub bytes. The
    // checksum no longer fits, so the frame must be neither delivered nor acknowledged.
    damaged[7] ^= 0x40;
    Feed(damaged);
    EXPECT_EQ(read(), 0);
    // One more step, so that acknowledgements still under way reach the peer before they are
    // counted.
    clock_advance_micros(1000);
    pump_interrupts();
    ASSERT_EQ(peer.frames.size(), 3u); // three acknowledgements, none for the damaged frame
    EXPECT_EQ(peer.frames[0][1], 0);
    EXPECT_EQ(peer.frames[1][1], 0);
    EXPECT_EQ(peer.frames[2][1], 1);
    // The next number expected: 0 and 1 were accepted, and neither the repeated 0 nor the damaged
    // 2 moved it.
    EXPECT_EQ(sp()->receive_sequence(), 2);
    // The sender gave up on 2 and goes on with 3: taken as new.
    Feed(frame(kFrameGuaranteed, 3, m0));
    EXPECT_EQ(read(), 1);
    EXPECT_EQ(sp()->receive_sequence(), 4);
}

TEST(SerialFrames, AFrameInsideADamagedOnesLengthIsFound) {
    // A damaged stub announces 1000 bytes; the frames behind it are still found.
    std::vector<u8> bytes = {0x1B, 0x9C, 0x52, 0x8F, 0xE8, 0x03, 0x00, 0x00, 1, 2, 3};
    // Each good frame is 4 + 1 + 14 + 2 = 21 bytes. The damaged one claims 4 + 4 + 1000 + 2 =
    // 1010, of which 11 are already there, so its claimed end lies 999 bytes further on, behind 47
    // whole good frames.
    const std::vector<u8> good = frame(kFrameGuaranteed, 4, serial_user_message(10, 0x66));
    for (int i = 0; i < 80; ++i) bytes.insert(bytes.end(), good.begin(), good.end());
    SerialFrameReceiver r;
    u32 found = 0;
    for (u8 b : bytes) {
        r.AddByte(b);
        // A loop and not an if: when a damaged frame is given up, the bytes held may contain
        // several complete frames. Resume goes on with those bytes after Reset has released the
        // frame just counted, without waiting for new input.
        while (r.complete()) {
            ++found;
            EXPECT_EQ(r.sequence, 4);
            r.Reset();
            r.Resume();
        }
    }
    EXPECT_EQ(found, 80u);
}

TEST_F(SerialOneMachine, GuaranteedSendIsResentUntilAcknowledged) {
    ASSERT_EQ(sp()->Start("s", "p", 2, nullptr), 0);
    const std::vector<u8> m = serial_user_message(6, 0x5A);
    // Three acknowledgements withheld at one second of waiting each give the 3 s checked below,
    // and 1 original + 3 resends give the four recorded frames.
    peer.drop_acks = 3;
    const u64 start = clock_micros();
    EXPECT_EQ(sp()->SendMessage(1, m.data(), 1), 0);
    EXPECT_EQ(sp()->resends(), 3u);
    EXPECT_GE(clock_micros() - start, 3000000u);
    EXPECT_LT(clock_micros() - start, 3200000u);
    EXPECT_EQ(sp()->send_sequence(), 1);
    ASSERT_EQ(peer.frames.size(), 4u);
    // Resends must repeat the sequence number, because that is how the receiver tells a copy from
    // a new message.
    for (const auto& f : peer.frames) {
        EXPECT_EQ(f[0], kFrameGuaranteed);
        EXPECT_EQ(f[1], 0);
    }
    peer.frames.clear();
    EXPECT_EQ(sp()->SendMessage(1, m.data(), 1), 0);
    ASSERT_EQ(peer.frames.size(), 1u);
    EXPECT_EQ(peer.frames[0][1], 1);
}

TEST_F(SerialOneMachine, GuaranteedSendGivesUpAfterEightResends) {
    ASSERT_EQ(sp()->Start("s", "p", 2, nullptr), 0);
    peer.acknowledge = false;
    const std::vector<u8> m = serial_user_message(6, 0x5A);
    const u64 start = clock_micros();
    EXPECT_EQ(sp()->SendMessage(1, m.data(), 1), -1);
    // The original and eight resends, each followed by a wait of about one second, hence the nine
    // seconds below.
    EXPECT_EQ(peer.frames.size(), 9u);
    EXPECT_GE(clock_micros() - start, 9000000u);
    EXPECT_LT(clock_micros() - start, 9300000u);
    EXPECT_EQ(sp()->send_sequence(), 1) << "the next frame is not taken for a copy of this one";
    EXPECT_EQ(sp()->SendMessage(1, m.data(), 2), -1);
    // One payload byte above the guaranteed limit of 1024, although a plain frame may carry 1025.
    std::vector<u8> huge = serial_user_message(1025, 0);
    EXPECT_EQ(sp()->SendMessage(1, huge.data(), 1), -1);
}

TEST_F(SerialOneMachine, JoinWithNobodyThereFails) {
    peer.acknowledge = false;
    const u64 start = clock_micros();
    NetSessionEntry session{};
    EXPECT_EQ(ZtNetwork_Join(&session, "LATE", nullptr, nullptr), -1);
    // Joining begins with a guaranteed message, so without acknowledgements it takes at least the
    // nine seconds in which such a send gives up.
    EXPECT_GE(clock_micros() - start, 9000000u);
    EXPECT_LT(clock_micros() - start, 12000000u);
}

TEST_F(SerialOneMachine, JoinWithAHostThatAcknowledgesButDoesNotAnswerTimesOut) {
    const u64 start = clock_micros();
    NetSessionEntry session{};
    EXPECT_EQ(ZtNetwork_Join(&session, "LATE", nullptr, nullptr), -1);
    // The peer acknowledges here, so the send itself succeeds and what ends the join is a separate
    // limit of ten seconds on waiting for the host's answer.
    EXPECT_GE(clock_micros() - start, 10000000u);
    EXPECT_LT(clock_micros() - start, 10200000u);
    ASSERT_GE(peer.frames.size(), 1u);
    // 2 skips the recorded kind and sequence, and 3 picks the last stub byte, which holds the
    // message type.
    EXPECT_EQ(peer.frames[0][2 + 3], kMsgAddPlayer);
}

TEST_F(SerialOneMachine, MalformedMessagesInGoodFramesAreDropped) {
    ASSERT_EQ(sp()->Start("s", "p", 2, nullptr), 0);
    // A well-framed add-player message whose name is not terminated, and a 1025-byte one
    // that no scratch buffer holds: both are dropped and what follows still arrives.
    std::vector<u8> bad(4 + 4 + 8, 'n');
    ServiceProvider::EncodeMessageStub(bad.data(), 12, kMsgAddPlayer, 0);
    Feed(frame(kFrameGuaranteed, 0, bad));
    Feed(frame(kFramePlain, 0, serial_user_message(1025, 9)));
    NetAddPlayerMessage good{};
    ServiceProvider::EncodeAddPlayerMessage(reinterpret_cast<u8*>(&good), 1, "PEER");
    // The dropped message used up sequence 0, so this one must carry 1. Its size is 4 stub + 4 + 5
    // for "PEER" with its terminator, not the full size of the struct.
    Feed(frame(kFrameGuaranteed, 1,
               std::vector<u8>(reinterpret_cast<u8*>(&good), reinterpret_cast<u8*>(&good) + 4 + 4 + 5)));
    sp()->Receive(kRecvAll);
    ASSERT_NE(sp()->FindPlayer(1), nullptr);
    EXPECT_STREQ(sp()->FindPlayer(1)->name, "PEER");
    EXPECT_EQ(sp()->FindPlayer(0)->is_host, 1u);
}

// ---------------------------------------------------------------------------------------
// Two machines on one cable

struct SerialMachine {
    ZkNetwork net;
    NetPlayerInfo players[2] = {};
    u8 buffer[2 * kSerialBlock] = {};
    // A slot that no session of two players can assign, so a Create or Join that fails to set it
    // is noticed.
    u32 slot = 99;
    // Running FNV-1a hash of the received blocks, starting from the standard 32-bit offset basis.
    // Equal sums on both machines mean that they saw the same data in the same order.
    u32 sum = 2166136261u;
    u32 turns = 0;
    int failed = 0;
};

struct SerialTwoMachines : ::testing::Test {
    SerialMachine m[2];
    // Counts the machines that have finished their part. Both machine functions use it to decide
    // when they may stop servicing the cable.
    u32 done = 0;
    void SetUp() override {
        serial_reset();
        clock_use_virtual(true);
        clock_set_micros(0);
    }
    void TearDown() override {
        for (SerialMachine& x : m) {
            // Stop works on the current context, so each machine is selected in turn. A machine
            // that already stopped itself in the test is stopped a second time here.
            ZtNetworkScope scope(&x.net);
            ZtNetwork_Stop();
        }
        serial_reset();
        clock_use_virtual(false);
    }
    // Machine i on COM(i+1) enters the session: 0 hosts, 1 joins.
    bool Enter(u32 i, u32 service = 0) {
        SerialMachine& x = m[i];
        SerialSettings s{i, 9600, -1, 0, nullptr, nullptr, nullptr, nullptr};
        if (ZtNetwork_Init(service, kSerialApp, 2, x.buffer, kSerialBlock, x.players, &s) != 0) return false;
        if (i == 0) {
            if (ZtNetwork_Create("CABLE", "HOST", &x.slot, nullptr) != 0) return false;
        } else {
            NetSessionEntry session{};
            if (ZtNetwork_Join(&session, "GUEST", &x.slot, nullptr) != 0) return false;
        }
        // Create and Join can return before both player entries are filled, so this polls for up
        // to 20 s of virtual time. GetPlayerInfo has to be called in the loop, as it is what
        // brings the entries up to date.
        const u64 until = clock_micros() + 20000000;
        while (!x.players[0].active || !x.players[1].active) {
            if (clock_micros() > until) return false;
            ZtNetwork_GetPlayerInfo();
        }
        return true;
    }
    void Play(u32 i, u32 turns) {
        SerialMachine& x = m[i];
        u8 own[kSerialBlock];
        for (u32 t = 0; t < turns; ++t) {
            // The input depends on the hash so far as well as on slot, turn and position. One
            // differing byte in an early turn therefore changes the inputs of later turns, instead
            // of showing only once.
            for (u32 b = 4; b < kSerialBlock; ++b) own[b] = static_cast<u8>(x.slot * 31 + t * 7 + b + (x.sum >> 3));
            if (ZtNetwork_Exchange(own) != 0) ++x.failed;
            for (u32 s = 0; s < 2; ++s)
                for (u32 b = 4; b < kSerialBlock; ++b) x.sum = (x.sum ^ x.buffer[s * kSerialBlock + b]) * 16777619u;
            ++x.turns;
        }
        // A finished machine keeps receiving until the other is done too; otherwise the slower one
        // could wait for answers that no longer come. As a result Play returns on both sides only
        // after both have completed their turns.
        ++done;
        while (done < 2) ZtNetwork_Context()->net_provider->Receive(kRecvAll);
    }
};

TEST_F(SerialTwoMachines, JoinExchangeAndLeave) {
    bool entered[2] = {};
    serial_connect_memory(0, 1);
    serial_run_machines({[&] {
                             ZtNetworkScope scope(&m[0].net);
                             entered[0] = Enter(0);
                             if (!entered[0]) return;
                             Play(0, 50);
                             // The guest leaves: the host sees it go.
                             const u64 until = clock_micros() + 20000000;
                             while (m[0].players[1].active && clock_micros() < until)
                                 ZtNetwork_GetPlayerInfo();
                         },
                         [&] {
                             ZtNetworkScope scope(&m[1].net);
                             entered[1] = Enter(1);
                             if (!entered[1]) return;
                             Play(1, 50);
                             ZtNetwork_Stop();
                         }});
    // Checked after both functions have returned, since an ASSERT inside a lambda would leave only
    // that lambda.
    ASSERT_TRUE(entered[0] && entered[1]);
    EXPECT_EQ(m[0].slot, 0u);
    EXPECT_EQ(m[1].slot, 1u);
    EXPECT_STREQ(m[1].players[0].name, "HOST");
    EXPECT_STREQ(m[0].players[1].name, "GUEST");
    EXPECT_EQ(m[0].turns, 50u);
    EXPECT_EQ(m[0].failed + m[1].failed, 0);
    EXPECT_EQ(m[0].sum, m[1].sum);
    EXPECT_FALSE(m[0].players[1].active);
}

TEST_F(SerialTwoMachines, LockstepSurvivesLossCorruptionAndDelay) {
    SerialFaults f;
    f.loss = 2;
    f.corrupt = 2;
    f.delay_ms = 3;
    f.jitter_ms = 4;
    serial_connect_memory(0, 1, f, 77);
    bool entered[2] = {};
    serial_run_machines({[&] {
                             ZtNetworkScope scope(&m[0].net);
                             // The assignment inside the condition is intended: it keeps the
                             // result for the assertion after the run and skips Play if entering
                             // failed.
                             if ((entered[0] = Enter(0))) Play(0, 300);
                         },
                         [&] {
                             ZtNetworkScope scope(&m[1].net);
                             if ((entered[1] = Enter(1))) Play(1, 300);
                         }});
    ASSERT_TRUE(entered[0] && entered[1]);
    EXPECT_EQ(m[0].turns, 300u);
    EXPECT_EQ(m[1].turns, 300u);
    EXPECT_EQ(m[0].failed + m[1].failed, 0);
    EXPECT_EQ(m[0].sum, m[1].sum);
}

TEST_F(SerialTwoMachines, GuaranteedMessagesArriveOnceInOrderUnderLoss) {
    SerialFaults f;
    f.loss = 10;
    f.corrupt = 10;
    serial_connect_memory(0, 1, f, 5);
    std::vector<u8> got;
    u32 sent_ok = 0;
    serial_run_machines({[&] {
                             ZtNetworkScope scope(&m[0].net);
                             if (!Enter(0)) return;
                             SerialSP* sp = dynamic_cast<SerialSP*>(m[0].net.net_provider);
                             for (u32 i = 0; i < 40; ++i) {
                                 // The payload is filled with the message's index, so the first
                                 // payload byte, `out[4]` at the receiver, identifies it. A lost,
                                 // repeated or reordered message then shows up as a wrong count or
                                 // a wrong value.
                                 std::vector<u8> msg = serial_user_message(30, static_cast<u8>(i));
                                 if (sp->SendMessage(1, msg.data(), 1) == 0) ++sent_ok;
                             }
                             ++done;
                             while (done < 2) sp->Receive(kRecvAll);
                         },
                         [&] {
                             ZtNetworkScope scope(&m[1].net);
                             if (!Enter(1)) return;
                             SerialSP* sp = dynamic_cast<SerialSP*>(m[1].net.net_provider);
                             u8 out[64];
                             const u64 until = clock_micros() + 120000000;
                             while (got.size() < 40 && clock_micros() < until) {
                                 u32 size = sizeof out, sender = 0;
                                 if (sp->ReadMessage(&sender, out, &size)) got.push_back(out[4]);
                             }
                             // All 40 may have arrived while the last acknowledgement was lost.
                             // Reading on until the sender is done lets its resends be answered,
                             // and a duplicate delivered by mistake would raise the count above
                             // 40.
                             while (done < 1) {
                                 u32 size = sizeof out, sender = 0;
                                 if (sp->ReadMessage(&sender, out, &size)) got.push_back(out[4]);
                             }
                             ++done;
                         }});
    EXPECT_EQ(sent_ok, 40u);
    ASSERT_EQ(got.size(), 40u);
    for (u32 i = 0; i < 40; ++i) EXPECT_EQ(got[i], i);
}

TEST_F(SerialTwoMachines, ACutCableFailsGuaranteedSendsAndStopsTheExchange) {
    serial_connect_memory(0, 1);
    // Starts at 0, as does `exchange_result`, so if entering fails and the function returns early,
    // the checks for -1 fail instead of passing unnoticed.
    int send_result = 0;
    int exchange_result = 0;
    u64 took = 0;
    serial_run_machines({[&] {
                             ZtNetworkScope scope(&m[0].net);
                             if (!Enter(0)) return;
                             Play(0, 5);
                             // Play has returned, so both machines finished their five turns and
                             // the cut cannot disturb them.
                             serial_cut(0);
                             const std::vector<u8> msg = serial_user_message(4, 1);
                             const u64 start = clock_micros();
                             send_result = m[0].net.net_provider->SendMessage(1, msg.data(), 1);
                             took = clock_micros() - start;
                             u8 own[kSerialBlock] = {};
                             exchange_result = ZtNetwork_Exchange(own);
                         },
                         [&] {
                             ZtNetworkScope scope(&m[1].net);
                             if (!Enter(1)) return;
                             Play(1, 5);
                         }});
    EXPECT_EQ(send_result, -1);
    // Nine waits of about one second, as with a silent peer: a cut cable is not reported at once
    // but noticed through missing acknowledgements.
    EXPECT_GE(took, 8900000u);
    EXPECT_LT(took, 9500000u);
    EXPECT_EQ(exchange_result, -1);
}

} // namespace
