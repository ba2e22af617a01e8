// The relay of IPX carried over UDP: machines of a game register with it (VORLAK_IPX_RELAY=
// ADDRESS:PORT on each) and it forwards their packets.
//
//   ipxrelay [--bind ADDRESS] [--port PORT] [--seconds N]
//
// Binds all interfaces and the default port unless told otherwise; runs until stopped, or
// for N seconds.
#include "platform/clock.h"
#include "platform/ipx.h"
#include "platform/ipx_relay.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    std::string bind = "0.0.0.0";
    long port = platform::kIpxDefaultRelayPort;
    long seconds = 0;
    for (int i = 1; i < argc; ++i) {
        const bool more = i + 1 < argc;
        if (std::strcmp(argv[i], "--bind") == 0 && more) {
            bind = argv[++i];
        } else if (std::strcmp(argv[i], "--port") == 0 && more) {
            port = std::strtol(argv[++i], nullptr, 10);
        } else if (std::strcmp(argv[i], "--seconds") == 0 && more) {
            seconds = std::strtol(argv[++i], nullptr, 10);
        } else {
            std::fprintf(stderr, "usage: ipxrelay [--bind ADDRESS] [--port PORT] [--seconds N]\n");
            return 2;
        }
    }
    if (port < 0 || port > 65535 || seconds < 0) {
        std::fprintf(stderr, "ipxrelay: bad port or time\n");
        return 2;
    }
    platform::IpxRelay relay;
    if (!relay.Open(bind, static_cast<u16>(port))) {
        std::fprintf(stderr, "ipxrelay: cannot bind %s:%ld\n", bind.c_str(), port);
        return 1;
    }
    std::printf("ipxrelay: relaying on %s:%u\n", bind.c_str(), relay.port());
    std::fflush(stdout);
    const u64 until = platform::clock_micros() + static_cast<u64>(seconds) * 1000000u;
    u32 nodes = 0;
    while (seconds == 0 || platform::clock_micros() < until) {
        relay.Wait(100);
        if (relay.node_count() != nodes) {
            nodes = relay.node_count();
            std::printf("ipxrelay: %u nodes\n", nodes);
            std::fflush(stdout);
        }
    }
    const platform::IpxRelay::Stats s = relay.stats();
    std::printf("ipxrelay: %u registered, %u forwarded, %u dropped, %u refused\n", s.registered, s.forwarded,
                s.dropped, s.refused);
    return 0;
}
