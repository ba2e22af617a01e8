// The PC's serial ports COM1 to COM4: an 8250/16550 UART at each port's base address, the
// master interrupt controller (mask at 21h, end of interrupt at 20h), the interrupt vectors
// and the BIOS serial service, as the serial handler drives them.
//
// What is wired to each port's connector is chosen by the setting VORLAK_COM1 .. VORLAK_COM4:
//   listen:HOST:PORT    a null-modem cable carried over TCP; this side waits for the other
//   connect:HOST:PORT   the other side of such a cable (retries until the listener is there)
//   pty[:PATH]          a pseudo-terminal; PATH, when given, becomes a link to its slave
//   modem[:listen:HOST:PORT]  a Hayes modem (platform/modem.h), answering calls on HOST:PORT
//   none (or unset)     nothing: written bytes are lost, nothing arrives
// Tests wire ports to each other in memory (serial_connect_memory), with seeded loss,
// corruption, delay and cuts, on the virtual clock.
//
// Received bytes are delivered as the receive interrupt would deliver them: at pump points
// (platform/pump.h), the UART raises its IRQ and the installed handler runs on the main thread.
#pragma once

#include "base/types.h"

#include <functional>
#include <string>
#include <vector>

namespace platform {

constexpr u32 kSerialPorts = 4;

// --- The machine's I/O ports: UART registers at 3F8h, 2F8h, 3E8h, 2E8h (+0..+7) and the
// master interrupt controller at 20h and 21h. Other ports read FFh and ignore writes.
u8 serial_io_in(u16 port);
void serial_io_out(u16 port, u8 value);

// --- The processor's interrupt flag (cli / sti). No interrupt is delivered while cleared.
void serial_interrupts_disable();
void serial_interrupts_enable();
bool serial_interrupts_enabled();

// --- Interrupt vectors: protected-mode routines, and the real-mode vector words.
using InterruptRoutine = void (*)();
InterruptRoutine serial_vector(u8 vector);
void serial_set_vector(u8 vector, InterruptRoutine routine);
struct RealModeVector {
    u16 segment;
    u16 offset;
};
RealModeVector serial_real_vector(u8 vector);
void serial_set_real_vector(u8 vector, RealModeVector value);

// --- BIOS interrupt 14h, AH = 0: initialise a port (AL: baud, parity, stop bits, word length).
void serial_bios_init(u16 port_index, u8 parameters);

// --- Wiring.
// Connects the port's line as its VORLAK_COMn setting says, once (later calls keep the line).
// False for an index of 4 or more.
bool serial_open(u32 index);
// Wires a port as a setting text would (see above); false when the text is not understood or
// the line cannot be made (a TCP address already taken, no pseudo-terminal).
bool serial_configure(u32 index, const std::string& setting);
// The port has nothing attached any more; serial_reset does so for all and resets the UARTs,
// the interrupt controller and the vectors (tests).
void serial_detach(u32 index);
void serial_reset();

struct SerialFaults {
    u32 loss = 0;      // per mille of bytes lost
    u32 corrupt = 0;   // per mille of bytes with one bit flipped
    u32 delay_ms = 0;  // every byte takes this long
    u32 jitter_ms = 0; // and a further 0..jitter_ms (order is kept)
};
// A null-modem cable in memory between two ports of this process.
bool serial_connect_memory(u32 a, u32 b, const SerialFaults& faults = {}, u32 seed = 1);
// Cuts the cable at a port: nothing passes any more in either direction, bytes under way are
// lost. A TCP cable is closed; a modem's call is lost.
void serial_cut(u32 index);

// A test's own end of a cable: serial_attach_probe wires the port to it.
class SerialProbe {
  public:
    virtual ~SerialProbe() = default;
    virtual void Send(const void* bytes, u32 count) = 0;
    virtual std::string Take() = 0; // everything the port has sent so far
    virtual void Cut() = 0;
};
SerialProbe* serial_attach_probe(u32 index, const SerialFaults& faults = {}, u32 seed = 1);

// The IRQ a port's UART is wired to (4, 3, 4, 3 unless changed: a board jumpered otherwise).
void serial_set_irq(u32 index, u32 irq);
// A 16550 with a FIFO (the default) or a plain 8250.
void serial_set_fifo_uart(u32 index, bool fifo);

// --- Inspection (tests, tools).
struct SerialUartState {
    u16 divisor;
    u8 ier, lcr, mcr, fcr;
    bool fifo_on;
    u32 baud; // 115200 / divisor, 0 for a divisor of 0
    u32 line_bytes_sent;
};
SerialUartState serial_uart_state(u32 index);
u8 serial_pic_mask();
// The TCP port a "listen" line (or a modem's phone line) is bound to: useful with port 0.
u16 serial_listen_port(u32 index);
// The slave device of a "pty" line.
std::string serial_pty_name(u32 index);

// --- Waiting. The main loop calls serial_idle where it has nothing to do but wait for bytes:
// on the real clock it waits up to a millisecond for any line to have news; on the virtual
// clock it lets the virtual time move on (or, inside serial_run_machines, hands the turn to
// the next machine). Both deliver the pending interrupt-time work.
void serial_idle();
void serial_wait_millis(u32 ms);

// Runs one body per machine on threads of their own, one at a time, on the virtual clock: a
// machine that idles hands the turn on, and when every machine idled in a row the clock moves
// on by one millisecond. Returns when all bodies have returned.
void serial_run_machines(const std::vector<std::function<void()>>& bodies);

} // namespace platform
