/*
 * Exercises the serial port handler and its modem commands against simulated UARTs, modems and a
 * virtual clock. The fixture resets the platform and gives two handlers, a and b, known port
 * records; tests then open a port, feed bytes through a probe or an attached modem, and let
 * Deliver run the interrupts that move them into the receive ring. The modem tests build on this
 * with two modems linked by a phone book, so that a can call b. Waits are given in hundredths of a
 * second, and the results of most modem calls are the codes of comm_match_response, or a negative
 * value when no response matched.
 */
#include "library/network/comm.h"

#include "platform/clock.h"
#include "platform/modem.h"
#include "platform/pump.h"
#include "platform/serial.h"
#include "tests/packed_value.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

using namespace platform;

namespace {

struct CommPort : ::testing::Test {
    void SetUp() override {
        serial_reset();
        modem_phonebook_clear();
        clock_use_virtual(true);
        clock_set_micros(0);
        // The port records live outside the handlers and keep changes such as an IRQ override, so
        // each test starts by writing them anew. Even ports get IRQ 4 and odd ones IRQ 3; the
        // vector is the IRQ plus 8, so IRQ 4 arrives at 0Ch.
        for (u32 i = 0; i < kCommPorts; ++i) {
            SerialPortRecord* r = comm_port_record(i);
            r->irq = i % 2 ? 3 : 4;
            r->vector = static_cast<u16>(r->irq + 8);
        }
    }
    void TearDown() override {
        // The handlers let go of their ports before the serial state is reset beneath them. DeInit
        // also runs here for handlers that were not opened or that the test has already closed.
        a.DeInit();
        b.DeInit();
        serial_reset();
        modem_phonebook_clear();
        clock_use_virtual(false);
    }
    // Time has to move before the pump, so that bytes due within this millisecond can raise their
    // interrupts and be stored in the ring.
    void Deliver() {
        clock_advance_micros(1000);
        pump_interrupts();
    }
    std::string ReadAll(CommHandler& h) {
        std::string out;
        // c is an int so that the negative result for an empty ring stays apart from the byte
        // values.
        for (int c; (c = h.ReadByte()) >= 0;) out += static_cast<char>(c);
        return out;
    }
    CommHandler a, b;
};

TEST_F(CommPort, DefaultsBeforeAnyPort) {
    EXPECT_STREQ(a.init_command, "ATZ");
    EXPECT_STREQ(a.dial_prefix, "ATDT");
    EXPECT_STREQ(a.hangup_command, "ATH");
    EXPECT_STREQ(a.answer_command, "ATS0=1");
    // In hundredths of a second: 10 seconds for a response and 40 for a dial.
    EXPECT_EQ(a.response_timeout, 1000u);
    EXPECT_EQ(a.dial_timeout, 4000u);
    EXPECT_EQ(a.SetBaud(9600), -1);
    EXPECT_EQ(a.ReadByte(), -1);
    // Init reports failure with 0, unlike SetBaud and ReadByte, which return -1.
    EXPECT_EQ(a.Init(4), 0);
}

TEST_F(CommPort, InitSetsUpUartInterruptsAndBlock) {
    serial_attach_probe(0);
    const InterruptRoutine before = serial_vector(0x0C);
    ASSERT_NE(a.Init(0), 0);
    const SerialPortRecord* r = comm_port_record(0);
    ASSERT_NE(r->block, nullptr);
    EXPECT_EQ(v(r->open), 1);
    EXPECT_NE(comm_block_selector(0), 0);
    const SerialHandlerBlock* blk = r->block;
    // The interrupt routine carries its port base inside its own bytes, at offset 2. The jump
    // opcode 0xEB at its start leads past such embedded data. The copy avoids a typed read from a
    // byte array.
    u16 routine_base;
    std::memcpy(&routine_base, blk->routine + 2, 2);
    EXPECT_EQ(routine_base, 0x3F8);
    EXPECT_EQ(v(blk->uart_base), 0x3F8);
    EXPECT_EQ(v(blk->vector), 0x0C);
    EXPECT_EQ(v(blk->irq), 4);
    EXPECT_EQ(v(blk->baud), 9600u);
    EXPECT_EQ(v(blk->port_index), 0);
    EXPECT_EQ(blk->routine[0], 0xEB);
    EXPECT_NE(serial_vector(0x0C), before);
    EXPECT_NE(serial_vector(0x0C), nullptr);
    EXPECT_NE(serial_real_vector(0x0C).segment, 0);
    // A clear bit in the interrupt controller's mask lets the line through. Bit 4 belongs to IRQ
    // 4; DeInit has to set it again.
    EXPECT_EQ(serial_pic_mask() & 0x10, 0);
    const SerialUartState s = serial_uart_state(0);
    EXPECT_EQ(s.mcr, 0x0B);
    EXPECT_EQ(s.ier, 0x01);
    EXPECT_EQ(s.fcr, 0x41);
    EXPECT_TRUE(s.fifo_on);
    // 115200 / 9600 = 12.
    EXPECT_EQ(s.divisor, 12);
    EXPECT_EQ(s.lcr, 0x03);

    a.DeInit();
    EXPECT_EQ(comm_port_record(0)->block, nullptr);
    EXPECT_EQ(serial_vector(0x0C), before);
    EXPECT_EQ(serial_pic_mask() & 0x10, 0x10);
    EXPECT_EQ(serial_uart_state(0).mcr, 0);
    EXPECT_EQ(serial_uart_state(0).ier, 0);
    EXPECT_EQ(serial_uart_state(0).divisor, 12); // the BIOS's 9600 baud
}

TEST_F(CommPort, An8250GetsNoFifo) {
    serial_set_fifo_uart(1, false);
    // Init still succeeds on a UART without a FIFO; it leaves the FIFO control register at 0.
    ASSERT_NE(a.Init(1), 0);
    EXPECT_EQ(serial_uart_state(1).fcr, 0);
    EXPECT_FALSE(serial_uart_state(1).fifo_on);
}

TEST_F(CommPort, ReopeningKeepsTheFirstPreviousHandler) {
    const InterruptRoutine before = serial_vector(0x0C);
    ASSERT_NE(a.Init(0), 0);
    SerialHandlerBlock* blk = comm_port_record(0)->block;
    // The second Init finds the port's own handler on the vector. If it saved that as the previous
    // one, DeInit would put the handler back instead of the original; the block is reused for the
    // same reason of keeping one owner per port.
    ASSERT_NE(a.Init(0), 0);
    EXPECT_EQ(comm_port_record(0)->block, blk);
    a.DeInit();
    EXPECT_EQ(serial_vector(0x0C), before);
}

TEST_F(CommPort, BaudRatesAreClamped) {
    ASSERT_NE(a.Init(0), 0);
    const struct {
        u32 asked;
        u16 divisor;
    } cases[] = {{100, 384}, {300, 384}, {2400, 48}, {9600, 12}, {19200, 6}, {115200, 1}, {500000, 1}};
    for (const auto& c : cases) {
        EXPECT_EQ(a.SetBaud(c.asked), 0);
        EXPECT_EQ(serial_uart_state(0).divisor, c.divisor) << c.asked;
        // Setting the divisor needs the latch bit 80h in this register. It has to be off again
        // afterwards, or data reads and writes would reach the divisor.
        EXPECT_EQ(serial_uart_state(0).lcr, 0x03);
    }
}

// DTR is bit 0 and RTS is bit 1. Each call changes its own bit and leaves the rest, including 08h,
// as Init set it.
TEST_F(CommPort, LineControl) {
    ASSERT_NE(a.Init(0), 0);
    a.DropDTR();
    EXPECT_EQ(serial_uart_state(0).mcr, 0x0A);
    a.DropRTS();
    EXPECT_EQ(serial_uart_state(0).mcr, 0x08);
    a.RaiseRTS();
    EXPECT_EQ(serial_uart_state(0).mcr, 0x0A);
    a.RaiseDTR();
    EXPECT_EQ(serial_uart_state(0).mcr, 0x0B);
}

TEST_F(CommPort, WritesAndTheTransmitRing) {
    SerialProbe* probe = serial_attach_probe(0);
    ASSERT_NE(a.Init(0), 0);
    const u8 bytes[] = {0x00, 0xFF, 0x1B, 0x0D, 'x'};
    EXPECT_EQ(a.WriteBytes(bytes, sizeof bytes), 5);
    EXPECT_EQ(probe->Take(), std::string(reinterpret_cast<const char*>(bytes), sizeof bytes));
    // Queued bytes stay in the transmit ring until ServiceTransmit is called, whereas WriteBytes
    // sends at once. Five calls for three bytes also cover the empty ring, which sends nothing.
    EXPECT_EQ(a.QueueBytes(reinterpret_cast<const u8*>("abc"), 3), 3);
    EXPECT_EQ(probe->Take(), "");
    for (int i = 0; i < 5; ++i) a.ServiceTransmit();
    EXPECT_EQ(probe->Take(), "abc");
    std::string big(5000, 'q');
    // The ring was drained above, so 4095 is all it can hold: one place of 4096 stays free to tell
    // full from empty. The count returned tells the caller what was taken.
    EXPECT_EQ(a.QueueBytes(reinterpret_cast<const u8*>(big.data()), 5000), 4095);
}

TEST_F(CommPort, RingWrapsAndNeverOverwritesWhenFull) {
    SerialProbe* probe = serial_attach_probe(0);
    ASSERT_NE(a.Init(0), 0);
    std::string sent, got;
    for (int round = 0; round < 5; ++round) {
        std::string chunk;
        // The alphabet runs on from one round to the next, so a byte lost or repeated at the wrap
        // shifts everything behind it.
        for (int i = 0; i < 900; ++i) chunk += static_cast<char>('A' + (round * 900 + i) % 26);
        probe->Send(chunk.data(), static_cast<u32>(chunk.size()));
        sent += chunk;
        Deliver();
        got += ReadAll(a);
    }
    EXPECT_EQ(got, sent); // 4500 bytes through a 2048-byte ring
    // Nobody reads: the ring keeps the first 2047 bytes and drops what finds it full.
    std::string flood;
    for (int i = 0; i < 3000; ++i) flood += static_cast<char>(i % 251);
    probe->Send(flood.data(), static_cast<u32>(flood.size()));
    for (int i = 0; i < 4; ++i) Deliver();
    EXPECT_EQ(ReadAll(a), flood.substr(0, kCommRingSize - 1));
    probe->Send("ok", 2);
    Deliver();
    EXPECT_EQ(ReadAll(a), "ok");
    u8 buffer[4];
    probe->Send("12345", 5);
    Deliver();
    EXPECT_EQ(a.ReadBytes(buffer, 4), 4);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 4), "1234");
    // ReadBytes returns what is there without waiting for the full count: 4 of the five bytes,
    // then the last one.
    EXPECT_EQ(a.ReadBytes(buffer, 4), 1);
}

TEST_F(CommPort, IrqOverrideAndModemTextsFromSettings) {
    SerialSettings s{};
    s.com_port = 1;
    s.baud_rate = 9600;
    s.irq = 5;
    s.kind = 2;
    s.init_command = "AT&F";
    // A null text keeps the handler's own, and ReadSerialDev writes a pointer to it back into the
    // settings. The settings then refer to memory of the handler.
    s.dial_prefix = nullptr;
    s.hangup_command = "ATH0";
    s.answer_command = nullptr;
    a.ReadSerialDev(&s);
    EXPECT_EQ(v(comm_port_record(1)->irq), 5);
    EXPECT_EQ(v(comm_port_record(1)->vector), 0x0D);
    EXPECT_STREQ(a.init_command, "AT&F");
    EXPECT_STREQ(a.hangup_command, "ATH0");
    EXPECT_EQ(s.dial_prefix, a.dial_prefix);
    EXPECT_EQ(s.answer_command, a.answer_command);
    // A null settings pointer is accepted and changes nothing; IRQ 5 from the first call still
    // stands.
    a.ReadSerialDev(nullptr);
    s.irq = 9; // not on the master controller: ignored
    s.kind = 1;
    a.ReadSerialDev(&s);
    EXPECT_EQ(v(comm_port_record(1)->irq), 5);

    // COM2 on IRQ 5 receives through vector 0Dh.
    serial_set_irq(1, 5);
    SerialProbe* probe = serial_attach_probe(1);
    // Init hooks the vector found in the port record, so the simulated UART was moved to IRQ 5 as
    // well. If the two differed, the bytes would raise an interrupt that this handler does not
    // serve.
    ASSERT_NE(a.Init(1), 0);
    EXPECT_NE(serial_vector(0x0D), nullptr);
    probe->Send("irq5", 4);
    Deliver();
    EXPECT_EQ(ReadAll(a), "irq5");
}

TEST_F(CommPort, ConfigFileGivesTheFourCommandTexts) {
    const std::string path = ::testing::TempDir() + "/vorlak_modem.cfg";
    {
        std::ofstream out(path, std::ios::binary);
        // The reader skips 13 lines and takes the next four as init, dial, hang-up and answer
        // text. Lines may end in CR LF or in LF alone, and a long one is cut to 79 characters.
        for (int i = 0; i < 13; ++i) out << "header line " << i << "\r\n";
        out << "AT&F&C1&D2\r\nATDP\nATH0\r\n" << std::string(100, 'S') << "\n";
    }
    EXPECT_EQ(a.ReadConfigFile(path.c_str()), 0);
    EXPECT_STREQ(a.init_command, "AT&F&C1&D2");
    EXPECT_STREQ(a.dial_prefix, "ATDP");
    EXPECT_STREQ(a.hangup_command, "ATH0");
    EXPECT_EQ(std::string(a.answer_command), std::string(79, 'S'));
    EXPECT_EQ(a.ReadConfigFile(nullptr), -1);
    EXPECT_EQ(a.ReadConfigFile((path + ".none").c_str()), -1);
    std::remove(path.c_str());
}

// Matching ignores case but otherwise needs the full text, so "OK " with a trailing blank gives 0,
// the code for no match. A modem's digit is not the code returned: "7" means busy and gives 4,
// while "4" is an error and gives 5.
TEST_F(CommPort, ResponseTable) {
    const struct {
        const char* line;
        int code;
    } cases[] = {{"OK", 1},
                 {"ok", 1},
                 {"0", 1},
                 {"CONNECT", 2},
                 {"connect 9600", 2},
                 {"CONNECT 31200/ARQ", 2},
                 {"CONNECT 75TX/1200RX", 2},
                 {"1", 2},
                 {"5", 2},
                 {"10", 2},
                 {"12", 2},
                 {"RING", 3},
                 {"2", 3},
                 {"BUSY", 4},
                 {"7", 4},
                 {"ERROR", 5},
                 {"4", 5},
                 {"NO CARRIER", 6},
                 {"3", 6},
                 {"NO DIALTONE", 7},
                 {"NO DIAL TONE", 7},
                 {"6", 7},
                 {"", 0},
                 {"ATZ", 0},
                 {"OK ", 0},
                 {"13", 0},
                 {"NOCARRIER", 0}};
    for (const auto& c : cases) EXPECT_EQ(comm_match_response(c.line), c.code) << c.line;
    u32 count = 0;
    comm_response_table(&count);
    EXPECT_EQ(count, 39u);
}

int abort_after = 0;
// Returns -7 on the call that brings the counter to zero: with abort_after = 3 the first two calls
// return 0 and the third aborts. The counter is global because the check takes no argument.
int counting_abort() {
    return --abort_after <= 0 ? -7 : 0;
}

TEST_F(CommPort, WaitForResponseReadsLinesAndTimesOut) {
    SerialProbe* probe = serial_attach_probe(0);
    ASSERT_NE(a.Init(0), 0);
    const struct {
        std::string bytes;
        int code;
        const char* response;
    } cases[] = {
        {"ATZ\r\r\nOK\r\n", 1, "OK"},
        {"0\r", 1, "0"},
        {"noise\r\nCONNECT 33600/V42\r\n", 2, "CONNECT 33600/V42"},
        {std::string(85, 'x') + "\rBUSY\r", 4, "BUSY"},
        {std::string(80, 'x') + "OK\r", -1, ""}, // the 81st byte ends the line (and is lost)
        {"\n\nNO DIAL\nTONE\r", 7, "NO DIALTONE"},
    };
    for (const auto& c : cases) {
        a.response[0] = 0;
        probe->Send(c.bytes.data(), static_cast<u32>(c.bytes.size()));
        EXPECT_EQ(a.WaitForResponse(100), c.code) << c.bytes;
        EXPECT_STREQ(a.response, c.response);
        // Clears what follows the matched line, such as its LF, before the next case.
        ReadAll(a);
    }
    const u64 start = clock_micros();
    // 50 hundredths are 500000 microseconds; the upper bound allows 30 ms more for the polling
    // steps.
    EXPECT_EQ(a.WaitForResponse(50), -1);
    EXPECT_GE(clock_micros() - start, 500000u);
    EXPECT_LT(clock_micros() - start, 530000u);
    // An abort check in force ends the wait at once.
    a.SetInitAbortCheck(counting_abort);
    abort_after = 3;
    EXPECT_EQ(a.InitModem(), -7);
    EXPECT_STREQ(a.last_command, "ATZ");
    EXPECT_EQ(probe->Take(), "ATZ\r");
}

struct CommModem : CommPort {
    void SetUp() override {
        // The base SetUp resets the serial ports and the phone book, so it has to come before the
        // modems and the numbers are added.
        CommPort::SetUp();
        ASSERT_TRUE(modem_attach(0));
        ASSERT_TRUE(modem_attach(1));
        ASSERT_NE(a.Init(0), 0);
        ASSERT_NE(b.Init(1), 0);
        // "com:2" is the second port, index 1, where b listens. The other entries name the result
        // that a call to them gives.
        modem_phonebook_add("5550102", "com:2");
        modem_phonebook_add("5550177", "busy");
        modem_phonebook_add("5550166", "no-dialtone");
        modem_phonebook_add("5550155", "no-carrier");
    }
};

TEST_F(CommModem, InitDialAndHangUp) {
    EXPECT_EQ(a.InitModem(), 1);
    EXPECT_STREQ(a.response, "OK");
    EXPECT_EQ(b.InitModem(), 1);
    // b must be told to answer by itself, or the call would ring until the dial timeout.
    b.SendCommand(b.answer_command);
    EXPECT_EQ(b.WaitForResponse(b.response_timeout), 1);
    EXPECT_EQ(a.Dial("555-0102"), 2);
    EXPECT_STREQ(a.response, "CONNECT 9600");
    EXPECT_STREQ(a.last_command, "ATDT555-0102");
    EXPECT_EQ(a.connected, 1);
    EXPECT_TRUE(modem_state(1).online);
    const u8 hi[] = {'h', 'i'};
    a.WriteBytes(hi, 2);
    Deliver();
    std::string got = ReadAll(b);
    // b's ring also holds the modem's own messages about the call, so the data is looked for at
    // the end.
    EXPECT_EQ(got.substr(got.size() - 2), "hi");
    // HangUp returns -1 even though the line does go down, so the result is read from connected
    // and the modem states. Its last command also turns automatic answering off.
    EXPECT_EQ(a.HangUp(), -1);
    EXPECT_EQ(a.connected, 0);
    EXPECT_STREQ(a.last_command, "ATS0=0");
    EXPECT_FALSE(modem_state(0).online);
    EXPECT_FALSE(modem_state(1).online);
    EXPECT_EQ(modem_state(0).s[0], 0);
    EXPECT_EQ(serial_uart_state(0).mcr & 0x03, 0);
    EXPECT_NE(ReadAll(b).find("NO CARRIER"), std::string::npos);
}

TEST_F(CommModem, DialResults) {
    EXPECT_EQ(a.InitModem(), 1);
    const struct {
        const char* number;
        int code;
    } cases[] = {{"5550177", 4}, {"5550166", 7}, {"5550155", 6}, {"123", 6}};
    for (const auto& c : cases) {
        EXPECT_EQ(a.Dial(c.number), c.code) << c.number;
        EXPECT_EQ(a.connected, 0);
    }
    a.dial_timeout = 500;
    // The number is valid, but b was not told to answer here. 500 hundredths make the 5 seconds.
    EXPECT_EQ(a.Dial("5550102"), -1) << "nobody answers in 5 seconds";
}

TEST_F(CommModem, NumericResultCodes) {
    a.SendCommand("ATV0E0");
    EXPECT_EQ(a.WaitForResponse(100), 1);
    EXPECT_STREQ(a.response, "0");
    EXPECT_EQ(a.Dial("5550177"), 4);
    EXPECT_STREQ(a.response, "7");
    b.SendCommand("ATS0=1");
    EXPECT_EQ(b.WaitForResponse(100), 1);
    EXPECT_EQ(a.Dial("5550102"), 2);
    // With ATV0 the modem answers in digits, and "12" maps to the same code 2 as the text.
    EXPECT_STREQ(a.response, "12"); // CONNECT 9600
}

TEST_F(CommModem, DialAbortEndsAtOnce) {
    EXPECT_EQ(a.InitModem(), 1);
    a.SetDialAbortCheck(counting_abort);
    abort_after = 10;
    const u64 start = clock_micros();
    EXPECT_EQ(a.Dial("5550102"), -7);
    EXPECT_LT(clock_micros() - start, 20000u);
    // The abort ends the wait but does not hang up, so the other modem is still ringing.
    EXPECT_TRUE(modem_state(1).ringing);
}

TEST_F(CommModem, AnswerWaitsThroughRings) {
    EXPECT_EQ(a.InitModem(), 1);
    EXPECT_EQ(b.InitModem(), 1);
    // Sent as a plain command because Dial would wait for the connection, and b can answer only
    // after this line has returned.
    a.SendCommand("ATDT5550102");
    EXPECT_EQ(b.Answer(), 2);
    EXPECT_EQ(b.connected, 1);
    EXPECT_EQ(a.WaitForResponse(100), 2);
}

TEST_F(CommPort, HangUpCompletesWithoutAModem) {
    SerialProbe* probe = serial_attach_probe(0);
    ASSERT_NE(a.Init(0), 0);
    a.response_timeout = 10;
    EXPECT_EQ(a.HangUp(), -1);
    // HangUp leaves "OK" in response although the probe sent no reply, so this text is no proof
    // that a modem answered.
    EXPECT_STREQ(a.response, "OK");
    EXPECT_EQ(probe->Take(), "+++ATH\rATS0=0\r");
}

} // namespace
