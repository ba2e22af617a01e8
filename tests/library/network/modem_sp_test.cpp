/*
 * Plays two-player games over emulated modems on two serial ports, under a virtual clock. The
 * fixture attaches a modem to both ports and fills a phone book in which one number rings the
 * other port and three fail in set ways. Every library call acts on the context that
 * ZtNetworkScope makes current, so a test opens a scope, then calls Init, then ZtNetwork_Create to
 * answer or Dial to call. The tests read the outcome from the call record, whose result code and
 * response text tell more than the plain -1 of a failed call.
 */
#include "library/network/network.h"
#include "library/network/serial_sp.h"

#include "platform/clock.h"
#include "platform/modem.h"
#include "platform/serial.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace platform;

namespace {

constexpr NetAppId kModemApp{{9, 8, 7, 6}};
constexpr u32 kModemBlock = 16;

struct ModemMachine {
    ZkNetwork net;
    NetPlayerInfo players[2] = {};
    u8 buffer[2 * kModemBlock] = {};
    SerialSettings settings{};
    ModemCallInfo call{};
    u32 slot = 99;
    u32 sum = 0;
    int failed = 0;
};

struct ModemGame : ::testing::Test {
    ModemMachine m[2];
    u32 done = 0;
    void SetUp() override {
        serial_reset();
        modem_phonebook_clear();
        clock_use_virtual(true);
        clock_set_micros(0);
        ASSERT_TRUE(modem_attach(0));
        ASSERT_TRUE(modem_attach(1));
        // The tests dial this number both as "555-0102" and as "5550102", so the lookup has to
        // match it with or without the hyphen.
        modem_phonebook_add("555-0102", "com:2");
        modem_phonebook_add("5550177", "busy");
        modem_phonebook_add("5550166", "no-dialtone");
        modem_phonebook_add("5550155", "no-carrier");
        for (u32 i = 0; i < 2; ++i) {
            // The port index is crossed with the machine index: machine 0 gets port index 1 and
            // machine 1 gets index 0. In the tests modem_state(0) is therefore the caller's own
            // modem and modem_state(1) the answering one.
            m[i].settings = SerialSettings{1 - i, 9600, -1, 0, nullptr, nullptr, nullptr, nullptr};
            m[i].call.init_timeout = 2;
            m[i].call.dial_timeout = 30;
        }
    }
    void TearDown() override {
        for (ModemMachine& x : m) {
            // ZtNetwork_Stop takes no argument and stops the current context, so every machine
            // needs its own scope here. A test that has stopped its network already is no problem,
            // since the result is ignored.
            ZtNetworkScope scope(&x.net);
            ZtNetwork_Stop();
        }
        serial_reset();
        modem_phonebook_clear();
        clock_use_virtual(false);
    }
    // Machine 0 answers on COM2, machine 1 dials from COM1.
    int Init(u32 i) { return ZtNetwork_Init(1, kModemApp, 2, m[i].buffer, kModemBlock, m[i].players, &m[i].settings); }
    ModemSP* Provider(u32 i) { return dynamic_cast<ModemSP*>(m[i].net.net_provider); }
    // Joins with an empty session entry, because the phone number in the call record chooses the
    // peer. snprintf cuts a number that is too long and still terminates it.
    int Dial(const char* number) {
        std::snprintf(m[1].call.phone_number, sizeof m[1].call.phone_number, "%s", number);
        NetSessionEntry session{};
        return ZtNetwork_Join(&session, "CALLER", &m[1].slot, &m[1].call);
    }
    // Fills bytes 4 to 15 of its block, leaving the first four to the message header, and folds
    // both players' blocks into a sum. Slot 1 in turn 2 writes 1 + 6 + 4 = 11 into byte 4.
    // Multiplying by 31 makes the sum depend on order, so equal sums mean that both machines saw
    // the same bytes in the same turns.
    void Play(u32 i, u32 turns) {
        ModemMachine& x = m[i];
        u8 own[kModemBlock];
        for (u32 t = 0; t < turns; ++t) {
            for (u32 b = 4; b < kModemBlock; ++b) own[b] = static_cast<u8>(x.slot + t * 3 + b);
            if (ZtNetwork_Exchange(own) != 0) ++x.failed;
            for (u32 s = 0; s < 2; ++s)
                for (u32 b = 4; b < kModemBlock; ++b) x.sum = x.sum * 31 + x.buffer[s * kModemBlock + b];
        }
        // The machine that finishes first goes on receiving, so that the other can still get an
        // answer if it missed the last block. The counter is not reset, so Play fits once per
        // machine in a test.
        ++done;
        while (done < 2) x.net.net_provider->Receive(kRecvAll);
    }
};

TEST_F(ModemGame, AnswerDialPlayAndHangUp) {
    // A failed ASSERT inside a machine's body leaves just that lambda. These flags carry the
    // outcome to the test itself.
    bool in[2] = {};
    serial_run_machines({[&] {
                             ZtNetworkScope scope(&m[0].net);
                             ASSERT_EQ(Init(0), 0);
                             ASSERT_EQ(ZtNetwork_Create("MODEM", "ANSWER", &m[0].slot, &m[0].call), 0);
                             EXPECT_EQ(m[0].call.result_code, 1);
                             EXPECT_EQ(modem_state(1).s[0], 1) << "auto-answer is on";
                             // One deadline of 60 virtual seconds covers both the wait for the
                             // caller and the later wait for it to leave.
                             const u64 until = clock_micros() + 60000000;
                             while (!m[0].players[1].active && clock_micros() < until)
                                 ZtNetwork_GetPlayerInfo();
                             in[0] = m[0].players[1].active;
                             if (in[0]) Play(0, 100);
                             while (m[0].players[1].active && clock_micros() < until)
                                 ZtNetwork_GetPlayerInfo();
                         },
                         [&] {
                             ZtNetworkScope scope(&m[1].net);
                             ASSERT_EQ(Init(1), 0);
                             ASSERT_EQ(Dial("555-0102"), 0);
                             in[1] = true;
                             EXPECT_EQ(m[1].call.result_code, 2);
                             EXPECT_STREQ(m[1].call.response, "CONNECT 9600");
                             EXPECT_EQ(Provider(1)->comm()->connected, 1);
                             Play(1, 100);
                             // Stopping inside the body, not in TearDown, lets machine 0 see the
                             // caller leave while it is still polling.
                             ZtNetwork_Stop();
                             EXPECT_FALSE(modem_state(0).online) << "hung up";
                         }});
    ASSERT_TRUE(in[0] && in[1]);
    EXPECT_STREQ(m[0].players[1].name, "CALLER");
    EXPECT_EQ(m[0].failed + m[1].failed, 0);
    EXPECT_EQ(m[0].sum, m[1].sum);
    EXPECT_FALSE(m[0].players[1].active);
}

TEST_F(ModemGame, DialResultsReachTheCaller) {
    ZtNetworkScope scope(&m[1].net);
    ASSERT_EQ(Init(1), 0);
    const struct {
        const char* number;
        int code;
        const char* response;
    } cases[] = {{"5550177", 4, "BUSY"}, {"5550166", 7, "NO DIALTONE"}, {"5550155", 6, "NO CARRIER"}};
    // One Init serves all three calls, so a failed dial has to leave the provider fit to dial
    // again.
    for (const auto& c : cases) {
        EXPECT_EQ(Dial(c.number), -1) << c.number;
        EXPECT_EQ(m[1].call.result_code, c.code) << c.number;
        EXPECT_STREQ(m[1].call.response, c.response);
    }
}

TEST_F(ModemGame, ACallThatConnectsToNoGameGivesMinusTwo) {
    CommHandler other; // a modem that answers, with no game behind it
    ASSERT_NE(other.Init(1), 0);
    EXPECT_EQ(other.InitModem(), 1);
    // S0=1 makes this modem pick up after one ring. The call then connects, but no game answers
    // the join.
    other.SendCommand("ATS0=1");
    EXPECT_EQ(other.WaitForResponse(100), 1);
    ZtNetworkScope scope(&m[1].net);
    ASSERT_EQ(Init(1), 0);
    EXPECT_EQ(Dial("5550102"), -1);
    EXPECT_EQ(m[1].call.result_code, -2);
    EXPECT_STREQ(m[1].call.response, "");
    EXPECT_FALSE(modem_state(0).online) << "hung up";
    other.DeInit();
}

int aborting() {
    return -7;
}

TEST_F(ModemGame, AbortsAndSilentModems) {
    ZtNetworkScope scope(&m[0].net);
    ASSERT_EQ(Init(0), 0);
    // The non-zero value that the callback returns ends the wait and comes back as the result
    // code.
    m[0].call.init_abort = aborting;
    EXPECT_EQ(ZtNetwork_Create("MODEM", "ANSWER", &m[0].slot, &m[0].call), -1);
    EXPECT_EQ(m[0].call.result_code, -7);
    m[0].call.init_abort = nullptr;
    EXPECT_EQ(ZtNetwork_Create("MODEM", "ANSWER", &m[0].slot, nullptr), -1) << "no call information";
    ZtNetwork_Stop();

    // No modem on the port: nothing answers the init command.
    serial_attach_probe(1);
    ASSERT_EQ(Init(0), 0);
    const u64 start = clock_micros();
    EXPECT_EQ(ZtNetwork_Create("MODEM", "ANSWER", &m[0].slot, &m[0].call), -1);
    EXPECT_EQ(m[0].call.result_code, -1);
    // The init_timeout of 2 counts seconds: the call fails after 2,000,000 virtual microseconds,
    // with 100 ms of slack.
    EXPECT_GE(clock_micros() - start, 2000000u);
    EXPECT_LT(clock_micros() - start, 2100000u);
}

TEST_F(ModemGame, DialAbortHangsUp) {
    ZtNetworkScope scope(&m[1].net);
    ASSERT_EQ(Init(1), 0);
    m[1].call.dial_abort = aborting;
    EXPECT_EQ(Dial("5550102"), -1);
    EXPECT_EQ(m[1].call.result_code, -7);
    EXPECT_FALSE(modem_state(0).dialing);
    // Bit 0 of the UART's modem control register is the DTR line.
    EXPECT_EQ(serial_uart_state(0).mcr & 0x01, 0) << "DTR dropped after the hang-up";
}

} // namespace
