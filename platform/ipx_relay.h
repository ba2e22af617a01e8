// The relay of IPX carried over UDP: nodes register with it and it forwards their packets,
// to the one node a packet names or, for the broadcast node FFFFFFFFFFFFh, to every other
// registered node. Any machine of a game can run it (VORLAK_IPX_RELAY=host), and so can the
// small program tools/ipxrelay.
//
// Every datagram is checked before use (platform::ipx_decode_datagram); a packet from an
// address that has not registered, or whose source node is not the node the relay gave that
// address, is dropped.
//
// For tests of lossy networks the relay can also lose, hold back and reorder the packets it
// forwards (SetFaults): each forwarded copy draws from a generator of its own, seeded by the
// settings, so a run with the same settings makes the same choices in the same order.
#pragma once

#include "base/types.h"

#include <functional>
#include <string>
#include <vector>

namespace platform {

class IpxRelay {
  public:
    IpxRelay();
    ~IpxRelay();
    IpxRelay(const IpxRelay&) = delete;
    IpxRelay& operator=(const IpxRelay&) = delete;

    // Binds the relay's UDP socket. Port 0 lets the system choose (see port()).
    bool Open(const std::string& bind_address, u16 port);
    void Close();
    bool is_open() const { return fd_ >= 0; }
    u16 port() const { return port_; }
    int fd() const { return fd_; }

    // Handles every datagram waiting; the count handled.
    int Service();
    // Waits up to ms milliseconds (real time) for a datagram, then services.
    int Wait(u32 ms);

    // Handles one datagram as if it came from ip:port (host order); tests and fuzzing.
    void Handle(const u8* datagram, u32 size, u32 ip, u16 port);

    // A packet for which the filter returns true is lost (tests of lossy networks). It sees
    // every datagram but registrations.
    using Filter = std::function<bool(const u8* datagram, u32 size)>;
    void SetDropFilter(Filter filter) { filter_ = std::move(filter); }

    // The faults of a lossy network, applied to every forwarded copy but registrations and
    // their answers; all zero (the default) forwards everything at once.
    struct Faults {
        u32 seed = 1;            // the generator's start (0 is taken as 1)
        u32 drop_per_mille = 0;  // copies lost
        u32 delay_per_mille = 0; // copies held back, each for 1 to delay_ms milliseconds
        u32 delay_ms = 0;
        u32 reorder_per_mille = 0; // copies held until the next copy to the same node has gone
    };
    // Settings outside 0..1000 per mille or above 10 s of delay are clamped there.
    void SetFaults(const Faults& faults);

    struct Stats {
        u32 registered, forwarded, dropped, refused;
        u32 lost, delayed, reordered; // copies the faults lost, held back and sent out of turn
    };
    Stats stats() const { return stats_; }
    u32 node_count() const { return static_cast<u32>(nodes_.size()); }
    // Off: forwarding only counts (fuzzing, where the addresses are made up).
    void SetSending(bool on) { sending_ = on; }

    static constexpr u32 kMaxNodes = 256;

  private:
    struct Node {
        u32 ip;
        u16 port;
        u64 last_heard;
    };
    // A copy the faults hold back: sent when due, or (reordered) after the next copy to the
    // same node, at the latest when due.
    struct Held {
        u64 due; // clock_micros
        bool after_next;
        Node to;
        std::vector<u8> bytes;
    };
    void Forward(const u8* datagram, u32 size, const Node& to);
    void Send(const u8* datagram, u32 size, const Node& to);
    void SendHeld(u64 now, const Node* after);
    u32 Draw();
    int Find(u32 ip, u16 port) const;

    int fd_ = -1;
    u16 port_ = 0;
    std::vector<Node> nodes_;
    Filter filter_;
    Stats stats_ = {};
    bool sending_ = true;
    Faults faults_;
    u32 draw_state_ = 1;
    std::vector<Held> held_;
    static constexpr u32 kMaxHeld = 4096;
    static constexpr u32 kReorderLimitMs = 50;
};

} // namespace platform
