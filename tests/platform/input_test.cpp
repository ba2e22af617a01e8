/*
 * Drives the emulated mouse and keyboard through their host-side calls and checks what the
 * installed handlers receive, and when. Host calls queue input; pump_interrupts or input_deliver
 * then runs the handlers, which append to file-level vectors. The fixture resets the input state
 * before and after each test and empties the vectors, so no test sees another's events.
 */
#include "platform/input.h"
#include "platform/pump.h"

#include <gtest/gtest.h>

#include <vector>

using namespace platform;

namespace {

// Holds the handler's arguments in their own order: x and y are the cursor, mx and my the running
// motion counters.
struct MouseCall {
    u16 events, buttons;
    s16 x, y, mx, my;
};
std::vector<MouseCall> mouse_calls;
void record_mouse(u16 events, u16 buttons, s16 x, s16 y, s16 mx, s16 my) {
    mouse_calls.push_back({events, buttons, x, y, mx, my});
}

std::vector<u8> bytes_seen;
void record_key() {
    bytes_seen.push_back(keyboard_read_data());
}

class Input : public ::testing::Test {
  protected:
    void SetUp() override {
        input_reset();
        mouse_set_present(true);
        mouse_calls.clear();
        bytes_seen.clear();
    }
    void TearDown() override { input_reset(); }
};

} // namespace

TEST_F(Input, MouseDriverResetsAndReportsPresence) {
    u16 buttons = 0;
    EXPECT_EQ(mouse_reset(&buttons), 0xFFFF);
    EXPECT_EQ(buttons, 3);
    mouse_set_present(false);
    EXPECT_EQ(mouse_reset(&buttons), 0);
    EXPECT_EQ(buttons, 0);
    mouse_set_handler(0x7F, record_mouse); // no driver: nothing is called
    input_host_mouse_move(1, 1);
    input_deliver();
    EXPECT_TRUE(mouse_calls.empty());
}

TEST_F(Input, ButtonsAndMotionArriveAsSeparateEventsAtPumpPoints) {
    mouse_reset(nullptr);
    mouse_set_handler(0x7F, record_mouse);
    input_host_mouse_move(5, -4);
    input_host_mouse_button(0, true);
    input_host_mouse_button(0, true); // no change: no event
    input_host_mouse_button(1, true);
    input_host_mouse_button(0, false);
    EXPECT_TRUE(mouse_calls.empty()); // nothing before a pump point
    pump_interrupts();
    ASSERT_EQ(mouse_calls.size(), 4u);
    EXPECT_EQ(mouse_calls[0].events, kMouseMoved);
    EXPECT_EQ(mouse_calls[0].mx, 5);
    EXPECT_EQ(mouse_calls[0].my, -4);
    // After a reset the cursor is at 320, 100. Horizontal motion moves it one for one, and
    // vertical motion takes two counts per step: 320 + 5 = 325 and 100 - 4 / 2 = 98.
    EXPECT_EQ(mouse_calls[0].x, 325);
    EXPECT_EQ(mouse_calls[0].y, 98);
    EXPECT_EQ(mouse_calls[1].events, kMouseLeftPressed);
    // The mask holds the buttons as they are after the event, left as 1 and right as 2, so the
    // sequence runs 1, 3, 2.
    EXPECT_EQ(mouse_calls[1].buttons, 1);
    EXPECT_EQ(mouse_calls[2].events, kMouseRightPressed);
    EXPECT_EQ(mouse_calls[2].buttons, 3);
    EXPECT_EQ(mouse_calls[3].events, kMouseLeftReleased);
    EXPECT_EQ(mouse_calls[3].buttons, 2);
    s16 x = 0, y = 0;
    EXPECT_EQ(mouse_get_state(&x, &y), 2);
    s16 dx = 0, dy = 0;
    mouse_motion_counts(&dx, &dy);
    EXPECT_EQ(dx, 5);
    EXPECT_EQ(dy, -4);
    // Reading the motion counts clears them, so a second read gives 0.
    mouse_motion_counts(&dx, &dy);
    EXPECT_EQ(dx, 0);
}

TEST_F(Input, TheMaskSelectsEventsAndTheCountersWrap) {
    mouse_reset(nullptr);
    mouse_set_handler(kMouseMoved, record_mouse);
    input_host_mouse_button(0, true);
    for (int i = 0; i < 5; ++i) input_host_mouse_move(16000, 0); // 80000 mickeys: past 16 bits
    input_deliver();
    // The button press is masked out and leaves just the five moves, which are not merged into
    // one.
    ASSERT_EQ(mouse_calls.size(), 5u);
    // 80000 - 65536 = 14464 is what remains in 16 bits.
    EXPECT_EQ(mouse_calls.back().mx, s16(u16(80000 & 0xFFFF)));
    EXPECT_EQ(mouse_calls.back().x, 639); // the driver's cursor stops at its edge
    // Each event's change is still its 16-bit difference.
    EXPECT_EQ(s16(u16(mouse_calls[2].mx - mouse_calls[1].mx)), 16000);
}

TEST_F(Input, KeysReachTheInstalledHandlerAsSetOneBytes) {
    EXPECT_EQ(keyboard_get_vector(), keyboard_bios_handler);
    keyboard_set_vector(record_key);
    input_host_key(0x1E, true);   // a
    input_host_key(0xE048, true); // cursor up
    input_host_key(0xE048, false);
    input_host_key(0xE037, true);  // print screen, with its extra shift
    input_host_key(0xE11D, true);  // pause
    input_host_key(0xE11D, false); // pause sends nothing on release
    input_host_key(0x1E, false);
    input_host_key(0x80, true); // not a set-1 code: nothing
    pump_interrupts();
    // A release sets bit 7 of the code after any prefix, so 0x48 becomes 0xC8. Print screen sends
    // E0 2A before its own E0 37. Pause sends its press and release together as six bytes, which
    // is why its later release adds none.
    const std::vector<u8> want = {0x1E, 0xE0, 0x48, 0xE0, 0xC8, 0xE0, 0x2A, 0xE0,
                                  0x37, 0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5, 0x9E};
    EXPECT_EQ(bytes_seen, want);
    keyboard_set_vector(nullptr);
    EXPECT_EQ(keyboard_get_vector(), keyboard_bios_handler);
}

TEST_F(Input, TheBiosBuffersKeysWhileNoHandlerIsInstalled) {
    input_host_key(0x2A, true); // left shift
    input_host_key(0x1E, true);
    input_host_key(0x1E, false);
    input_host_key(0x2A, false);
    input_host_key(0xE01D, true); // right ctrl
    input_host_key(0xE048, true);
    input_deliver();
    // Bit 2 of the low byte means either Ctrl key is down; bit 2 of the high byte means the right
    // one.
    EXPECT_EQ(keyboard_bios_shift_state() & 0x0404, 0x0404);
    ASSERT_TRUE(keyboard_bios_key_waiting());
    // The scan code is in the high byte and the character in the low byte. Shift was held when the
    // key went down, hence 'A'; shift keys and releases put nothing in the buffer.
    EXPECT_EQ(keyboard_bios_read_key(), (0x1E << 8) | 'A');
    EXPECT_EQ(keyboard_bios_read_key(), (0x48 << 8) | 0xE0);
    EXPECT_FALSE(keyboard_bios_key_waiting());
    // An empty buffer reads as 0 and does not wait.
    EXPECT_EQ(keyboard_bios_read_key(), 0);
    // The buffer holds 16 keys; more are dropped.
    for (int i = 0; i < 20; ++i) input_host_key(0x39, true);
    input_deliver();
    int n = 0;
    while (keyboard_bios_key_waiting()) {
        EXPECT_EQ(keyboard_bios_read_key(), (0x39 << 8) | ' ');
        ++n;
    }
    EXPECT_EQ(n, 16);
}

TEST(KeyNames, NameAndCodeAgree) {
    // Each name has to survive the trip to a code and back. Code 0 stands for an unknown name, and
    // a null name for an unknown code.
    for (const char* name : {"esc", "a", "enter", "lshift", "up", "kp8", "f12", "pause", "rctrl"}) {
        const u16 code = key_code_from_name(name);
        ASSERT_NE(code, 0) << name;
        EXPECT_STREQ(key_name(code), name);
    }
    EXPECT_EQ(key_code_from_name("a"), 0x1E);
    EXPECT_EQ(key_code_from_name("up"), 0xE048);
    EXPECT_EQ(key_code_from_name("jump"), 0);
    EXPECT_EQ(key_name(0x7F), nullptr);
}
