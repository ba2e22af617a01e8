/*
 * Emulates the UARTs and interrupt controller that serial code drives through port reads and
 * writes. Received bytes go from a SerialLine into `arrived`, then into the FIFO `rx`, and leave
 * through the data register; written bytes go straight to the line. Lines are read only in the
 * pump hook, which attach and serial_open register; it gathers input for the ports first and then
 * runs their interrupt routines. One Machine holds the state of all ports. When several bodies run
 * on threads, a turn scheme lets one at a time touch that state and moves the virtual clock.
 */
#include "platform/serial.h"

#include "platform/clock.h"
#include "platform/pump.h"
#include "platform/serial_line.h"
#include "platform/settings.h"

#include <poll.h>

#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

namespace platform {
namespace {

constexpr u16 kBase[kSerialPorts] = {0x3F8, 0x2F8, 0x3E8, 0x2E8};
constexpr u32 kStandardIrq[kSerialPorts] = {4, 3, 4, 3};
// Bytes taken from a line per pump point: what arrives at 115200 baud in about 90 ms.
constexpr u32 kPollBudget = 1024;
// Checked once before a pump's reads, not per byte, so `arrived` can pass it by less than one
// kPollBudget: 16383 waiting bytes still allow 1024 more.
constexpr u32 kArrivedLimit = 16384;

struct Uart {
    u8 ier = 0, lcr = 0, mcr = 0, fcr = 0, scratch = 0;
    // 115200 / 12 = 9600 baud until a program sets another divisor.
    u16 divisor = 12;
    bool fifo_uart = true;
    bool fifo_on = false;
    std::deque<u8> rx;      // the receive FIFO (depth 16, or 1 without the FIFO)
    std::deque<u8> arrived; // taken from the line, not yet in the FIFO
    std::unique_ptr<SerialLine> line;
    // Set by attach even when there is no line, so serial_open does not read the setting again for
    // a port wired to nothing.
    bool opened = false;
    u32 irq = 0;
    u32 sent = 0;
};

struct Machine {
    Uart uart[kSerialPorts];
    // 0xB8 is 1011 1000: bits 3 and 4 are set, so neither standard serial IRQ is delivered until a
    // program clears its bit through port 21h.
    u8 pic_mask = 0xB8; // the BIOS leaves the serial IRQs masked
    // One bit per IRQ whose routine has started and not yet been ended by a write of 20h to port
    // 20h.
    u8 pic_in_service = 0;
    bool interrupts = true;
    InterruptRoutine vectors[256] = {};
    RealModeVector real_vectors[256] = {};
    bool hook_added = false;
    // Owns the probes handed out by serial_attach_probe; the raw pointers callers hold die when
    // serial_reset clears this.
    std::vector<std::unique_ptr<SerialProbe>> probes;
    Machine() {
        for (u32 i = 0; i < kSerialPorts; ++i) uart[i].irq = kStandardIrq[i];
    }
};

Machine& m() {
    static Machine machine;
    return machine;
}

// Splits a port address into UART index and register offset: 2FDh gives index 1 and register 5. On
// -1, `*reg` is left untouched.
int port_of(u16 port, u32* reg) {
    for (u32 i = 0; i < kSerialPorts; ++i) {
        if (port >= kBase[i] && port < kBase[i] + 8) {
            *reg = port - kBase[i];
            return static_cast<int>(i);
        }
    }
    return -1;
}

u32 fifo_depth(const Uart& u) {
    return u.fifo_on ? 16u : 1u;
}

// Tops up the FIFO only to its depth, so a program sees at most 16 bytes (or 1) at once as on the
// chip, while the rest keeps its order in `arrived`. If the FIFO is switched off with several
// bytes in `rx`, they stay, and nothing is added until they are read.
void refill(Uart& u) {
    while (u.rx.size() < fifo_depth(u) && !u.arrived.empty()) {
        u.rx.push_back(u.arrived.front());
        u.arrived.pop_front();
    }
}

void take_from_line(Uart& u) {
    if (!u.line) return;
    // Poll comes before Read so that bytes the line fetches now are picked up in this same pump.
    u.line->Poll();
    u8 buffer[256];
    // Past a bound, bytes wait in the line until the port is read again.
    u32 budget = u.arrived.size() >= kArrivedLimit ? 0 : kPollBudget;
    while (budget > 0) {
        const u32 got = u.line->Read(buffer, budget < sizeof buffer ? budget : sizeof buffer);
        if (got == 0) break;
        u.arrived.insert(u.arrived.end(), buffer, buffer + got);
        budget -= got;
    }
}

bool data_ready(Uart& u) {
    refill(u);
    return !u.rx.empty();
}

// Receive data is the only interrupt cause reported: 04h when it is enabled and a byte waits,
// otherwise 01h for none pending. With the FIFO on, the top two bits are added, giving C4h or C1h.
u8 iir_of(Uart& u) {
    const u8 fifo_bits = u.fifo_on ? 0xC0 : 0x00;
    if ((u.ier & 0x01) && data_ready(u)) return static_cast<u8>(fifo_bits | 0x04);
    return static_cast<u8>(fifo_bits | 0x01);
}

// Calls the installed routine while every gate is open: processor flag, receive interrupt enable,
// the OUT2 bit (08h) of the modem control register, mask, and IRQ not in service. The conditions
// are tested again each round because the routine may change any of them. Eight rounds bound the
// time one port can take in a pump, even if its routine never reads the data register.
void deliver(u32 index) {
    Machine& mc = m();
    Uart& u = mc.uart[index];
    for (int rounds = 0; rounds < 8; ++rounds) {
        if (!mc.interrupts || !(u.ier & 0x01) || !(u.mcr & 0x08)) return;
        const u8 bit = static_cast<u8>(1u << u.irq);
        if ((mc.pic_mask & bit) || (mc.pic_in_service & bit)) return;
        // IRQ 0 to 7 sit at vectors 8 to 15, so IRQ 4 calls vector 0Ch.
        const InterruptRoutine routine = mc.vectors[(u.irq + 8) & 0xFF];
        if (!routine || !data_ready(u)) return;
        // Marked before the call, so a nested pump cannot re-enter the routine. The bit stays
        // until the routine signals end of interrupt; without that, the next round returns here
        // and later bytes stay undelivered.
        mc.pic_in_service |= bit;
        routine();
    }
}

void serial_pump_hook(void*) {
    Machine& mc = m();
    for (u32 i = 0; i < kSerialPorts; ++i) take_from_line(mc.uart[i]);
    for (u32 i = 0; i < kSerialPorts; ++i) deliver(i);
}

void serial_ensure_hook() {
    Machine& mc = m();
    // The flag outlives serial_reset, which keeps the hook from being registered a second time.
    if (mc.hook_added) return;
    mc.hook_added = true;
    pump_add_hook(serial_pump_hook, nullptr);
}

// Replaces the port's line, destroying the former one, and drops bytes received from it. UART
// registers are kept, so the new line is told the current DTR and RTS at once rather than at their
// next change.
void attach(u32 index, std::unique_ptr<SerialLine> line) {
    Uart& u = m().uart[index];
    u.line = std::move(line);
    u.arrived.clear();
    u.rx.clear();
    u.opened = true;
    if (u.line) u.line->Lines(u.mcr & 0x01, u.mcr & 0x02);
    serial_ensure_hook();
}

class Probe final : public SerialProbe {
  public:
    explicit Probe(std::unique_ptr<SerialLine> end) : end_(std::move(end)) {}
    void Send(const void* bytes, u32 count) override {
        const u8* p = static_cast<const u8*>(bytes);
        for (u32 i = 0; i < count; ++i) end_->Write(p[i]);
    }
    std::string Take() override {
        std::string out;
        u8 buffer[256];
        for (;;) {
            const u32 got = end_->Read(buffer, sizeof buffer);
            if (got == 0) break;
            out.append(reinterpret_cast<const char*>(buffer), got);
        }
        return out;
    }
    void Cut() override { end_->Cut(); }

  private:
    std::unique_ptr<SerialLine> end_;
};

// --- Turn-taking of the machines of one process.
struct Turns {
    std::mutex mutex;
    std::condition_variable cv;
    std::vector<bool> finished;
    int running = -1;
    u32 idle_streak = 0;
    bool active = false;
};
Turns& turns() {
    static Turns t;
    return t;
}
// Index of the machine this thread runs; -1 on other threads, which keeps them out of the
// turn-taking in serial_idle.
thread_local int this_machine = -1;

// Call with the mutex held. The search starts after `me` and ends at `me` itself: with three
// machines and me = 1 it tries 2, 0, 1, so a lone unfinished machine gets its own turn back.
void pass_turn(Turns& t, int me) {
    const int count = static_cast<int>(t.finished.size());
    for (int k = 1; k <= count; ++k) {
        const int next = (me + k) % count;
        if (!t.finished[next]) {
            t.running = next;
            // All waiters share one condition variable, so every one must wake and test whether
            // the turn is its own; waking just one could pick the wrong thread.
            t.cv.notify_all();
            return;
        }
    }
    t.running = -1;
    t.cv.notify_all();
}

} // namespace

// --- I/O ports

u8 serial_io_in(u16 port) {
    Machine& mc = m();
    if (port == 0x21) return mc.pic_mask;
    if (port == 0x20) return mc.pic_in_service;
    u32 reg = 0;
    const int index = port_of(port, &reg);
    if (index < 0) return 0xFF;
    Uart& u = mc.uart[index];
    // With the top bit of the line control register set, registers 0 and 1 reach the divisor
    // instead of data and interrupt enable.
    const bool dlab = u.lcr & 0x80;
    switch (reg) {
        case 0:
            if (dlab) return static_cast<u8>(u.divisor & 0xFF);
            if (data_ready(u)) {
                const u8 b = u.rx.front();
                u.rx.pop_front();
                return b;
            }
            return 0;
        case 1: return dlab ? static_cast<u8>(u.divisor >> 8) : u.ier;
        case 2: return iir_of(u);
        case 3: return u.lcr;
        case 4: return u.mcr;
        // 60h reports the transmitter as empty at all times, since a written byte is passed on
        // immediately. A waiting byte makes it 61h.
        case 5: return static_cast<u8>(0x60 | (data_ready(u) ? 0x01 : 0x00));
        case 6: {
            const bool carrier = u.line && u.line->Carrier();
            // CTS and DSR (30h) are constantly on; only carrier detect (80h) follows the line.
            return static_cast<u8>(0x30 | (carrier ? 0x80 : 0x00));
        }
        default: return u.scratch;
    }
}

void serial_io_out(u16 port, u8 value) {
    Machine& mc = m();
    if (port == 0x21) {
        mc.pic_mask = value;
        return;
    }
    if (port == 0x20) {
        if (value == 0x20) {
            // Non-specific end of interrupt: the highest priority in service.
            for (u32 b = 0; b < 8; ++b) {
                if (mc.pic_in_service & (1u << b)) {
                    mc.pic_in_service = static_cast<u8>(mc.pic_in_service & ~(1u << b));
                    break;
                }
            }
        }
        return;
    }
    u32 reg = 0;
    const int index = port_of(port, &reg);
    if (index < 0) return;
    Uart& u = mc.uart[index];
    const bool dlab = u.lcr & 0x80;
    switch (reg) {
        case 0:
            if (dlab) {
                u.divisor = static_cast<u16>((u.divisor & 0xFF00) | value);
            } else {
                // Counts loopback bytes and bytes written with no line attached as well.
                ++u.sent;
                if (u.mcr & 0x10) {
                    u.arrived.push_back(value); // loopback test mode
                } else if (u.line) {
                    u.line->Write(value);
                }
            }
            break;
        case 1:
            if (dlab)
                u.divisor = static_cast<u16>((u.divisor & 0x00FF) | (value << 8));
            else
                u.ier = static_cast<u8>(value & 0x0F);
            break;
        case 2:
            u.fcr = value;
            // A plain 8250 ignores the enable bit, so software probing register 2 sees no FIFO
            // bits.
            u.fifo_on = u.fifo_uart && (value & 0x01);
            // Empties only the FIFO; bytes still in `arrived` move up at the next refill.
            if (value & 0x02) u.rx.clear();
            break;
        case 3: u.lcr = value; break;
        case 4: {
            const u8 before = u.mcr;
            u.mcr = static_cast<u8>(value & 0x1F);
            // The line hears only of DTR or RTS changes, not of OUT2 or loopback ones.
            if (u.line && ((before ^ u.mcr) & 0x03)) u.line->Lines(u.mcr & 0x01, u.mcr & 0x02);
            break;
        }
        case 7: u.scratch = value; break;
        default: break;
    }
}

void serial_interrupts_disable() {
    m().interrupts = false;
}
void serial_interrupts_enable() {
    m().interrupts = true;
}
bool serial_interrupts_enabled() {
    return m().interrupts;
}

InterruptRoutine serial_vector(u8 vector) {
    return m().vectors[vector];
}
void serial_set_vector(u8 vector, InterruptRoutine routine) {
    m().vectors[vector] = routine;
}
RealModeVector serial_real_vector(u8 vector) {
    return m().real_vectors[vector];
}
void serial_set_real_vector(u8 vector, RealModeVector value) {
    m().real_vectors[vector] = value;
}

void serial_bios_init(u16 port_index, u8 parameters) {
    if (port_index >= kSerialPorts) return;
    static const u16 rates[8] = {110, 150, 300, 600, 1200, 2400, 4800, 9600};
    Uart& u = m().uart[port_index];
    // The top three bits pick the rate: E3h gives index 7, 9600 baud, divisor 12, and leaves 03h
    // for the line control register. The mask also clears the divisor-access bit, so register 0 is
    // data again.
    u.divisor = static_cast<u16>(115200 / rates[parameters >> 5]);
    u.lcr = static_cast<u8>(parameters & 0x1F);
    u.ier = 0;
}

// --- Wiring

bool serial_configure(u32 index, const std::string& setting) {
    if (index >= kSerialPorts) return false;
    std::unique_ptr<SerialLine> line;
    auto after = [&](const char* prefix) { return setting.substr(std::strlen(prefix)); };
    if (setting.empty() || setting == "none") {
        line = nullptr;
    } else if (setting.rfind("listen:", 0) == 0 || setting.rfind("connect:", 0) == 0) {
        const bool listen = setting[0] == 'l';
        line = tcp_cable(listen, after(listen ? "listen:" : "connect:"));
        if (!line) return false;
    } else if (setting == "pty" || setting.rfind("pty:", 0) == 0) {
        // Both "pty" and "pty:" mean no link path; the size test keeps `after` from cutting a text
        // shorter than its prefix. The modem branch does the same.
        line = pty_line(setting.size() > 4 ? after("pty:") : std::string());
        if (!line) return false;
    } else if (setting == "modem" || setting.rfind("modem:", 0) == 0) {
        line = make_modem(index, setting.size() > 6 ? after("modem:") : std::string());
        if (!line) return false;
    } else {
        return false;
    }
    attach(index, std::move(line));
    return true;
}

bool serial_open(u32 index) {
    if (index >= kSerialPorts) return false;
    Uart& u = m().uart[index];
    serial_ensure_hook();
    if (u.opened) return true;
    const std::string name = "COM" + std::to_string(index + 1);
    const std::string setting = setting_text(name.c_str());
    // A setting that cannot be used leaves the port open with nothing attached, and the call still
    // reports success.
    if (!serial_configure(index, setting)) attach(index, nullptr);
    return true;
}

void serial_detach(u32 index) {
    if (index >= kSerialPorts) return;
    Uart& u = m().uart[index];
    u.line.reset();
    u.arrived.clear();
    u.rx.clear();
    // Lets the next serial_open read the setting afresh.
    u.opened = false;
}

void serial_reset() {
    Machine& mc = m();
    for (u32 i = 0; i < kSerialPorts; ++i) {
        serial_detach(i);
        Uart& u = mc.uart[i];
        u = Uart{};
        // A fresh Uart has IRQ 0, so the standard wiring must be put back.
        u.irq = kStandardIrq[i];
    }
    mc.pic_mask = 0xB8;
    mc.pic_in_service = 0;
    mc.interrupts = true;
    for (auto& v : mc.vectors) v = nullptr;
    for (auto& v : mc.real_vectors) v = RealModeVector{};
    mc.probes.clear();
}

bool serial_connect_memory(u32 a, u32 b, const SerialFaults& faults, u32 seed) {
    if (a >= kSerialPorts || b >= kSerialPorts || a == b) return false;
    MemoryPair pair = memory_pair(faults, seed);
    attach(a, std::move(pair.a));
    attach(b, std::move(pair.b));
    return true;
}

void serial_cut(u32 index) {
    if (index >= kSerialPorts) return;
    Uart& u = m().uart[index];
    if (u.line) u.line->Cut();
}

SerialProbe* serial_attach_probe(u32 index, const SerialFaults& faults, u32 seed) {
    if (index >= kSerialPorts) return nullptr;
    MemoryPair pair = memory_pair(faults, seed);
    attach(index, std::move(pair.a));
    m().probes.push_back(std::make_unique<Probe>(std::move(pair.b)));
    return m().probes.back().get();
}

void serial_set_irq(u32 index, u32 irq) {
    // An IRQ above 7 would not fit the 8-bit mask and in-service registers and is ignored.
    if (index < kSerialPorts && irq < 8) m().uart[index].irq = irq;
}

void serial_set_fifo_uart(u32 index, bool fifo) {
    if (index < kSerialPorts) m().uart[index].fifo_uart = fifo;
}

SerialUartState serial_uart_state(u32 index) {
    SerialUartState s{};
    if (index >= kSerialPorts) return s;
    const Uart& u = m().uart[index];
    s.divisor = u.divisor;
    s.ier = u.ier;
    s.lcr = u.lcr;
    s.mcr = u.mcr;
    s.fcr = u.fcr;
    s.fifo_on = u.fifo_on;
    s.baud = u.divisor ? 115200u / u.divisor : 0;
    s.line_bytes_sent = u.sent;
    return s;
}

u32 serial_port_baud(u32 index) {
    return serial_uart_state(index).baud;
}

u8 serial_pic_mask() {
    return m().pic_mask;
}

u16 serial_listen_port(u32 index) {
    if (index >= kSerialPorts || !m().uart[index].line) return 0;
    return m().uart[index].line->ListenPort();
}

std::string serial_pty_name(u32 index) {
    if (index >= kSerialPorts || !m().uart[index].line) return {};
    return m().uart[index].line->PtyName();
}

// --- Waiting

namespace {

// Waits up to a millisecond for a byte on the lines that lead out of this program; with none,
// sleeps half of it when `sleep_without_lines` is set.
void serial_poll_lines(bool sleep_without_lines) {
    std::vector<int> fds;
    for (const Uart& u : m().uart)
        if (u.line) u.line->Fds(fds);
    std::vector<pollfd> set;
    for (int fd : fds) set.push_back(pollfd{fd, POLLIN, 0});
    if (!set.empty())
        ::poll(set.data(), set.size(), 1);
    else if (sleep_without_lines)
        std::this_thread::sleep_for(std::chrono::microseconds(500));
}

} // namespace

// On return, pending input has been pumped, whichever clock is in use.
void serial_idle() {
    if (clock_is_virtual()) {
        Turns& t = turns();
        if (t.active && this_machine >= 0) {
            std::unique_lock<std::mutex> lock(t.mutex);
            u32 live = 0;
            for (bool f : t.finished) live += f ? 0 : 1;
            // Each idle call hands the turn on, so as many calls in a row as there are unfinished
            // machines means each had its chance. With three live machines the third call moves
            // the clock by 1 ms.
            if (++t.idle_streak >= live) {
                t.idle_streak = 0;
                clock_advance_micros(1000);
            }
            const int me = this_machine;
            pass_turn(t, me);
            // Waiting releases the mutex so the next machine can run. The lock ends with this
            // block, before pump_interrupts, whose routines may themselves idle.
            t.cv.wait(lock, [&] { return t.running == me; });
        } else {
            // A line to another program (TCP, a pseudo-terminal) is waited on for up to a
            // millisecond of real time first, so that the virtual clock runs no faster than
            // the other side can answer: its silence limits stay what they say. In-memory
            // lines have nothing to wait on.
            serial_poll_lines(false);
            clock_advance_micros(1000);
        }
        pump_interrupts();
        return;
    }
    pump_interrupts();
    serial_poll_lines(true);
    pump_interrupts();
}

void serial_wait_millis(u32 ms) {
    const u64 until = clock_micros() + static_cast<u64>(ms) * 1000;
    while (clock_micros() < until) serial_idle();
}

// `bodies` is captured by reference, which holds because the threads are joined before returning.
void serial_run_machines(const std::vector<std::function<void()>>& bodies) {
    Turns& t = turns();
    {
        std::lock_guard<std::mutex> lock(t.mutex);
        t.finished.assign(bodies.size(), false);
        t.idle_streak = 0;
        t.running = bodies.empty() ? -1 : 0;
        t.active = true;
    }
    std::vector<std::thread> threads;
    for (size_t i = 0; i < bodies.size(); ++i) {
        threads.emplace_back([&t, &bodies, i] {
            this_machine = static_cast<int>(i);
            {
                // This lock is dropped before the body runs; serial_idle takes the same mutex.
                std::unique_lock<std::mutex> lock(t.mutex);
                t.cv.wait(lock, [&] { return t.running == static_cast<int>(i); });
            }
            bodies[i]();
            std::unique_lock<std::mutex> lock(t.mutex);
            t.finished[i] = true;
            // One machine fewer is live, so the count starts over for those that remain.
            t.idle_streak = 0;
            pass_turn(t, static_cast<int>(i));
        });
    }
    for (std::thread& th : threads) th.join();
    std::lock_guard<std::mutex> lock(t.mutex);
    t.active = false;
    t.running = -1;
}

} // namespace platform
