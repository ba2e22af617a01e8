/*
 * Plays emulated Hayes modems against each other through their serial port registers and compares
 * what each port receives, character by character. The fixture types bytes into a data register,
 * moves a virtual clock on in steps of 1 ms and collects what has arrived, so rings, guard times
 * and timeouts pass without real waiting. Dialled numbers go through the phone book to another
 * port, a fixed result or a TCP address; the last test changes to real time for a call over TCP.
 * Ports, phone book and clock are shared by the whole process, so they are reset around each test,
 * and a modem takes commands only once DTR is raised.
 */
#include "platform/modem.h"

#include "platform/clock.h"
#include "platform/pump.h"
#include "platform/serial.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

using namespace platform;

namespace {

// The first serial ports, COM1 and COM2. Offset 4 is the modem control register and offset 5 the
// line status register.
constexpr u16 kBase[2] = {0x3F8, 0x2F8};

struct HayesModems : ::testing::Test {
    // Clears what an earlier test left before attaching, and sets the clock to 0 so that times do
    // not depend on the order of tests. Port 1 is reached under 555-0102, which tests also dial
    // without the hyphen.
    void SetUp() override {
        serial_reset();
        modem_phonebook_clear();
        clock_use_virtual(true);
        clock_set_micros(0);
        for (u32 i = 0; i < 2; ++i) {
            ASSERT_TRUE(modem_attach(i));
            serial_io_out(static_cast<u16>(kBase[i] + 4), 0x0B); // DTR, RTS, OUT2
        }
        modem_phonebook_add("555-0102", "com:2");
    }
    void TearDown() override {
        serial_reset();
        modem_phonebook_clear();
        // The clock goes back to real time for whatever else runs in the same process.
        clock_use_virtual(false);
    }
    // No time passes here; the Read that follows decides how long the modems have.
    void Type(u32 port, const std::string& text) {
        for (char c : text) serial_io_out(kBase[port], static_cast<u8>(c));
    }
    // What a port has received, after the given time has passed.
    std::string Read(u32 port, u32 ms = 1) {
        // Goes forward one millisecond at a time and empties the port after each step, as long as
        // bit 0 of the line status says that a byte is ready. A single jump would leave everything
        // received in that time waiting at once.
        std::string out;
        for (u32 i = 0; i < ms; ++i) {
            clock_advance_micros(1000);
            pump_interrupts();
            while (serial_io_in(static_cast<u16>(kBase[port] + 5)) & 1)
                out += static_cast<char>(serial_io_in(kBase[port]));
        }
        return out;
    }
    std::string Command(u32 port, const std::string& line, u32 ms = 1) {
        Type(port, line + "\r");
        return Read(port, ms);
    }
    // Port 1 answers at the first ring. Its echo stays on and it also receives RING, so its text
    // is searched, while the caller's, with echo off, is compared whole.
    void Connect() {
        Command(1, "ATS0=1");
        Command(0, "ATE0");
        EXPECT_EQ(Command(0, "ATDT555-0102", 10), "\r\nCONNECT 9600\r\n");
        EXPECT_NE(Read(1).find("CONNECT 9600"), std::string::npos);
        ASSERT_TRUE(modem_state(0).data);
        ASSERT_TRUE(modem_state(1).data);
    }
};

// The rows run in order on one modem and build on each other: S0 is read back after it was set to
// 3, echo is gone after the row with ATE0, and ATV0 turns results into digits until V1 brings the
// words back.
TEST_F(HayesModems, CommandEchoAndResultForms) {
    struct Case {
        const char* line;
        const char* reply;
    } cases[] = {
        {"AT", "AT\r\r\nOK\r\n"},
        {"ATZ", "ATZ\r\r\nOK\r\n"},
        {"at&f e1 l2 m1 x4 &c1 &d2", "at&f e1 l2 m1 x4 &c1 &d2\r\r\nOK\r\n"},
        {"ATY", "ATY\r\r\nERROR\r\n"},
        {"ATS0=3", "ATS0=3\r\r\nOK\r\n"},
        {"ATS0?", "ATS0?\r\r\n003\r\n\r\nOK\r\n"},
        {"ATS300=1", "ATS300=1\r\r\nERROR\r\n"},
        {"ATS7=300", "ATS7=300\r\r\nERROR\r\n"},
        {"xyzATE0", "xyzATE0\r\r\nOK\r\n"},
        {"ATV0", "0\r"},
        {"ATQ1", ""},
        {"ATQ0V1", "\r\nOK\r\n"},
        {"ATO", "\r\nNO CARRIER\r\n"},
        {"ATD", "\r\nERROR\r\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(Command(0, c.line), c.reply) << c.line;
    EXPECT_EQ(modem_state(0).s[0], 3);
    EXPECT_FALSE(modem_state(0).echo);
}

TEST_F(HayesModems, DTROffIgnoresCommands) {
    // Only OUT2 stays set. The ignored AT is not echoed or kept, since the reply after DTR returns
    // belongs to one command alone.
    serial_io_out(kBase[0] + 4, 0x08);
    EXPECT_EQ(Command(0, "AT"), "");
    serial_io_out(kBase[0] + 4, 0x0B);
    EXPECT_EQ(Command(0, "AT"), "AT\r\r\nOK\r\n");
}

TEST_F(HayesModems, DialAutoAnswerDataAndHangUpByCommand) {
    // Answer at the second ring: the first RING comes within 5 ms, and CONNECT only after another
    // one.
    Command(1, "ATS0=2");
    Command(0, "ATE0");
    Type(0, "ATDT 555-0102\r");
    EXPECT_EQ(Read(1, 5), "\r\nRING\r\n");
    EXPECT_TRUE(modem_state(0).dialing);
    EXPECT_EQ(Read(1, 6000), "\r\nRING\r\n\r\nCONNECT 9600\r\n");
    EXPECT_EQ(Read(0), "\r\nCONNECT 9600\r\n");
    Type(0, "data AT\r");
    Type(1, "back");
    EXPECT_EQ(Read(1), "data AT\r");
    EXPECT_EQ(Read(0), "back");
    // Escape with the guard times, then hang up.
    Read(0, 1100);
    Type(0, "+++");
    EXPECT_EQ(Read(0, 500), "");
    EXPECT_EQ(Read(0, 600), "\r\nOK\r\n");
    EXPECT_EQ(Read(1), "+++"); // the escape characters still went down the line
    EXPECT_FALSE(modem_state(0).data);
    // The call is still up although the modem is back in command mode; it ends with ATH.
    EXPECT_TRUE(modem_state(0).online);
    EXPECT_EQ(Command(0, "ATH"), "\r\nOK\r\n");
    EXPECT_EQ(Read(1, 2), "\r\nNO CARRIER\r\n");
    EXPECT_FALSE(modem_state(1).online);
}

// Breaks the guard time on each side in turn: first a character right before the pluses, then one
// right after them. Both times the modem stays in data mode and all eight characters reach the
// other end.
TEST_F(HayesModems, PlusesWithoutGuardTimeAreData) {
    Connect();
    Type(0, "x+++");
    EXPECT_EQ(Read(0, 2000), "");
    EXPECT_TRUE(modem_state(0).data);
    Read(0, 1100);
    Type(0, "+++y"); // something follows within the guard time
    EXPECT_EQ(Read(0, 2000), "");
    EXPECT_TRUE(modem_state(0).data);
    EXPECT_EQ(Read(1), "x++++++y");
}

TEST_F(HayesModems, OnlineAgainAfterEscape) {
    Connect();
    Read(0, 1100);
    Type(0, "+++");
    EXPECT_EQ(Read(0, 1100), "\r\nOK\r\n");
    Type(1, "held"); // arrives while in command mode: not passed on
    EXPECT_EQ(Read(0, 2), "");
    EXPECT_EQ(Command(0, "ATO"), "\r\nCONNECT 9600\r\n");
    // Only this text arrives after ATO, so what came during command mode was dropped and not saved
    // up.
    Type(1, "live");
    EXPECT_EQ(Read(0), "live");
}

TEST_F(HayesModems, DroppingDTRHangsUp) {
    Connect();
    // Clears bit 0, DTR, and leaves RTS and OUT2 set.
    serial_io_out(kBase[0] + 4, 0x0A);
    EXPECT_EQ(Read(0), "\r\nNO CARRIER\r\n");
    EXPECT_EQ(Read(1, 2), "\r\nNO CARRIER\r\n");
    serial_io_out(kBase[0] + 4, 0x0B);
    // No echo in the reply: the ATE0 from Connect outlives the hang-up.
    EXPECT_EQ(Command(0, "AT"), "\r\nOK\r\n");
}

TEST_F(HayesModems, AnswerByHandAndBusyWhileInACall) {
    Command(0, "ATE0");
    Command(1, "ATE0");
    Type(0, "ATD5550102\r");
    EXPECT_EQ(Read(1, 2), "\r\nRING\r\n");
    EXPECT_EQ(Command(1, "ATA", 2), "\r\nCONNECT 9600\r\n");
    EXPECT_EQ(Read(0), "\r\nCONNECT 9600\r\n");
    // A third modem calling one in a call hears BUSY.
    ASSERT_TRUE(modem_attach(2));
    // The third port is not in kBase, so Type and Read cannot serve it and their steps are written
    // out here.
    serial_io_out(0x3E8 + 4, 0x0B);
    for (char c : std::string("ATE0D5550102\r")) serial_io_out(0x3E8, static_cast<u8>(c));
    std::string got;
    for (int i = 0; i < 5; ++i) {
        clock_advance_micros(1000);
        pump_interrupts();
        while (serial_io_in(0x3E8 + 5) & 1) got += static_cast<char>(serial_io_in(0x3E8));
    }
    // The line is echoed in full because its ATE0 takes effect only once the line is complete.
    EXPECT_EQ(got, "ATE0D5550102\r\r\nBUSY\r\n");
}

TEST_F(HayesModems, UnansweredCallGivesNoCarrierAfterS7) {
    // S7 is in seconds: nothing at 4900 ms, the result by 5100 ms.
    Command(0, "ATE0S7=5");
    Type(0, "ATD5550102\r");
    EXPECT_EQ(Read(0, 4900), "");
    EXPECT_EQ(Read(0, 200), "\r\nNO CARRIER\r\n");
    EXPECT_FALSE(modem_state(1).ringing) << "the caller gave up";
}

TEST_F(HayesModems, KeyPressAbandonsADial) {
    Command(0, "ATE0");
    Type(0, "ATD5550102\r");
    // Lets the dial begin, so that the next character counts as a key press and not as part of a
    // command.
    Read(0, 2);
    Type(0, "x");
    EXPECT_EQ(Read(0), "\r\nNO CARRIER\r\n");
}

TEST_F(HayesModems, PhoneBookResults) {
    modem_phonebook_add("1", "busy");
    modem_phonebook_add("2", "no-carrier");
    modem_phonebook_add("3", "no-dialtone");
    modem_phonebook_add("4", "com:1"); // itself
    Command(0, "ATE0");
    EXPECT_EQ(Command(0, "ATDT1"), "\r\nBUSY\r\n");
    EXPECT_EQ(Command(0, "ATDT2"), "\r\nNO CARRIER\r\n");
    EXPECT_EQ(Command(0, "ATDT3"), "\r\nNO DIALTONE\r\n");
    EXPECT_EQ(Command(0, "ATDT4"), "\r\nNO CARRIER\r\n");
    EXPECT_EQ(Command(0, "ATDT999"), "\r\nNO CARRIER\r\n");
    Command(0, "ATV0");
    // With V0 the same results come as digits, 7 for BUSY and 6 for NO DIALTONE.
    EXPECT_EQ(Command(0, "ATDT1"), "7\r");
    EXPECT_EQ(Command(0, "ATDT3"), "6\r");
}

TEST_F(HayesModems, PhoneBookFileIsReadWithCommentsAndPunctuation) {
    const std::string path = ::testing::TempDir() + "/vorlak_phonebook.txt";
    {
        std::ofstream out(path);
        // Holds a comment, an empty line, a number with brackets and spaces, a plain number with
        // an address, and a line without a target, which must not become an entry.
        out << "# number  target\n\n  (555) 0177   busy\n5550188 127.0.0.1:9\nbroken\n";
    }
    setenv("VORLAK_PHONEBOOK", path.c_str(), 1);
    EXPECT_EQ(modem_phonebook_lookup("555-0177"), "busy");
    EXPECT_EQ(modem_phonebook_lookup("5550188"), "127.0.0.1:9");
    EXPECT_EQ(modem_phonebook_lookup("5550102"), "com:2"); // added entries come first
    EXPECT_EQ(modem_phonebook_lookup("broken"), "");
    EXPECT_EQ(modem_phonebook_lookup("000"), "");
    Command(0, "ATE0");
    EXPECT_EQ(Command(0, "ATDT555-0177"), "\r\nBUSY\r\n");
    // Otherwise later tests would still find this file's numbers.
    unsetenv("VORLAK_PHONEBOOK");
    std::remove(path.c_str());
}

TEST_F(HayesModems, CallOverTcpPhoneLine) {
    // Sockets need real time to pass, which the virtual clock does not give.
    clock_use_virtual(false);
    ASSERT_TRUE(modem_attach(1, "listen:127.0.0.1:0"));
    // DTR is raised again because the port was attached anew.
    serial_io_out(kBase[1] + 4, 0x0B);
    const u16 port = serial_listen_port(1);
    ASSERT_NE(port, 0);
    modem_phonebook_add("5550200", "127.0.0.1:" + std::to_string(port));
    // Gathers what a port receives until the text appears or five seconds are over, and returns it
    // in both cases, so a timeout shows up in the caller's comparison.
    auto wait_for = [&](u32 p, const std::string& text) {
        std::string got;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (got.find(text) == std::string::npos && std::chrono::steady_clock::now() < until) {
            serial_idle();
            while (serial_io_in(static_cast<u16>(kBase[p] + 5)) & 1)
                got += static_cast<char>(serial_io_in(kBase[p]));
        }
        return got;
    };
    Type(1, "ATE0S0=1\r");
    EXPECT_EQ(wait_for(1, "OK"), "ATE0S0=1\r\r\nOK\r\n");
    Type(0, "ATE0DT5550200\r");
    EXPECT_NE(wait_for(0, "CONNECT 9600"), "");
    EXPECT_NE(wait_for(1, "CONNECT 9600").find("RING"), std::string::npos);
    Type(0, "over tcp");
    EXPECT_EQ(wait_for(1, "over tcp"), "over tcp");
    serial_cut(0); // the line drops
    EXPECT_NE(wait_for(1, "NO CARRIER"), "");
}

} // namespace
