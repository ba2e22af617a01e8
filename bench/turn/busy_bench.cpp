// The busy built-in level (51) played by four keepers for a few thousand turns with no
// computer player: every keeper's packets come from a fixed script that tags the earth
// around its dungeon for digging, slab after slab, so its workers keep full dig stacks, while
// its army, the heroes in the middle and the parties of the level script fight it out.
// Reports turns per second, the 50th and 99th percentile turn time, the time a turn spends
// in each stage, the route searches and mesh updates a turn, and the heap allocations a turn
// (operator new, counted while a turn runs). The game's target: 5,000 turns a second on one
// core, the 99th percentile under 1 ms, no allocation in a turn. Nothing here gates.
// The second benchmark plays the same level with the four keepers handed to the computer (the
// attacking type, as the level script's COMPUTER_PLAYER does) and no packets, and reports the
// computer players' share of the turn besides.
// VORLAK_REPORTS=<file> writes the game's reports there.
#include "game/computer/compturn.h"
#include "game/core/scrsupp.h"
#include "game/core/tools.h"
#include "game/core/turn_watch.h"
#include "game/fabric/light.h"
#include "game/navigation/navigate.h"
#include "tests/game/core/busy_level.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

bool busy_counting = false;
unsigned long busy_allocations = 0;

} // namespace

// Every allocation of the program goes through here; only those made inside a turn count.
// (The replacements pair malloc with free themselves, which the compiler cannot see.)
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void* operator new(std::size_t size) {
    if (busy_counting) ++busy_allocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

constexpr int BUSY_TURNS = 3000;

using Clock = std::chrono::steady_clock;

struct BusyWatch {
    std::array<double, TST_COUNT> seconds{};
    Clock::time_point since;
    int stage = TST_OUTSIDE;
    // The computer players' whole turn: their stage with the route searches and mesh updates
    // made inside it.
    double computer_seconds = 0;
    Clock::time_point computer_since;
    bool in_computer = false;
};
BusyWatch busy_watch;

void busy_stage(int stage) {
    const Clock::time_point now = Clock::now();
    busy_watch.seconds[static_cast<size_t>(busy_watch.stage)] +=
        std::chrono::duration<double>(now - busy_watch.since).count();
    const bool nested = stage == TST_ROUTES || stage == TST_MESH;
    if (stage == TST_COMPUTER && !busy_watch.in_computer) {
        busy_watch.in_computer = true;
        busy_watch.computer_since = now;
    } else if (busy_watch.in_computer && stage != TST_COMPUTER && !nested) {
        busy_watch.in_computer = false;
        busy_watch.computer_seconds += std::chrono::duration<double>(now - busy_watch.computer_since).count();
    }
    busy_watch.since = now;
    busy_watch.stage = stage;
}

// What the world holds now: creatures, all things, lights in use and dynamic among them.
struct BusyCounts {
    double creatures, things, lights, dynamic_lights;
};
BusyCounts busy_counts() {
    BusyCounts c{};
    c.creatures = game.thing_class_lists[TngList_Creatures].count;
    c.things = game.things_in_use;
    for (u32 n = 1; n < LIGHTS_COUNT; ++n) {
        if (!(game.lights[n].flags & LGTF_ALLOCATED)) continue;
        ++c.lights;
        if (game.lights[n].flags & LGTF_DYNAMIC) ++c.dynamic_lights;
    }
    return c;
}

// FNV-1a of the game record with its local ranges cleared: a change that keeps the rules keeps
// this sum (it is reported so that a speed-up can be checked against the turn it replaces).
u32 busy_record_sum() {
    static std::vector<u8> image(sizeof(Game));
    std::memcpy(image.data(), &game, sizeof(Game));
    game_record_clear_local(image.data());
    u32 h = 2166136261u;
    for (u8 b : image) h = (h ^ b) * 16777619u;
    return h;
}

const char* const busy_stage_names[TST_COUNT] = {"outside", "lights",  "exchange", "creatures", "traps",
                                                 "shots",   "objects", "effects",  "bodies",    "doors",
                                                 "other",   "rooms",   "dungeons", "rules",     "computer",
                                                 "players", "local",   "routes",   "mesh"};

// The level's turns, its keepers played by the packet script or (`computer`) by the computer.
void busy_level_turns(benchmark::State& state, bool computer) {
    std::filesystem::path root, back;
    if (const char* log = std::getenv("VORLAK_REPORTS")) report_error_log_to(log);
    if (!busy_level::start(computer ? "busycomputerbench" : "busybench", &root, &back)) {
        state.SkipWithError("level 51 could not be started");
        return;
    }
    if (computer)
        for (int k = 0; k < busy_level::KEEPERS; ++k) script_set_computer_player(k, COMPUTER_OPPONENT_TYPE);
    report_error_reset();
    const BusyCounts at_start = busy_counts();
    state.counters["creatures"] = at_start.creatures;
    state.counters["things"] = at_start.things;
    state.counters["lights"] = at_start.lights;
    state.counters["dynamic_lights"] = at_start.dynamic_lights;
    std::vector<double> turn_seconds;
    turn_seconds.reserve(BUSY_TURNS);
    busy_watch = BusyWatch{};
    turn_watch_route_searches = 0;
    turn_watch_mesh_updates = 0;
    busy_allocations = 0;
    u32 turn = 0;
    for (auto _ : state) {
        for (int t = 0; t < BUSY_TURNS; ++t) {
            if (computer)
                ++turn;
            else
                busy_level::packets_for_turn(++turn);
            const Clock::time_point start = Clock::now();
            busy_watch.since = start;
            busy_watch.stage = TST_OUTSIDE;
            turn_stage_watcher = busy_stage;
            busy_counting = true;
            game_turn_update();
            busy_counting = false;
            turn_stage_watcher = nullptr;
            const Clock::time_point end = Clock::now();
            busy_stage(TST_OUTSIDE);
            turn_seconds.push_back(std::chrono::duration<double>(end - start).count());
        }
    }
    const double turns = std::max(static_cast<double>(turn_seconds.size()), 1.0);
    double total = 0;
    for (double s : turn_seconds) total += s;
    std::sort(turn_seconds.begin(), turn_seconds.end());
    auto percentile = [&](double q) {
        return turn_seconds.empty() ? 0.0 : turn_seconds[static_cast<size_t>(q * (turns - 1))] * 1e6;
    };
    state.counters["turns_per_second"] = total > 0 ? turns / total : 0;
    state.counters["p50_us"] = percentile(0.50);
    state.counters["p99_us"] = percentile(0.99);
    for (int s = TST_LIGHTS; s < TST_COUNT; ++s)
        state.counters[std::string("us_") + busy_stage_names[s]] =
            busy_watch.seconds[static_cast<size_t>(s)] * 1e6 / turns;
    // The computer players' share of the turn, their route searches and mesh updates included
    // (us_computer is their stage alone).
    state.counters["computer_share_percent"] = total > 0 ? busy_watch.computer_seconds * 100 / total : 0;
    state.counters["routes_per_turn"] = turn_watch_route_searches / turns;
    state.counters["mesh_updates_per_turn"] = turn_watch_mesh_updates / turns;
    state.counters["allocations_per_turn"] = static_cast<double>(busy_allocations) / turns;
    const BusyCounts at_end = busy_counts();
    state.counters["creatures_at_end"] = at_end.creatures;
    state.counters["things_at_end"] = at_end.things;
    state.counters["lights_at_end"] = at_end.lights;
    state.counters["dynamic_lights_at_end"] = at_end.dynamic_lights;
    state.counters["triangles"] = nav_mesh.triangles_used;
    double dig_jobs = 0;
    for (int k = 0; k < busy_level::KEEPERS; ++k) dig_jobs += game.dungeons[k].dig_stack_count;
    state.counters["dig_jobs_at_end"] = dig_jobs;
    state.counters["reports"] = report_error_count();
    const u32 sum = busy_record_sum();
    state.counters["record_sum"] = sum;
    std::printf("%srecord after %u turns: %08x\n", computer ? "computer keepers: " : "", turn, sum);
    busy_level::leave(root, back);
}
void BM_BusyLevelTurns(benchmark::State& state) {
    busy_level_turns(state, false);
}
BENCHMARK(BM_BusyLevelTurns)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_BusyLevelComputerTurns(benchmark::State& state) {
    busy_level_turns(state, true);
}
BENCHMARK(BM_BusyLevelComputerTurns)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
