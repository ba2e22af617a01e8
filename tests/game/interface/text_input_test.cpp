// The text input field as the GUI core drives it: one key a frame, the characters each kind of
// field accepts, its bound (|maximum| - 1 characters in a buffer of |maximum| bytes), Enter,
// Escape and Backspace, and the field's text kept terminated whatever it held before.
#include "game/interface/text_input.h"

#include "game/core/setup.h"
#include "game/core/structs.h"
#include "game/core/tools.h"
#include "game/interface/gui.h"
#include "game/interface/gui_routines.h"
#include "library/dos/keyboard.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// The key code of a character of the plain keyboard table (0 none).
u8 text_input_key_of(char c) {
    // The scan runs upward, so a character found on two keys gives the lower code. It starts at 1
    // because 0 is the answer for a character the table lacks.
    for (int k = 1; k < 128; ++k)
        if (ztInkeyToAscii[k] == u8(c)) return u8(k);
    return 0;
}

// SetUp alone clears this count, so it adds up over all the fields one test opens: it is 1 after
// "go" is entered and 2 after the empty field of id -3.
int text_input_left_runs;
void text_input_left(GuiButton* /*button*/) {
    ++text_input_left_runs;
}

class TextInput : public ::testing::Test {
  protected:
    void SetUp() override {
        std::memset(&game, 0, sizeof game);
        gui_reset_all();
        report_error_reset();
        // key() marks keys as down and does not release them, so a shift left down by one test
        // would change the characters of the next.
        std::memset(ztKeyOn, 0, sizeof ztKeyOn);
        ztInkey = 0;
        text_input_left_runs = 0;
        std::memset(buffer, 0, sizeof buffer);
    }
    void TearDown() override {
        gui_reset_all();
        std::memset(ztKeyOn, 0, sizeof ztKeyOn);
        ztInkey = 0;
    }
    // A field of the given id and maximum over `buffer` holding the text, being edited.
    GuiButton* field(s16 id, s16 maximum, const char* text) {
        std::memset(buffer, 0, sizeof buffer);
        // At most 79 of the 80 bytes are copied, so the last byte keeps the zero from the memset
        // and the text has its end.
        std::memcpy(buffer, text, std::min(std::strlen(text), sizeof buffer - 1));
        button = GuiButton{};
        button.flags = GBF_IN_USE | GBF_VISIBLE | GBF_ENABLED;
        button.kind = GUI_BUTTON_EDIT;
        button.id = id;
        button.maximum = maximum;
        button.data = gui_data(buffer);
        button.left = text_input_left;
        button.menu_slot = GUI_MENU_SLOTS; // no menu
        // No click opens the field here, so the field being edited is set by hand. The tests read
        // this pointer to see whether editing goes on (&button) or has ended (null).
        gui_input_button = &button;
        gui_input_start(&button);
        return &button;
    }
    // One frame's key: the code the keyboard handler leaves, then the field's handling.
    u8 key(u8 code) {
        ztInkey = code;
        // The flag stays set after the call, which is how a shift key is held for the next
        // character. Codes from 128 up, such as the release 0x9E, leave the flags alone.
        if (code < 128) ztKeyOn[code] = 1;
        return gui_input_key(&button, button.id);
    }
    void type(const std::string& text) {
        for (char c : text) key(text_input_key_of(c));
    }

    char buffer[80];
    GuiButton button;
};

TEST_F(TextInput, EachKindOfFieldTakesItsCharactersUpToItsBound) {
    // The maximum counts the ending zero: 15 keeps 14 of the 17 letters typed, and -8 is taken as
    // 8 and keeps 7 of 10.
    struct Case {
        const char* what;
        s16 id, maximum;
        const char* typed;
        const char* expected;
    } const cases[] = {
        {"a save label takes letters, digits and spaces", -2, 15, "ab 12", "ab 12"},
        {"a save label refuses punctuation", -2, 15, "a;b,c.", "abc"},
        {"a lobby line takes any printable character", -1, 63, "a;b,c.", "a;b,c."},
        {"a save label stops at 14 characters", -2, 15, "abcdefghijklmnopq", "abcdefghijklmn"},
        {"a negative maximum bounds the same", -1, -8, "abcdefghij", "abcdefg"},
        {"a maximum of 0 takes nothing", -2, 0, "abc", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::memset(buffer, 0, sizeof buffer);
        field(c.id, c.maximum, "");
        type(c.typed);
        EXPECT_STREQ(buffer, c.expected);
        // Neither a refused character nor a full field ends the editing.
        EXPECT_EQ(gui_input_button, &button) << "still editing";
    }
}

TEST_F(TextInput, ShiftGivesTheShiftedCharactersOfLobbyLinesOnly) {
    field(-1, 63, "");
    EXPECT_EQ(key(GUI_INPUT_KEY_LEFT_SHIFT), 0) << "a shift key alone is consumed with result 0";
    key(text_input_key_of('a'));
    // Clearing the flag by hand is the release of shift, so 'b' comes out plain where 'a' came out
    // as 'A'.
    ztKeyOn[GUI_INPUT_KEY_LEFT_SHIFT] = 0;
    key(text_input_key_of('b'));
    EXPECT_STREQ(buffer, "Ab");
    // 0x9E is the scan code 0x1E of the A key with its top bit set, which marks a release; it must
    // not type a second letter.
    EXPECT_EQ(key(0x9E), 0) << "a key release is consumed with result 0";
    EXPECT_STREQ(buffer, "Ab");
}

TEST_F(TextInput, EnterEscapeAndBackspace) {
    field(-2, 15, "Old");
    type("x");
    EXPECT_STREQ(buffer, "Oldx");
    // The first Backspace takes the typed 'x', the second the 'd' of the old label. Escape can
    // then give "Old" only from the backup, not by dropping what was typed.
    key(GUI_INPUT_KEY_BACKSPACE);
    key(GUI_INPUT_KEY_BACKSPACE);
    EXPECT_STREQ(buffer, "Ol");
    key(GUI_INPUT_KEY_ESCAPE);
    EXPECT_STREQ(buffer, "Old") << "Escape restores the label before editing";
    EXPECT_EQ(gui_input_button, nullptr);

    field(-2, 15, "");
    // Backspace at length 0 must leave the text empty and not step before the buffer.
    key(GUI_INPUT_KEY_BACKSPACE);
    EXPECT_STREQ(buffer, "");
    key(GUI_INPUT_KEY_ENTER);
    EXPECT_EQ(gui_input_button, &button) << "Enter in an empty field with a positive maximum does nothing";
    EXPECT_EQ(text_input_left_runs, 0);
    type("go");
    key(GUI_INPUT_KEY_ENTER);
    EXPECT_EQ(gui_input_button, nullptr) << "Enter with a text ends editing";
    EXPECT_EQ(text_input_left_runs, 1) << "and runs the field's left routine";
    EXPECT_STREQ(buffer, "go");

    // Same empty text and maximum as the field above that ignored Enter; only the id differs.
    field(-3, 15, "");
    key(GUI_INPUT_KEY_ENTER);
    EXPECT_EQ(text_input_left_runs, 2) << "a field of id -3 takes an empty text";
}

TEST_F(TextInput, AFieldWithoutItsEndIsBoundedAndTheBackupIsCut) {
    // 16 bytes of letters with no end: the field is read within its 15 bytes.
    std::memset(buffer, 'A', 40);
    // The button is filled in here and not by field(), which would clear the buffer and so give
    // the text an end.
    button = GuiButton{};
    button.kind = GUI_BUTTON_EDIT;
    button.id = -2;
    button.maximum = 15;
    button.data = gui_data(buffer);
    gui_input_button = &button;
    gui_input_start(&button);
    // Starting the edit already writes the end, at byte 14, the last of the field's 15 bytes,
    // before any key arrives.
    EXPECT_EQ(std::strlen(buffer), 14u);
    EXPECT_EQ(std::strlen(gui_input_backup()), 14u);
    key(text_input_key_of('b'));
    EXPECT_EQ(std::strlen(buffer), 14u) << "a full field takes no more";
    EXPECT_EQ(buffer[16], 'A') << "nothing past the field's bytes is written";

    // A text of 70 characters in a larger field: the backup keeps 63.
    std::memset(buffer, 0, sizeof buffer);
    std::memset(buffer, 'c', 70);
    // With 80 the field itself has room for all 70 characters, so the backup's size is the only
    // limit met.
    button.maximum = 80;
    report_error_reset();
    gui_input_start(&button);
    EXPECT_NE(std::string(report_error_last()).find("backup_input_field too small"), std::string::npos);
    EXPECT_EQ(std::strlen(gui_input_backup()), 63u);
    gui_input_end();
    EXPECT_EQ(std::strlen(buffer), 63u) << "closing the menu restores the 63 characters kept";
    EXPECT_EQ(gui_input_button, nullptr);
}

TEST_F(TextInput, TheEmptySlotLabelStartsEmpty) {
    // The text table is shared by the whole program and the fixture does not restore it, so the
    // test puts the old pointer back at its end.
    const char* saved = game_texts[GUI_INPUT_EMPTY_LABEL_TEXT];
    game_texts[GUI_INPUT_EMPTY_LABEL_TEXT] = "Empty";
    field(-2, 15, "Empty");
    // A label equal to the empty slot's text is cleared for typing, yet Escape brings it back, so
    // the backup holds the label from before the clearing.
    EXPECT_STREQ(buffer, "");
    key(GUI_INPUT_KEY_ESCAPE);
    EXPECT_STREQ(buffer, "Empty");
    game_texts[GUI_INPUT_EMPTY_LABEL_TEXT] = saved;
}

} // namespace
