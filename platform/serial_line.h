// What a serial port's connector leads to: a byte stream with a carrier. The UART, the modem's
// phone line and the test probes all speak to a SerialLine. Internal to the platform.
#pragma once

#include "base/types.h"
#include "platform/serial.h"

#include <memory>
#include <string>
#include <vector>

namespace platform {

class SerialLine {
  public:
    virtual ~SerialLine() = default;
    // A byte leaves (from the UART's transmit register, or a modem toward its phone line).
    virtual void Write(u8 byte) = 0;
    // Bytes that have arrived, at most room; the count taken.
    virtual u32 Read(u8* out, u32 room) = 0;
    // The UART's modem-control lines changed.
    virtual void Lines(bool /*dtr*/, bool /*rts*/) {}
    // Time-driven work at pump points: moving bytes in and out, accepting, reconnecting.
    virtual void Poll() {}
    // File descriptors worth waiting on.
    virtual void Fds(std::vector<int>& /*out*/) const {}
    // Carrier detect: the other end is there.
    virtual bool Carrier() const { return true; }
    virtual void Cut() {}
    virtual u16 ListenPort() const { return 0; }
    virtual std::string PtyName() const { return {}; }
};

// Two ends of a stream in memory, with faults applied to each byte as it is written.
struct MemoryPair {
    std::unique_ptr<SerialLine> a, b;
};
MemoryPair memory_pair(const SerialFaults& faults, u32 seed);

// A null-modem cable over TCP: listening or connecting as its setting says (HOST:PORT).
std::unique_ptr<SerialLine> tcp_cable(bool listen, const std::string& address);
// A pseudo-terminal; link, when not empty, becomes a symbolic link to the slave.
std::unique_ptr<SerialLine> pty_line(const std::string& link);

// One TCP connection of a modem's phone line (already connected, or connecting).
std::unique_ptr<SerialLine> tcp_connection(int fd, bool connecting);
// Starts a connection to HOST:PORT; null when the address is not understood.
std::unique_ptr<SerialLine> tcp_dial(const std::string& address);
// A listening socket on HOST:PORT (-1 on failure); accept_connection takes a waiting call.
int tcp_listen(const std::string& address, u16* bound_port);
int tcp_accept(int listener);
// Whether a connecting line has finished connecting (1), is still trying (0) or failed (-1).
int tcp_connect_state(const SerialLine* line);

// Parses HOST:PORT ("localhost" stands for 127.0.0.1); false when malformed.
bool parse_address(const std::string& text, std::string* host, u16* port);

// The modem, made by modem.cpp, is the line of a port wired to "modem".
std::unique_ptr<SerialLine> make_modem(u32 index, const std::string& phone_line);

// The UART's baud rate (for the modem's CONNECT line).
u32 serial_port_baud(u32 index);

} // namespace platform
