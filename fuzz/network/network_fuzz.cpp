// Arbitrary bytes as messages from peers: straight into the decoding place, and through the
// receive path of two machines in a session (a host and a client) with an exchange under way.
#include "library/network/loopback.h"
#include "library/network/network.h"

#include "platform/clock.h"

#include <cstring>
#include <functional>
#include <vector>

namespace {

constexpr NetAppId kApp{{1, 2, 3, 4}};
constexpr u32 kBlock = 17;

struct Machine {
    ZkNetwork net;
    NetPlayerInfo players[kNetMaxPlayers] = {};
    u8 buffer[4 * kBlock] = {};
    u32 slot = 0;
};

struct World {
    LoopbackHub hub{3};
    Machine m[2];
    u32 joined = 0;

    World() {
        platform::clock_use_virtual(true);
        for (u32 i = 0; i < 2; ++i) hub.Install(&m[i].net, hub.AddMachine());
        std::vector<std::function<void()>> bodies;
        for (u32 i = 0; i < 2; ++i)
            bodies.push_back([this, i] {
                ZtNetworkScope scope(&m[i].net);
                ZtNetwork_Init(2, kApp, 4, m[i].buffer, kBlock, m[i].players, nullptr);
                if (i == 0) {
                    ZtNetwork_Create("fuzz", "host", &m[i].slot, nullptr);
                    joined = 1;
                } else {
                    while (joined < 1) hub.Idle();
                    ZtNetwork_EnumerateSessions(store_session, 0);
                    ZtNetwork_Join(&found, "client", &m[i].slot, nullptr);
                    joined = 2;
                }
                for (int k = 0; k < 200 && joined < 2; ++k) {
                    ZtNetwork_GetPlayerInfo();
                    hub.Idle();
                }
                ZtNetwork_GetPlayerInfo();
            });
        hub.Run(bodies);
    }
    static NetSessionEntry found;
    static void store_session(NetSessionEntry* e, u32) { found = *e; }
};
NetSessionEntry World::found;

void drain(Machine& x) {
    ServiceProvider* sp = x.net.net_provider;
    if (!sp) return;
    while (sp->DropMessage() == 0) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
    static World* world = new World;

    NetDecodedMessage decoded;
    NetDecodeMessage(data, static_cast<u32>(size), &decoded);
    NetPlayerSlot slots[kNetMaxPlayers];
    NetDecodePlayerMap(data, static_cast<u32>(size), 4, slots);

    // Chunks: [machine and mode] [sender] [length] bytes...
    size_t at = 0;
    while (at + 3 <= size) {
        const u8 control = data[at];
        const u32 sender = data[at + 1] & 7;
        u32 length = data[at + 2];
        at += 3;
        if (length > size - at) length = static_cast<u32>(size - at);
        Machine& x = world->m[control & 1];
        LoopbackSP* sp = static_cast<LoopbackSP*>(x.net.net_provider);
        if (!sp) return 0;
        std::vector<u8> message;
        if (control & 2) {
            // Raw bytes as they came.
            message.assign(data + at, data + at + length);
        } else {
            // A message with a well-formed header around the bytes, so that the branches
            // behind the header check are reached.
            message.resize(4 + length);
            ServiceProvider::EncodeMessageStub(message.data(), length, static_cast<u8>((control >> 2) % 9),
                                               static_cast<u8>(control >> 4));
            if (length) std::memcpy(message.data() + 4, data + at, length);
        }
        at += length;
        sp->InjectRaw(sender, message.data(), static_cast<u32>(message.size()));
        ZtNetworkScope scope(&x.net);
        // Half of the time an exchange is under way.
        x.net.block_under_way = (control & 0x40) ? x.buffer + x.net.localPlayerIndex % 4 * kBlock : nullptr;
        sp->Receive(kRecvAll);
        x.net.block_under_way = nullptr;
    }
    drain(world->m[0]);
    drain(world->m[1]);
    return 0;
}
