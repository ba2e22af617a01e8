/*
 * Drives the emulated serial ports as a DOS program would, by reading and writing UART and
 * interrupt controller registers, and checks what arrives at the other end. Bytes go in through
 * send or an attached probe, travel over a memory cable, a TCP connection or a pseudo-terminal,
 * and come out through drain or an interrupt handler. Ports and clock are global, so the fixture
 * resets them around each test. Most tests move a virtual clock by hand; those that talk to the
 * operating system switch back to the real one and poll with a limit.
 */
#include "platform/serial.h"

#include "platform/clock.h"
#include "platform/pump.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>

using namespace platform;

namespace {

constexpr u16 kCom1 = 0x3F8;
constexpr u16 kCom2 = 0x2F8;

// Writes straight to the transmit register without polling for room. The divisor latch bit must be
// clear, or offset 0 would take the bytes as the low half of the divisor.
void send(u16 base, const std::string& text) {
    for (char c : text) serial_io_out(base, static_cast<u8>(c));
}

// Everything the UART holds, read by polling LSR.
std::string drain(u16 base) {
    // Pumping comes first so that bytes already due can reach the receiver. Bit 0 of LSR says a
    // byte is ready, and reading the base port removes it, which is what ends the loop.
    pump_interrupts();
    std::string out;
    while (serial_io_in(static_cast<u16>(base + 5)) & 0x01) out += static_cast<char>(serial_io_in(base));
    return out;
}

struct SerialPorts : ::testing::Test {
    void SetUp() override {
        // The reset drops connections, vectors and register values left by an earlier test; time
        // then starts at zero so delays can be counted exactly.
        serial_reset();
        clock_use_virtual(true);
        clock_set_micros(0);
    }
    void TearDown() override {
        serial_reset();
        clock_use_virtual(false);
    }
};

TEST_F(SerialPorts, RegistersDivisorLineControlAndScratch) {
    // While DLAB is set, offsets 0 and 1 reach the divisor instead of the data and interrupt
    // enable registers. Here the divisor is 0x000C = 12, and 115200 / 12 = 9600 baud. Writing 0x03
    // afterwards clears DLAB and keeps 8 data bits.
    serial_io_out(kCom1 + 3, 0x83); // DLAB
    serial_io_out(kCom1 + 0, 0x0C);
    serial_io_out(kCom1 + 1, 0x00);
    EXPECT_EQ(serial_io_in(kCom1 + 0), 0x0C);
    serial_io_out(kCom1 + 3, 0x03);
    EXPECT_EQ(serial_uart_state(0).divisor, 12);
    EXPECT_EQ(serial_uart_state(0).baud, 9600u);
    EXPECT_EQ(serial_io_in(kCom1 + 3), 0x03);
    serial_io_out(kCom1 + 7, 0x5A);
    EXPECT_EQ(serial_io_in(kCom1 + 7), 0x5A);
    EXPECT_EQ(serial_io_in(0x1234), 0xFF); // no device there
    serial_bios_init(1, 0xE3);             // 9600, no parity, 1 stop bit, 8 bits
    EXPECT_EQ(serial_uart_state(1).divisor, 12);
    EXPECT_EQ(serial_uart_state(1).lcr, 0x03);
}

TEST_F(SerialPorts, FifoIdentifiesA16550AndNotAn8250) {
    serial_set_fifo_uart(1, false);
    // The same write asks both ports to enable their FIFOs. A 16550 answers with the two top bits
    // of the identification register set, while the 8250 leaves them clear; the mask removes the
    // low bits that tell the interrupt cause.
    serial_io_out(kCom1 + 2, 0xC1);
    serial_io_out(kCom2 + 2, 0xC1);
    EXPECT_EQ(serial_io_in(kCom1 + 2) & 0xF8, 0xC0);
    EXPECT_EQ(serial_io_in(kCom2 + 2) & 0xF8, 0x00);
    EXPECT_TRUE(serial_uart_state(0).fifo_on);
    EXPECT_FALSE(serial_uart_state(1).fifo_on);
}

TEST_F(SerialPorts, MemoryCableCarriesBothWaysAndHonoursDelay) {
    SerialFaults f;
    f.delay_ms = 5;
    ASSERT_TRUE(serial_connect_memory(0, 1, f, 3));
    send(kCom1, "hello");
    send(kCom2, "there");
    // No virtual time has passed since the sends, so the 5 ms delay still holds both texts back.
    EXPECT_EQ(drain(kCom2), "");
    clock_advance_micros(5000);
    EXPECT_EQ(drain(kCom2), "hello");
    EXPECT_EQ(drain(kCom1), "there");
    EXPECT_EQ(serial_uart_state(0).line_bytes_sent, 5u);
    EXPECT_TRUE(serial_io_in(kCom1 + 6) & 0x80); // carrier
    // Cutting one end affects both: bytes sent later never arrive, and the other port loses its
    // carrier bit.
    serial_cut(0);
    send(kCom1, "lost");
    clock_advance_micros(10000);
    EXPECT_EQ(drain(kCom2), "");
    EXPECT_FALSE(serial_io_in(kCom2 + 6) & 0x80);
}

TEST_F(SerialPorts, SeededLossAndCorruptionAreRepeatable) {
    // Each run starts from a reset and differs only in its seed. A loss of 100 takes about a tenth
    // of 2000 bytes, leaving near 1800, and the same rate of corruption changes about 180 of
    // those; the bounds below leave room for chance.
    auto run = [](u32 seed) {
        serial_reset();
        SerialFaults f;
        f.loss = 100;
        f.corrupt = 100;
        f.jitter_ms = 3;
        serial_connect_memory(0, 1, f, seed);
        const std::string text(2000, 'x');
        send(kCom1, text);
        // 10 ms is well beyond the largest jitter of 3 ms, so what survived is due before draining
        // begins.
        clock_advance_micros(10000);
        std::string got;
        for (int i = 0; i < 4; ++i) got += drain(kCom2);
        return got;
    };
    const std::string a = run(9), b = run(9), c = run(10);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    EXPECT_GT(a.size(), 1700u);
    EXPECT_LT(a.size(), 1900u);
    size_t changed = 0;
    for (char ch : a) changed += ch != 'x';
    EXPECT_GT(changed, 100u);
    EXPECT_LT(changed, 300u);
}

u32 irq_calls = 0;
bool acknowledge = true;
// Empties the receiver, then sends the end of interrupt command to the controller. With
// acknowledge off the IRQ stays in service, which blocks the next one.
void handler() {
    ++irq_calls;
    while (serial_io_in(kCom1 + 5) & 1) serial_io_in(kCom1);
    if (acknowledge) serial_io_out(0x20, 0x20);
}
u32 calls2 = 0;
void handler2() {
    ++calls2;
    while (serial_io_in(kCom2 + 5) & 1) serial_io_in(kCom2);
    serial_io_out(0x20, 0x20);
}

TEST_F(SerialPorts, ReceiveInterruptNeedsVectorMaskIerOut2AndEndOfInterrupt) {
    SerialProbe* probe = serial_attach_probe(0);
    ASSERT_NE(probe, nullptr);
    irq_calls = 0;
    acknowledge = true;
    // IRQ 4 arrives at vector 8 + 4 = 0x0C. The handler runs only when the receive bit in IER,
    // OUT2 in the modem control register (bit 3 of 0x0B), the controller's mask and the interrupt
    // flag all permit it; the steps below withhold these one at a time, apart from IER.
    serial_set_vector(0x0C, handler);
    serial_io_out(kCom1 + 1, 0x01);
    serial_io_out(kCom1 + 4, 0x0B);
    probe->Send("a", 1);
    pump_interrupts();
    EXPECT_EQ(irq_calls, 0u) << "IRQ 4 still masked";
    serial_io_out(0x21, static_cast<u8>(serial_io_in(0x21) & ~0x10));
    pump_interrupts();
    EXPECT_EQ(irq_calls, 1u);
    serial_interrupts_disable();
    // The byte waits in the receiver while interrupts are off, so enabling them and pumping
    // delivers it without another send.
    probe->Send("b", 1);
    pump_interrupts();
    EXPECT_EQ(irq_calls, 1u) << "interrupts disabled";
    serial_interrupts_enable();
    pump_interrupts();
    EXPECT_EQ(irq_calls, 2u);
    serial_io_out(kCom1 + 4, 0x03); // OUT2 off: the IRQ line is not driven
    probe->Send("c", 1);
    pump_interrupts();
    EXPECT_EQ(irq_calls, 2u);
    // Driving OUT2 again raises the interrupt for the waiting "c". This call leaves out the
    // acknowledgement, so "d" must wait until the test itself writes the end of interrupt.
    serial_io_out(kCom1 + 4, 0x0B);
    acknowledge = false;
    pump_interrupts();
    EXPECT_EQ(irq_calls, 3u);
    probe->Send("d", 1);
    pump_interrupts();
    EXPECT_EQ(irq_calls, 3u) << "still in service without an end of interrupt";
    serial_io_out(0x20, 0x20);
    pump_interrupts();
    EXPECT_EQ(irq_calls, 4u);
}

TEST_F(SerialPorts, JumperedIrqUsesItsOwnVector) {
    SerialProbe* probe = serial_attach_probe(1);
    // IRQ 5 maps to vector 8 + 5 = 0x0D. The handler on 0x0B must stay idle, and the unread byte
    // keeps the request pending until the right vector is set.
    serial_set_irq(1, 5);
    calls2 = 0;
    serial_set_vector(0x0B, handler2); // the standard vector: not wired any more
    serial_io_out(kCom2 + 1, 0x01);
    serial_io_out(kCom2 + 4, 0x0B);
    serial_io_out(0x21, 0x00);
    probe->Send("z", 1);
    pump_interrupts();
    EXPECT_EQ(calls2, 0u);
    serial_set_vector(0x0D, handler2);
    pump_interrupts();
    EXPECT_EQ(calls2, 1u);
}

TEST_F(SerialPorts, SettingTextsThatAreNotUnderstoodAreRefused) {
    for (const char* bad : {"bogus", "listen:", "listen:nohost:7", "connect:127.0.0.1:99999",
                            "connect:127.0.0.1", "modem:dial", "listen:1.2.3.4.5:80"})
        EXPECT_FALSE(serial_configure(0, bad)) << bad;
    EXPECT_TRUE(serial_configure(0, "none"));
    EXPECT_FALSE(serial_configure(4, "none"));
    EXPECT_FALSE(serial_open(4));
}

TEST_F(SerialPorts, TcpCableBetweenTwoPorts) {
    clock_use_virtual(false);
    // Port 0 lets the system choose a free one, which is read back for the other side to connect
    // to.
    ASSERT_TRUE(serial_configure(0, "listen:127.0.0.1:0"));
    const u16 port = serial_listen_port(0);
    ASSERT_NE(port, 0);
    ASSERT_TRUE(serial_configure(1, "connect:127.0.0.1:" + std::to_string(port)));
    std::string got;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    bool sent = false;
    while (got.size() < 5 && std::chrono::steady_clock::now() < until) {
        serial_idle();
        // Carrier shows that the connection is up, so the text is sent once and not before. Both
        // directions share the one five-second deadline.
        if (!sent && (serial_io_in(kCom2 + 6) & 0x80)) {
            send(kCom2, "ping!");
            sent = true;
        }
        got += drain(kCom1);
    }
    EXPECT_EQ(got, "ping!");
    send(kCom1, "pong");
    got.clear();
    while (got.size() < 4 && std::chrono::steady_clock::now() < until) {
        serial_idle();
        got += drain(kCom2);
    }
    EXPECT_EQ(got, "pong");
}

TEST_F(SerialPorts, PseudoTerminal) {
    clock_use_virtual(false);
    ASSERT_TRUE(serial_configure(0, "pty"));
    const std::string name = serial_pty_name(0);
    ASSERT_FALSE(name.empty());
    const int fd = open(name.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    termios t{};
    tcgetattr(fd, &t);
    // Raw mode is needed because a terminal in line mode would hold back "xyz" until a newline
    // came. The descriptor is non-blocking, so a read with nothing there returns at once and the
    // loop can go on serving the port.
    cfmakeraw(&t);
    tcsetattr(fd, TCSANOW, &t);
    ASSERT_EQ(write(fd, "AB\r", 3), 3);
    std::string got;
    for (int i = 0; i < 200 && got.size() < 3; ++i) {
        serial_idle();
        got += drain(kCom1);
    }
    EXPECT_EQ(got, "AB\r");
    send(kCom1, "xyz");
    char buffer[8] = {};
    ssize_t n = 0;
    for (int i = 0; i < 200 && n <= 0; ++i) {
        serial_idle();
        n = read(fd, buffer, sizeof buffer);
    }
    EXPECT_EQ(std::string(buffer, n > 0 ? static_cast<size_t>(n) : 0), "xyz");
    close(fd);
}

TEST_F(SerialPorts, MachinesTakeTurnsOnTheVirtualClock) {
    std::string order;
    const u64 start = clock_micros();
    // A wait hands control to the other machine. Both start before either wakes, then the 1 ms
    // wait ends ahead of the 3 ms one, giving "abBA" with the waits overlapping in virtual time.
    serial_run_machines({[&] {
                             order += 'a';
                             serial_wait_millis(3);
                             order += 'A';
                         },
                         [&] {
                             order += 'b';
                             serial_wait_millis(1);
                             order += 'B';
                         }});
    EXPECT_EQ(order.substr(0, 2), "ab");
    EXPECT_EQ(order.find('B') < order.find('A'), true);
    EXPECT_GE(clock_micros() - start, 3000u);
    EXPECT_LT(clock_micros() - start, 10000u);
}

} // namespace
