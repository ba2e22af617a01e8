#include "platform/clock.h"
#include "platform/pump.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

// A headless run that captures its sound starts on the virtual clock at 0, however long the
// machine took to get there, so a script's times fall on the same turns on every machine. A
// suite of its own: it needs a process whose clock nothing has read yet.
TEST(ClockOfACaptureRun, StartsVirtualAtZeroWhateverTheStartTook) {
    ::setenv("VORLAK_AUDIO_CAPTURE", "unused.wav", 1);
    ::setenv("VORLAK_AUDIO", "headless", 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_TRUE(platform::clock_is_virtual());
    EXPECT_EQ(platform::clock_micros(), 0u);
    platform::clock_wait_millis(20);
    EXPECT_EQ(platform::clock_millis(), 20u);
    ::unsetenv("VORLAK_AUDIO_CAPTURE");
    platform::clock_use_virtual(false);
}

struct VirtualClock : ::testing::Test {
    void SetUp() override {
        platform::clock_use_virtual(true);
        platform::clock_set_micros(0);
    }
    void TearDown() override { platform::clock_use_virtual(false); }
};

TEST_F(VirtualClock, WaitsAdvanceTimeAndDeliverInterruptWork) {
    int calls = 0;
    const int h = platform::pump_add_hook([](void* c) { ++*static_cast<int*>(c); }, &calls);
    platform::clock_wait_millis(60000);
    EXPECT_EQ(platform::clock_millis(), 60000u);
    EXPECT_EQ(platform::clock_ticks(), 6000u);
    EXPECT_GE(calls, 1);
    platform::pump_remove_hook(h);
    platform::pump_interrupts();
    EXPECT_EQ(calls, 1);
}

TEST_F(VirtualClock, TicksFollowMicroseconds) {
    platform::clock_advance_micros(9999);
    EXPECT_EQ(platform::clock_ticks(), 0u);
    platform::clock_advance_micros(1);
    EXPECT_EQ(platform::clock_ticks(), 1u);
}

TEST(Pump, QuitRequestEndsTheStep) {
    platform::clear_quit_request();
    EXPECT_TRUE(platform::pump_step());
    platform::request_quit();
    EXPECT_FALSE(platform::pump_step());
    platform::clear_quit_request();
}

TEST(Date, FixedDateIsReported) {
    platform::LocalDateTime d{2026, 12, 16, 3, 17, 5, 9, 0};
    platform::clock_set_fixed_date(&d);
    const auto got = platform::clock_local_date();
    EXPECT_EQ(got.year, 2026);
    EXPECT_EQ(got.minute, 5);
    platform::clock_set_fixed_date(nullptr);
    EXPECT_GE(platform::clock_local_date().year, 2024);
}

} // namespace
