#include "game/core/game.h"
#include "game/core/structs.h"
#include "platform/clock.h"
#include "tests/packed_value.h"

#include <gtest/gtest.h>

namespace {

// Packed record fields are compared by value.
struct Pacing : ::testing::Test {
    void SetUp() override {
        platform::clock_use_virtual(true);
        platform::clock_set_micros(1000000);
        turn_pacing = TurnPacing{};
        turn_pacing.last_clock = pacing_clock();
        turn_pacing.rate_clock = pacing_clock();
        turn_pacing.fast_clock = pacing_clock();
        game.GameTurn = 0;
        game.frame_skip = 0;
        game.fast_forward_turns = 0;
        game.fast_forward_every_8 = 0;
        game.operation_flags = 0;
    }
    void TearDown() override { platform::clock_use_virtual(false); }
    // One turn that took `ms` of work, then the throttle.
    void turn(u32 ms, u32 wanted) {
        platform::clock_advance_micros(ms * 1000);
        ++game.GameTurn;
        turn_throttle(wanted);
    }
};

TEST_F(Pacing, DelaySettlesNearTheWantedRate) {
    // A fast machine: 1 ms of work a turn. The delay grows in 2 ms steps until the
    // achieved rate hovers around 20 turns a second.
    for (int i = 0; i < 2000; ++i) turn(1, 20);
    EXPECT_GE(turn_pacing.delay_ms, 40u);
    EXPECT_LE(turn_pacing.delay_ms, 60u);
    const u32 start = game.GameTurn;
    const u64 t0 = platform::clock_micros();
    for (int i = 0; i < 400; ++i) turn(1, 20);
    const double rate = (game.GameTurn - start) * 1e6 / static_cast<double>(platform::clock_micros() - t0);
    EXPECT_NEAR(rate, 20.0, 2.0);
}

TEST_F(Pacing, ASlowMachineIsNeverDelayed) {
    for (int i = 0; i < 100; ++i) turn(80, 20);
    EXPECT_EQ(turn_pacing.delay_ms, 0u);
}

TEST_F(Pacing, ZeroTurnsPerSecondKeepsGrowingTheDelay) {
    turn(20, 0);
    const u32 first = turn_pacing.delay_ms;
    turn(20, 0);
    EXPECT_EQ(turn_pacing.delay_ms, first + 2);
}

TEST_F(Pacing, TurnsWithinOneTickLeaveTheDelay) {
    turn_pacing.delay_ms = 10;
    turn_pacing.last_clock = pacing_clock();
    ++game.GameTurn;
    turn_throttle(20); // the clock has not moved: no measurement, only the wait
    EXPECT_EQ(turn_pacing.delay_ms, 10u);
    EXPECT_EQ(platform::clock_micros(), 1010000u);
}

TEST_F(Pacing, DrawnTurns) {
    game.frame_skip = 3;
    std::vector<u32> drawn;
    for (u32 t = 0; t < 10; ++t) {
        game.GameTurn = t;
        if (turn_is_drawn()) drawn.push_back(t);
    }
    EXPECT_EQ(drawn, (std::vector<u32>{0, 3, 6, 9}));

    game.frame_skip = 0;
    game.fast_forward_turns = 100;
    drawn.clear();
    for (u32 t = 1; t <= 200; ++t) {
        game.GameTurn = t;
        if (turn_is_drawn()) drawn.push_back(t);
    }
    EXPECT_EQ(drawn, (std::vector<u32>{64, 128, 192}));

    game.fast_forward_every_8 = 1;
    game.GameTurn = 24;
    EXPECT_EQ(turn_is_drawn(), 1);
    game.GameTurn = 25;
    EXPECT_EQ(turn_is_drawn(), 0);
    game.operation_flags = GOF_PAUSED;
    EXPECT_EQ(turn_is_drawn(), 1);
}

TEST_F(Pacing, MeasuredRate) {
    // 50 turns over one second measure 50 turns a second (x 256).
    for (int i = 0; i < 50; ++i) {
        platform::clock_advance_micros(20000);
        turn_rate_measure();
    }
    EXPECT_EQ(v(game.measured_turn_rate), 50u * 256u);
    // Fast-forward: 64 turns every half second, measured over five seconds.
    turn_pacing.fast_clock = pacing_clock();
    for (int i = 0; i < 10; ++i) {
        platform::clock_advance_micros(500000);
        turn_rate_measure_fast(64);
    }
    EXPECT_EQ(v(game.measured_turn_rate), 128u * 256u);
}

} // namespace
