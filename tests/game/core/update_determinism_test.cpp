// The same world, the same packets and the same seed give the same world, turn after
// turn: the whole game record is compared every 100 turns over 5,000 turns.
#include "tests/game/core/update_world.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr u32 kTurns = 5000;
constexpr u32 kEvery = 100;

using Record = std::vector<u8>;

Record record_copy() {
    const u8* bytes = reinterpret_cast<const u8*>(&game);
    return Record(bytes, bytes + sizeof game);
}

// Runs the scripted game from a fresh world, keeping the record every kEvery turns.
std::vector<Record> run(u32 seed) {
    turn_world::build(seed);
    std::vector<Record> records;
    records.push_back(record_copy());
    for (u32 turn = 1; turn <= kTurns; ++turn) {
        turn_world::run_turn(turn);
        if (turn % kEvery == 0) records.push_back(record_copy());
    }
    return records;
}

// The first differing byte of two records, or -1.
long determinism_first_difference(const Record& a, const Record& b) {
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) return static_cast<long>(i);
    return -1;
}

TEST(TurnDeterminism, SameWorldSamePacketsSameSeedGiveTheSameRecord) {
    static_assert(sizeof(Game) == 1382437);
    const std::vector<Record> first = run(0x1234ABCDu);
    const std::vector<Record> second = run(0x1234ABCDu);
    ASSERT_EQ(first.size(), kTurns / kEvery + 1);
    ASSERT_EQ(second.size(), first.size());
    for (size_t i = 0; i < first.size(); ++i)
        ASSERT_EQ(determinism_first_difference(first[i], second[i]), -1) << "after " << i * kEvery << " turns";

    // The world did move: the record changed, the seed was drawn from, turns were
    // counted (less the paused ones) and things came and went.
    EXPECT_NE(determinism_first_difference(first.front(), first.back()), -1);
    const Game* start = reinterpret_cast<const Game*>(first.front().data());
    const Game* end = reinterpret_cast<const Game*>(first.back().data());
    const u32 seed_before = start->game_seed, seed_after = end->game_seed;
    EXPECT_NE(seed_before, seed_after);
    const u32 turns = end->GameTurn;
    EXPECT_GT(turns, 4000u);
    EXPECT_LT(turns, kTurns + 1);
}

TEST(TurnDeterminism, AnotherSeedGivesAnotherWorld) {
    const std::vector<Record> a = run(1);
    const std::vector<Record> b = run(2);
    EXPECT_NE(determinism_first_difference(a.back(), b.back()), -1);
}

} // namespace
