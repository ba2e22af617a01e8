// Arbitrary bytes as IPX datagrams and provider messages: the datagram check, the relay's
// handling of registrations and forwarding (sending nothing), a driver node's delivery into
// posted listen blocks, the provider's decoding place and the service-name check, and the
// handlers of a hosting provider (system messages, join requests, queries, data delivery)
// for packets from its own node, a player's node and a stranger's.
#include "library/network/ipx_service_provider.h"
#include "platform/clock.h"
#include "platform/ipx.h"
#include "platform/ipx_relay.h"

#include <cstring>
#include <vector>

namespace {

constexpr NetAppId kApp{{1, 2, 3, 4}};

struct World {
    platform::IpxRelay relay;
    platform::IpxNode* node = nullptr;
    u16 seg = 0, sel = 0;
    World() {
        relay.Open("127.0.0.1", 0);
        platform::IpxNodeConfig c;
        c.relay_port = relay.port();
        platform::ipx_set_idle_hook([](void* r) { static_cast<platform::IpxRelay*>(r)->Wait(1); }, &relay);
        node = platform::ipx_node_create(c);
        platform::ipx_set_idle_hook(nullptr, nullptr);
        relay.SetSending(false);
        platform::low_alloc(64, &seg, &sel);
        platform::ipx_node_set_current(node);
        u8* routine = platform::real_pointer(seg, 0, 8);
        platform::RealModeCall r{};
        r.eax = 0x7A00;
        platform::real_simulate_interrupt(0x2F, &r);
        routine[0] = 0xEB;
        routine[1] = 0x04;
        std::memcpy(routine + 4, &r.es, 2);
        platform::real_set_vector(0x60, seg, 0);
        Call(platform::kIpxOpenSocket, platform::ipx_swap16(0x4000));
        // A provider hosting a session; the waits of its broadcasts run on the virtual clock.
        platform::clock_use_virtual(true);
        host = new IPXServiceProvider;
        host->Init(kApp, 0, &nil_msg_callbacks, 0);
        host->Start("fuzz", "host", 4, nullptr);
        host->AllowNewPlayers(1);
    }
    IPXServiceProvider* host = nullptr;
    void Call(u16 function, u32 dx = 0, u16 es = 0, u16 si = 0) {
        platform::RealModeCall r{};
        r.ebx = function;
        r.edx = dx;
        r.es = es;
        r.esi = si;
        platform::real_simulate_interrupt(0x60, &r);
    }
    // Listen blocks whose fragment sizes come from the input.
    void Listen(u32 index, u16 fragment_size, u16 fragments) {
        const u16 off = static_cast<u16>(0x100 + index * 0x100);
        platform::IpxEcb* e = reinterpret_cast<platform::IpxEcb*>(platform::real_pointer(seg, off, 42));
        if (!e || e->in_use) return;
        std::memset(e, 0, 42);
        e->socket = platform::ipx_swap16(0x4000);
        e->fragment_count = fragments;
        e->fragment[0].offset = static_cast<u16>(off + 42);
        e->fragment[0].segment = seg;
        e->fragment[0].size = fragment_size;
        Call(platform::kIpxListenForPacket, 0, seg, off);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
    static World* world = new World;
    const u32 n = static_cast<u32>(size);

    platform::IpxPacketView view;
    platform::ipx_decode_datagram(data, n, &view);

    IPXMessage m;
    IPXDecodeMessage(data, n, kApp, &m);
    if (size >= 48) IPXServiceNameMatches(reinterpret_cast<const char*>(data), 48, kApp);

    if (size >= 2) {
        // The relay, from one of a few loopback senders.
        world->relay.Handle(data + 1, n - 1, 0x7F000001u, static_cast<u16>(40000 + (data[0] & 3)));
        // The driver, with listen blocks of varied shape posted.
        world->Listen(data[0] & 7, static_cast<u16>(data[1] * 3), static_cast<u16>((data[0] >> 3) & 3));
        std::vector<u8> d(data, data + size);
        if (size >= 30) {
            // Point the packet at the node and its socket often enough to reach the delivery.
            u8 own[6];
            platform::ipx_node_address(world->node, nullptr, own);
            if (data[0] & 0x40) std::memcpy(d.data() + 10, own, 6);
            if (data[0] & 0x80) {
                d[16] = 0x40;
                d[17] = 0x00;
                d[2] = static_cast<u8>(size >> 8);
                d[3] = static_cast<u8>(size);
            }
        }
        platform::ipx_node_inject(world->node, d.data(), n);

        // The provider's handlers, the sender chosen by the first byte: its own node, the
        // node of the player with id 1 (when there is one) or a stranger.
        IPXAddress from = world->host->own_address();
        if ((data[0] & 3) == 1 && world->host->record(1)) from = world->host->record(1)->address;
        if ((data[0] & 3) == 2) from.node[5] = static_cast<u8>(from.node[5] ^ 0x5A);
        world->host->HandlePacket(data + 1, n - 1, from);
        // Messages the handlers queued are read as the library would, then dropped.
        u8 message[kIPXMessageMax];
        for (int k = 0; k < 40; ++k) {
            u32 sender = 0, got = sizeof message;
            if (!world->host->ReadMessage(&sender, message, &got) && world->host->DropMessage() != 0) break;
        }
    }
    return 0;
}
