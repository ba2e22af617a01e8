// Exchanges per second of four machines on the loopback network with loss on every link,
// on the virtual clock: what the waiting of the exchange costs, apart from the machine's
// own speed. Reported, never gated.
#include "library/network/loopback.h"
#include "library/network/network.h"

#include "platform/clock.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr NetAppId kApp{{0x5EED, 1, 2, 3}};
constexpr u32 kBlock = 17;

struct Machine {
    ZkNetwork net;
    NetPlayerInfo players[kNetMaxPlayers] = {};
    u8 buffer[4 * kBlock] = {};
    u32 slot = 0;
};

NetSessionEntry found;
void on_session(NetSessionEntry* e, u32) {
    found = *e;
}

u32 active(const Machine& x) {
    u32 n = 0;
    for (const NetPlayerInfo& p : x.players) n += p.active ? 1 : 0;
    return n;
}

// Runs `turns` exchanges on `count` machines with `loss` per mille of plain messages lost on
// every link; the virtual milliseconds they took.
double run_session(u32 count, u32 loss, u32 turns, u32 seed) {
    platform::clock_use_virtual(true);
    platform::clock_set_micros(0);
    LoopbackHub hub(seed);
    hub.SetStep(1);
    std::vector<std::unique_ptr<Machine>> m;
    for (u32 i = 0; i < count; ++i) {
        m.push_back(std::make_unique<Machine>());
        hub.Install(&m.back()->net, hub.AddMachine());
    }
    u32 joined = 0, ready = 0, finished = 0;
    u64 start = 0, end = 0;
    std::vector<std::function<void()>> bodies;
    for (u32 i = 0; i < count; ++i)
        bodies.push_back([&, i] {
            Machine& x = *m[i];
            ZtNetworkScope scope(&x.net);
            ZtNetwork_Init(2, kApp, 4, x.buffer, kBlock, x.players, nullptr);
            if (i == 0) {
                ZtNetwork_Create("bench", "P0", &x.slot, nullptr);
            } else {
                while (joined < i) hub.Idle();
                ZtNetwork_EnumerateSessions(on_session, 0);
                const std::string name = "P" + std::to_string(i);
                ZtNetwork_Join(&found, name.c_str(), &x.slot, nullptr);
            }
            ++joined;
            while (active(x) < count) {
                ZtNetwork_GetPlayerInfo();
                hub.Idle();
            }
            if (++ready == count) {
                LoopbackFaults f;
                f.loss = loss;
                f.guaranteed_loss = loss;
                f.latency_ms = 1;
                hub.SetFaults(f);
                start = platform::clock_micros();
            }
            while (ready < count) hub.Idle();
            u8* own = x.buffer + x.slot * kBlock;
            for (u32 t = 0; t < turns; ++t) {
                std::memset(own + 4, static_cast<int>(t), kBlock - 4);
                ZtNetwork_Exchange(own);
            }
            if (++finished == count) end = platform::clock_micros();
            // Answer late requests until everybody is through.
            while (finished < count) {
                x.net.net_provider->Receive(kRecvAll);
                hub.Idle();
            }
        });
    hub.Run(bodies);
    for (auto& x : m) {
        ZtNetworkScope scope(&x->net);
        ZtNetwork_Stop();
    }
    platform::clock_use_virtual(false);
    return static_cast<double>(end - start) / 1000.0;
}

// Arguments: machines, per mille of loss on every link.
void BM_ExchangesWithLoss(benchmark::State& state) {
    const u32 machines = static_cast<u32>(state.range(0));
    const u32 loss = static_cast<u32>(state.range(1));
    const u32 turns = 300;
    double millis = 0;
    u32 seed = 1;
    u32 runs = 0;
    for (auto _ : state) {
        millis += run_session(machines, loss, turns, seed++);
        ++runs;
    }
    state.counters["exchanges_per_second"] = millis > 0 ? 1000.0 * turns * runs / millis : 0;
    state.counters["machines"] = machines;
    state.counters["loss_per_mille"] = loss;
}
BENCHMARK(BM_ExchangesWithLoss)
    ->ArgsProduct({{2, 4}, {0, 50, 200}})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

} // namespace
