/*
 * Checks timed input scripts in two stages: text parsed into a list of events, and a script file
 * played against a clock. The parser tests look at the event list or at the exact error text. The
 * playback test runs the whole chain: input_script_feed releases what is due, then input_deliver
 * runs the installed key and mouse handlers, which record into file-level variables. It sets a
 * virtual clock by hand, so no real time has to pass.
 */
#include "platform/clock.h"
#include "platform/input.h"
#include "platform/input_script.h"
#include "platform/pump.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

using namespace platform;

TEST(InputScript, ReadsEveryKindOfLine) {
    // Comments of any length: many words, a very long word, after blanks.
    const std::string text = "# a comment\n"
                             "# a comment of many words: first move the pointer, then press a key and quit\n"
                             "\t  #" +
                             std::string(100000, '=') +
                             "\n"
                             "\n"
                             "100 key 0x1E down\r\n"
                             "100 key a up\n"
                             "50 move 3 -4\n"
                             "  200\tbutton right click\n"
                             "300 key up press\n"
                             "300 key 0xE11D down\n"
                             "400 quit\n";
    std::vector<InputScriptEvent> e;
    std::string error;
    ASSERT_TRUE(input_script_parse(text, &e, &error)) << error;
    // Seven event lines give nine events, because "click" and "press" each expand into a down and
    // an up.
    ASSERT_EQ(e.size(), 9u);
    // In time order, lines of one time in file order.
    EXPECT_EQ(e[0].kind, InputScriptEvent::move);
    EXPECT_EQ(e[0].millis, 50u);
    EXPECT_EQ(e[0].a, 3);
    EXPECT_EQ(e[0].b, -4);
    EXPECT_EQ(e[1].kind, InputScriptEvent::key);
    EXPECT_EQ(e[1].a, 0x1E);
    EXPECT_EQ(e[1].b, 1);
    EXPECT_EQ(e[2].b, 0);
    EXPECT_EQ(e[3].kind, InputScriptEvent::button);
    EXPECT_EQ(e[3].a, 1);
    EXPECT_EQ(e[3].b, 1);
    EXPECT_EQ(e[4].b, 0);
    // The name "up" stands for the extended code 0xE048; its press gives b = 1 here and b = 0 in
    // the next event.
    EXPECT_EQ(e[5].a, 0xE048);
    EXPECT_EQ(e[5].b, 1);
    EXPECT_EQ(e[6].b, 0);
    EXPECT_EQ(e[7].a, 0xE11D);
    EXPECT_EQ(e[8].kind, InputScriptEvent::quit);
}

TEST(InputScript, RefusesBadLinesNamingThem) {
    // Lines are counted from 1, and the error texts are compared exactly. 4294967296 is 2^32, one
    // more than 32 bits can hold. Key codes with a low byte of 0x80 are refused, since that bit
    // marks a release in set 1. A malformed number such as "1x" gets the same message as one out
    // of range.
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"x key a down", "line 1: bad time 'x'"},
        {"-1 quit", "line 1: bad time '-1'"},
        {"4294967296 quit", "line 1: bad time '4294967296'"},
        {"1 quit\n2 jump", "line 2: unknown event 'jump'"},
        {"1 key nokey down", "line 1: unknown key 'nokey'"},
        {"1 key 0x80 down", "line 1: unknown key '0x80'"},
        {"1 key 0xE080 down", "line 1: unknown key '0xE080'"},
        {"1 key a sideways", "line 1: expected down, up or press"},
        {"1 key a", "line 1: expected: <millis> key <key> down|up|press"},
        {"1 move 1", "line 1: expected: <millis> move <dx> <dy>"},
        {"1 move 16001 0", "line 1: motion outside -16000 .. 16000"},
        {"1 move 1x 0", "line 1: motion outside -16000 .. 16000"},
        {"1 button up down", "line 1: unknown button 'up'"},
        {"1 button left twice", "line 1: expected down, up or click"},
        {"1 quit now", "line 1: expected: <millis> quit"},
        {"1", "line 1: no event"},
    };
    for (const Case& c : cases) {
        std::vector<InputScriptEvent> e;
        std::string error;
        EXPECT_FALSE(input_script_parse(c.text, &e, &error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}

namespace {
std::vector<u8> keys;
// Handlers are plain functions without a context argument, so results go to file-level variables.
// One byte is taken per call.
void on_key() {
    keys.push_back(keyboard_read_data());
}
int moves = 0, presses = 0;
void on_mouse(u16 events, u16, s16, s16, s16, s16) {
    if (events & kMouseMoved) ++moves;
    if (events & kMouseLeftPressed) ++presses;
}
} // namespace

TEST(InputScript, PlaysEventsWhenTheirTimeComes) {
    // The clock stands at 0 before the script starts, so a script time in milliseconds is due at
    // 1000 times that many microseconds.
    clock_use_virtual(true);
    clock_set_micros(0);
    clear_quit_request();
    input_reset();
    mouse_set_present(true);
    mouse_reset(nullptr);
    mouse_set_handler(0x7F, on_mouse);
    keyboard_set_vector(on_key);
    const std::string path = ::testing::TempDir() + "/script.txt";
    {
        std::ofstream f(path);
        f << "10 key esc press\n20 move 1 1\n20 button left down\n30 quit\n";
    }
    std::string error;
    ASSERT_TRUE(input_script_play_file(path, &error)) << error;
    EXPECT_EQ(input_script_feed(), 0);
    clock_set_micros(10000);
    // The one "press" line counts as two events, delivered as 0x01 and then 0x81, the same code
    // with the release bit.
    EXPECT_EQ(input_script_feed(), 2);
    input_deliver();
    EXPECT_EQ(keys, (std::vector<u8>{0x01, 0x81}));
    // One microsecond short of 30 ms: the move and the button at 20 ms are released, the quit is
    // not.
    clock_set_micros(29999);
    EXPECT_EQ(input_script_feed(), 2);
    input_deliver();
    EXPECT_EQ(moves, 1);
    EXPECT_EQ(presses, 1);
    EXPECT_FALSE(quit_requested());
    clock_set_micros(30000);
    // The quit request is raised by the feed itself, with no input_deliver needed.
    EXPECT_EQ(input_script_feed(), 1);
    EXPECT_TRUE(quit_requested());
    EXPECT_EQ(input_script_pending(), 0u);
    clear_quit_request();
    EXPECT_FALSE(input_script_play_file(path + ".missing", &error));
    EXPECT_NE(error.find("cannot read"), std::string::npos);
    std::remove(path.c_str());
    // The key handler, input state and clock mode outlive this test, so they are put back for the
    // others in the process.
    keyboard_set_vector(nullptr);
    input_reset();
    clock_use_virtual(false);
}
