// Game turns per second on a small busy world: creatures, gold, bodies, traps, effect
// elements and cave-ins, with the scripted packets of the turn tests.
#include "tests/game/core/update_world.h"

#include <benchmark/benchmark.h>

namespace {

void BM_GameTurns(benchmark::State& state) {
    turn_world::build(0xC0FFEEu);
    u32 turn = 0;
    for (auto _ : state) {
        turn_world::run_turn(++turn);
        benchmark::DoNotOptimize(game.GameTurn);
    }
    state.counters["turns_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["things"] = static_cast<double>(game.things_in_use);
}
BENCHMARK(BM_GameTurns)->Unit(benchmark::kMicrosecond);

// The thing pass alone.
void BM_ThingPass(benchmark::State& state) {
    turn_world::build(0xC0FFEEu);
    for (auto _ : state) {
        update_things();
        ++game.GameTurn;
        benchmark::DoNotOptimize(game.packets[0].checksum);
    }
    state.counters["passes_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ThingPass)->Unit(benchmark::kMicrosecond);

} // namespace
