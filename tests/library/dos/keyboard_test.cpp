/*
 * Feeds raw scan codes through the platform's input and checks what the keyboard handler makes of
 * them: the table of held keys, the last key with its flags, and the first unread press. These are
 * globals that outlive a test, so SetUp closes the handler, picks layout 1 and clears the key
 * variables before it opens the handler again. Queued bytes take effect when they are delivered.
 * With the handler closed, keys are read by way of the BIOS instead.
 */
#include "library/dos/keyboard.h"
#include "platform/input.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

class Keyboard : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::input_reset();
        ZtIKeyboardClose();
        SetKeyboardLanguage(1);
        ztIInkey = ztIInkeyFlags = ztInkey = ztInkeyFlags = 0;
        oinkey = 0;
        ASSERT_EQ(ZtIKeyboardOpen(), 1);
    }
    void TearDown() override {
        ZtIKeyboardClose();
        SetKeyboardLanguage(1);
        platform::input_reset();
    }
    static void bytes(std::vector<u8> b) {
        platform::input_host_key_bytes(b.data(), int(b.size()));
        platform::input_deliver();
    }
};

} // namespace

TEST_F(Keyboard, OpenAndCloseSwapTheVector) {
    EXPECT_EQ(ZtIsIKeyboardInstalled(), 1);
    EXPECT_EQ(platform::keyboard_get_vector(), KInt);
    EXPECT_EQ(ZtIKeyboardOpen(), 1); // again: nothing changes
    // Had the second open saved the vector again, OldInt would now hold KInt and closing could not
    // bring the BIOS handler back.
    EXPECT_EQ(OldInt, platform::keyboard_bios_handler);
    EXPECT_EQ(ZtIKeyboardClose(), 1);
    EXPECT_EQ(ZtIsIKeyboardInstalled(), 0);
    EXPECT_EQ(platform::keyboard_get_vector(), platform::keyboard_bios_handler);
    EXPECT_EQ(ZtIKeyboardClose(), 1);
}

TEST_F(Keyboard, ModifiersHeldWhenAKeyWentDownStayInItsEntry) {
    const u32 acks = platform::keyboard_acknowledge_count();
    bytes({0x2A, 0x1E}); // shift, a
    // Bit 0 means held and the upper bits are the modifiers down at the press. Shift is 0x10, so
    // the entry is 0x11.
    EXPECT_EQ(ztKeyOn[0x1E], 0x11);
    EXPECT_EQ(ztKeyOn[0x2A], 0x11);
    bytes({0xAA}); // shift up
    EXPECT_EQ(ztKeyOn[0x2A], 0);
    EXPECT_EQ(ztKeyOn[0x1E], 0x11);
    EXPECT_EQ(ztInkey, 0xAA);
    EXPECT_EQ(ztInkeyFlags, 0);
    bytes({0x9E});
    EXPECT_EQ(ztKeyOn[0x1E], 0);
    bytes({0x1D, 0xE0, 0x38, 0x20}); // ctrl, right alt, d
    // Held is 1, ctrl 0x20 and alt 0x40, together 0x61. The right alt key comes after an E0
    // prefix, so its own entry is at 0x38 + 0x80 = 0xB8.
    EXPECT_EQ(ztKeyOn[0x20], 0x61);
    EXPECT_EQ(ztKeyOn[0xB8], 0x61);
    EXPECT_EQ(ztInkeyFlags, 0x60);
    // Each byte is acknowledged, the E0 prefix too: 2 + 1 + 1 + 4 = 8.
    EXPECT_EQ(platform::keyboard_acknowledge_count() - acks, 8u);
}

TEST_F(Keyboard, ExtendedKeysAreSetAboveTheirPlainCodes) {
    // Cursor up with the extra shift codes some keyboards send around it.
    bytes({0xE0, 0x2A, 0xE0, 0x48});
    EXPECT_EQ(ztKeyOn[0xC8], 1);
    EXPECT_EQ(ztKeyOn[0x48], 0);
    EXPECT_EQ(ztKeyOn[0x2A], 0); // the extra shift changed no entry
    EXPECT_EQ(ztKeyOn[0xAA], 0);
    EXPECT_EQ(ztExtendedKeyPress, 1);
    EXPECT_EQ(ztInkey, 0x48);
    EXPECT_EQ(ztInkeyFlags, 0);
    bytes({0xE0, 0xC8, 0xE0, 0xAA});
    EXPECT_EQ(ztKeyOn[0xC8], 0);
    EXPECT_EQ(ztInkey, 128);
    bytes({0x48}); // the keypad key of the same scan code
    EXPECT_EQ(ztKeyOn[0x48], 1);
    EXPECT_EQ(ztExtendedKeyPress, 0);
    // The platform's extended keys arrive the same way.
    platform::input_host_key(0xE01D, true);
    platform::input_deliver();
    EXPECT_EQ(ztKeyOn[0x9D], 0x21); // a modifier holds its own bit too
    EXPECT_EQ(ztInkeyFlags, 0x20);
}

TEST_F(Keyboard, TheFirstUnreadPressIsLatched) {
    bytes({0x10, 0x90, 0x11});
    EXPECT_EQ(ztIInkey, 0x10);
    EXPECT_EQ(ztInkey, 0x11);
    ztIInkey = 0;
    bytes({0x91}); // a release latches nothing
    EXPECT_EQ(ztIInkey, 0);
    bytes({0x2A, 0x12});
    // Shift counts as a press like other keys, so it takes the latch and 0x12 comes too late.
    EXPECT_EQ(ztIInkey, 0x2A);
    ztIInkey = 0;
    bytes({0x92, 0x12});
    EXPECT_EQ(ztIInkey, 0x12);
    EXPECT_EQ(ztIInkeyFlags, 0x10);
}

TEST_F(Keyboard, LayoutsRemapTheirKeys) {
    struct Case {
        u32 layout, code, fixed;
    };
    // Layout 2 swaps 0x10 with 0x1E and 0x11 with 0x2C, and moves 0x27, 0x32 and 0x33 round in a
    // ring. A code with the release bit, such as 0x90, passes unchanged.
    const Case cases[] = {
        {1, 0x2B, 0x56}, {1, 0x10, 0x10}, {2, 0x10, 0x1E}, {2, 0x1E, 0x10}, {2, 0x11, 0x2C}, {2, 0x2C, 0x11},
        {2, 0x27, 0x32}, {2, 0x32, 0x33}, {2, 0x33, 0x27}, {2, 0x2B, 0x56}, {3, 0x15, 0x2C}, {3, 0x2C, 0x15},
        {7, 0x15, 0x2C}, {4, 0x15, 0x15}, {8, 0x10, 0x10}, {2, 0x90, 0x90},
    };
    for (const Case& c : cases) {
        SetKeyboardLanguage(c.layout);
        EXPECT_EQ(ScanFixup(c.code), c.fixed) << c.layout << " " << c.code;
    }
    SetKeyboardLanguage(2);
    bytes({0x10});
    EXPECT_EQ(ztKeyOn[0x1E], 1);
    EXPECT_EQ(ztKeyOn[0x10], 0);
    EXPECT_EQ(ztInkey, 0x1E);
    EXPECT_EQ(ztIInkey, 0x1E);
    bytes({0x90});
    // ScanFixup leaves 0x90 alone, so the handler has to remap the code without its release bit;
    // otherwise 0x1E would stay held.
    EXPECT_EQ(ztKeyOn[0x1E], 0);
}

TEST_F(Keyboard, TheBiosPathReadsKeysWithoutTheHandler) {
    ZtIKeyboardClose();
    platform::input_host_key(0x2A, true);
    platform::input_host_key(0x1E, true);
    platform::input_host_key(0x1E, false);
    ZtDosKeyboard(); // delivers what is waiting, then reads one key
    EXPECT_EQ(ztShift, 1);
    EXPECT_EQ(ztInkey, 0x1E);
    ZtDosKeyboard();
    EXPECT_EQ(ztInkey, 0);
    platform::input_host_key(0x2A, false);
    platform::input_host_key(0x1D, true);
    platform::input_host_key(0x38, true);
    platform::input_host_key(0x10, true);
    EXPECT_EQ(ZtKeyboard(), 'q');
    // Shift was bit 0 and is up again; ctrl and alt add 2 and 4.
    EXPECT_EQ(ztShift, 6);
    EXPECT_EQ(ZtKeyboard(), 0);
    // While the handler is installed the BIOS sees nothing.
    ZtIKeyboardOpen();
    platform::input_host_key(0x11, true);
    EXPECT_EQ(ZtKeyboard(), 0);
    EXPECT_EQ(ztKeyOn[0x11] & 1, 1);
}

TEST(KeyboardTables, CharactersOfTheKeyCodes) {
    struct Case {
        int code;
        u8 plain, shifted;
    };
    const Case cases[] = {
        {2, '1', '!'},  {3, '2', '"'},  {4, '3', 0x9C}, {11, '0', ')'}, {14, 8, 8},      {15, 9, 9},
        {16, 'q', 'Q'}, {25, 'p', 'P'}, {30, 'a', 'A'}, {38, 'l', 'L'}, {40, '\'', '@'}, {43, '#', '~'},
        {44, 'z', 'Z'}, {50, 'm', 'M'}, {53, '/', '?'}, {57, ' ', ' '}, {86, '\\', '|'}, {113, '.', '.'},
        {1, 0, 0},      {28, 0, 0},     {42, 0, 0},     {127, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ztInkeyToAscii[c.code], c.plain) << c.code;
        EXPECT_EQ(ztInkeyToAsciiShift[c.code], c.shifted) << c.code;
    }
}
